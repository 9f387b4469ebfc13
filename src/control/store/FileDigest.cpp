/*
 * Computes MD5 digests of files by streaming them through an OpenSSL EVP context in 64 KiB reads
 * and writing the result out as hex text. Both public functions share one helper and differ only
 * in how many leading bytes it skips before digesting.
 */
#include "control/store/FileDigest.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The server digests page files the same way, leaving out their first 1024 bytes.
constexpr std::streamsize kSkippedBytes = 1024;

std::string digestFrom(const std::filesystem::path& file, std::streamsize skipped) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    // A file shorter than `skipped` reaches end of file here, so the read loop below never runs
    // and the result is the digest of empty input.
    in.ignore(skipped);

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("cannot start an MD5 digest");
    char buffer[64 * 1024];
    // The last read is usually short and sets failbit, but gcount still counts its bytes, so they
    // are digested before the loop ends. For example, a 100 000-byte file with 1024 bytes skipped
    // is read as 65 536 bytes and then 33 440 bytes.
    while (in) {
        in.read(buffer, sizeof buffer);
        std::streamsize n = in.gcount();
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(n)) != 1)
            throw std::runtime_error("cannot digest \"" + file.string() + "\"");
    }
    // Only bad() counts as a read error, because eofbit and failbit are always set once the file
    // has been read to its end.
    if (in.bad()) throw std::runtime_error("cannot read \"" + file.string() + "\"");
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) throw std::runtime_error("cannot finish an MD5 digest");
    std::string out;
    // MD5 gives len 16, so the text is 32 hex digits.
    for (unsigned int i = 0; i < len; ++i) support::AppendHexByte(out, md[i]);
    return out;
}

}  // namespace

std::string GetFileMD5(const std::filesystem::path& file) { return digestFrom(file, kSkippedBytes); }

std::string WholeFileMD5(const std::filesystem::path& file) { return digestFrom(file, 0); }

}  // namespace dokarscan::control
