/*
 * Walks a TIFF's chain of page directories without libtiff. It reads the byte order and variant
 * from the header, then follows each directory's link to the next until a zero link, checking
 * every read against `size`. A repeated offset, or more than 65536 directories, ends the walk with
 * an error.
 */
#include "imaging/TiffDirectoryChain.h"

#include <algorithm>
#include <istream>
#include <string>
#include <vector>

#include "imaging/ETiffError.h"

namespace dokarscan::imaging {

void CheckTiffDirectoryChain(std::istream& in, std::uint64_t size) {
    auto bytes = [&](std::uint64_t at, std::size_t n) {
        std::string b(n, '\0');
        if (at + n > size) throw ETiffError("TIFFOpen: a page directory lies outside the file");
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        in.read(b.data(), static_cast<std::streamsize>(n));
        if (in.gcount() != static_cast<std::streamsize>(n)) throw ETiffError("TIFFOpen: cannot read the file");
        return b;
    };
    const std::string head = bytes(0, 8);
    // 'I' marks little-endian and 'M' big-endian; both header bytes are checked once the number
    // reader exists.
    const bool little = head[0] == 'I';
    auto number = [little](const std::string& b, std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            // For little-endian data the bytes are taken last to first; for example, 08 00 00 00
            // gives 8.
            auto byte = static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(little ? n - 1 - i : i)]);
            v = (v << 8) | byte;
        }
        return v;
    };
    if ((head[0] != 'I' && head[0] != 'M') || head[1] != head[0]) throw ETiffError("TIFFOpen");
    // Version 43 marks BigTIFF, whose first link is 8 bytes at offset 8; classic TIFF keeps it in
    // 4 bytes at offset 4.
    const bool big = number(head, 2, 2) == 43;
    std::uint64_t next = big ? number(bytes(8, 8), 0, 8) : number(head, 4, 4);
    std::vector<std::uint64_t> seen;
    while (next != 0) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end() || seen.size() > 65535)
            throw ETiffError("TIFFOpen: the chain of page directories runs in a loop");
        seen.push_back(next);
        const std::uint64_t count = number(bytes(next, big ? 8 : 2), 0, big ? 8 : 2);
        // Classic entries are 12 bytes after a 2-byte count, BigTIFF entries 20 bytes after an
        // 8-byte count. For example, a classic directory at 8 with 10 entries keeps its link at 8
        // + 2 + 120 = 130.
        const std::uint64_t linkAt = next + (big ? 8 + count * 20 : 2 + count * 12);
        if (count > 65535 || linkAt > size) throw ETiffError("TIFFOpen: a page directory lies outside the file");
        next = number(bytes(linkAt, big ? 8 : 4), 0, big ? 8 : 4);
    }
}

}  // namespace dokarscan::imaging
