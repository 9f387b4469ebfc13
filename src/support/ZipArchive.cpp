/*
 * Packs files into a ZIP archive and unpacks one into a folder with libzip. UnzipFile works in two
 * passes: planEntry first checks every entry's name, kind and declared size and sums the sizes
 * against the caps, and only then are the destination and files created by extractEntry. That
 * function checks again that each entry's folder lies inside the destination, and that the bytes
 * read match the declared size. ZipFiles adds each file, or each regular file below a listed
 * folder, under a stored name. Nothing reaches disk until the explicit zip_close; on any throw
 * before it, the ZipPtr discards the archive.
 */
#include "support/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PartFile.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "support/TextCodec.h"
#include "support/ZipHandles.h"

namespace dokarscan::support {

namespace {

// zip_open reports failure only as a code, with no archive to ask, so a temporary zip_error_t
// turns the code into text and is released again.
std::string zipMessage(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

void addEntry(zip_t* za, const std::filesystem::path& file, const std::string& name) {
    std::error_code ec;
    // A missing path or a folder makes is_regular_file false, and either is reported as a file
    // that cannot be read.
    if (!std::filesystem::is_regular_file(file, ec)) throw ZipError("cannot read the file " + file.string());
    zip_source_t* source = zip_source_file(za, file.c_str(), 0, -1);
    if (!source) throw ZipError("cannot read the file " + file.string() + ": " + zip_strerror(za));
    // ZIP_FL_OVERWRITE lets a later file of the same stored name replace the earlier entry instead
    // of failing.
    zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive did not take the source, so it is freed here before throwing.
        zip_source_free(source);
        throw ZipError("cannot add " + name + ": " + zip_strerror(za));
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
}

// Converting from UTF-8 to UTF-8 serves only as a check: any exception from TextCodec counts as
// invalid.
bool isValidUtf8(const std::string& s) {
    try {
        TextCodec::convert(s, "UTF-8", "UTF-8");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Stored names are UTF-8 when they read as such; otherwise they come in the code page.
std::string entryName(zip_t* za, zip_uint64_t index) {
    // ZIP_FL_ENC_RAW yields the stored bytes as they are, so this code decides between UTF-8 and
    // the code page itself; a name that fits neither is refused.
    const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    if (!raw) throw ZipError(std::string("damaged archive: ") + zip_strerror(za));
    std::string name(raw);
    if (isValidUtf8(name)) return name;
    try {
        return TextCodec().decode(name);
    } catch (const std::exception&) {
        throw ZipError("archive entry with an unreadable name");
    }
}

struct PlannedEntry {
    zip_uint64_t index;
    std::filesystem::path target;  // empty for a folder entry that is skipped
    bool folder;
    zip_uint64_t size;
};

// Both separators split, and empty parts are kept: "a/b/" gives {"a","b",""}, whose empty last
// part marks a folder, and "a//b" gives {"a","","b"}.
std::vector<std::string> splitComponents(const std::string& name) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

PlannedEntry planEntry(zip_t* za, zip_uint64_t index, const std::filesystem::path& destination, bool recreateFolders) {
    const std::string name = entryName(za, index);
    const std::string shown = std::string(1, '"').append(VisibleControls(name)).append(1, '"');
    if (name.empty()) throw ZipError("archive entry without a name refused");
    // A leading separator or a drive letter such as "C:x" makes the name absolute.
    if (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'))
        throw ZipError("archive entry with an absolute name refused: " + shown);

    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // For entries made on Unix the upper 16 bits of the external attributes hold the file mode,
    // where S_ISLNK finds a link.
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX &&
        S_ISLNK(attributes >> 16))
        throw ZipError("archive entry that is a link refused: " + shown);

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0) throw ZipError(std::string("damaged archive: ") + zip_strerror(za));

    std::vector<std::string> parts = splitComponents(name);
    const bool folder = parts.back().empty();
    std::vector<std::string> kept;
    for (const auto& p : parts) {
        // A ".." anywhere is refused, even where it would stay inside, as in "a/../b".
        if (p == "..") throw ZipError("archive entry that leaves its folder refused: " + shown);
        // Empty and "." parts are dropped, so "./a//b" is planned as "a/b".
        if (p.empty() || p == ".") continue;
        // A control character (a line break, say) would reach list files, messages and the log.
        if (!isPlainComponent(p)) throw ZipError("archive entry with an unsafe name refused: " + shown);
        kept.push_back(p);
    }
    // The declared size is 0 when the stat does not carry one, so any byte read from such an entry
    // fails the size check during extraction.
    PlannedEntry plan{index, {}, folder, (st.valid & ZIP_STAT_SIZE) ? st.size : 0};
    // A name of only separators and dots, such as "./", keeps an empty target and is skipped.
    if (kept.empty()) return plan;
    if (folder && !recreateFolders) return plan;
    if (!recreateFolders) {
        // Without recreated folders only the last part is used: "x/y/z.txt" lands at
        // destination/z.txt.
        plan.target = destination / kept.back();
    } else {
        plan.target = destination;
        for (const auto& p : kept) plan.target /= p;
    }
    return plan;
}

void extractEntry(zip_t* za, const PlannedEntry& plan, const std::filesystem::path& destination) {
    std::error_code ec;
    // A folder entry needs its own path created; a file needs its parent.
    const auto parent = plan.folder ? plan.target : plan.target.parent_path();
    // An existing link inside the destination must not lead the entry elsewhere,
    // not even to make a folder there.
    if (!isInsideRoot(parent, destination)) throw ZipError("archive entry outside the destination refused");
    std::filesystem::create_directories(parent, ec);
    if (ec) throw ZipError("cannot create the folder " + parent.string() + ": " + ec.message());
    // Checked again now that every folder of the path exists.
    if (!isInsideRoot(parent, destination)) throw ZipError("archive entry outside the destination refused");
    if (plan.folder) return;

    ZipFilePtr in(zip_fopen_index(za, plan.index, 0));
    if (!in) throw ZipError("cannot read " + plan.target.filename().string() + ": " + zip_strerror(za));

    // Held in an optional so that a failing constructor can be turned into a ZipError.
    std::optional<PartFile> part;
    try {
        part.emplace(plan.target);
    } catch (const std::system_error&) {
        throw ZipError("cannot write " + plan.target.string());
    }
    bool ok = true;
    std::string why;
    zip_uint64_t written = 0;
    std::array<char, 64 * 1024> buffer;
    while (ok) {
        zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
            why = std::string("damaged archive: ") + zip_file_strerror(in.get());
            break;
        }
        if (n == 0) break;
        written += static_cast<zip_uint64_t>(n);
        // Stopping as soon as an entry yields more than it declared keeps the total checked in
        // UnzipFile, which sums declared sizes, a true cap on bytes written.
        if (written > plan.size) {
            ok = false;
            why = "damaged archive: an entry is larger than it says";
            break;
        }
        // A failed write ends the loop through `ok` without a break.
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), part->stream()) != static_cast<std::size_t>(n)) {
            ok = false;
            why = "cannot write " + plan.target.string();
        }
    }
    // close runs even after an earlier failure; a true result is a failure, reported only when no
    // earlier reason was kept.
    if (part->close() && ok) {
        ok = false;
        why = "cannot write " + plan.target.string();
    }
    if (ok && written != plan.size) {
        ok = false;
        why = "damaged archive: an entry is shorter than it says";
    }
    if (ok) {
        // The target is committed only after reading, closing and the size check all succeeded.
        if (std::error_code renamed = part->commit()) {
            ok = false;
            why = "cannot write " + plan.target.string() + ": " + renamed.message();
        }
    }
    if (!ok) throw ZipError(why);  // the part goes with `part`
}

}  // namespace

bool ZipFiles(const std::filesystem::path& archive, const std::filesystem::path& root,
              const std::vector<std::filesystem::path>& files, bool relativePaths, bool recurse) {
    int code = 0;
    // ZIP_CREATE opens an existing archive to add to it, or starts a new one.
    ZipPtr za(zip_open(archive.c_str(), ZIP_CREATE, &code));
    if (!za) throw ZipError(FormatMsg(GetMsg("無法開啟壓縮檔\"%s\""), {archive.string()}) + "\n" + zipMessage(code));

    // A path whose relative form starts with ".." lies outside `root` and falls back to its bare
    // name: with root /r, /r/a/b.txt is stored as "a/b.txt" and /x/c.txt as "c.txt".
    auto storedName = [&](const std::filesystem::path& file) {
        if (relativePaths) {
            auto rel = file.lexically_relative(root);
            if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
        }
        return file.filename().string();
    };
    std::error_code ec;
    for (const auto& file : files) {
        // A folder is walked when `relativePaths` is set even without `recurse`; an is_directory
        // error makes the path go to addEntry as a file.
        if ((recurse || relativePaths) && std::filesystem::is_directory(file, ec)) {
            std::vector<std::filesystem::path> found;
            for (auto it = std::filesystem::recursive_directory_iterator(file, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file()) found.push_back(it->path());
            if (ec) throw ZipError("cannot read the folder " + file.string() + ": " + ec.message());
            // Sorting fixes the entry order, which the directory iterator does not.
            std::sort(found.begin(), found.end());
            for (const auto& f : found) addEntry(za.get(), f, storedName(f));
        } else {
            addEntry(za.get(), file, storedName(file));
        }
    }
    // libzip reads the added files and writes the archive only here; on failure the handle stays
    // valid for zip_strerror and is then discarded by ZipPtr.
    if (zip_close(za.get()) != 0)
        throw ZipError("cannot write the archive " + archive.string() + ": " + zip_strerror(za.get()));
    (void)za.release();  // zip_close freed it
    return true;
}

bool UnzipFile(const std::filesystem::path& archive, const std::filesystem::path& destination, bool recreateFolders,
               const UnzipLimits& limits) {
    int code = 0;
    ZipPtr za(zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!za) {
        // An input that is not a ZIP archive at all gets its own plainer message.
        if (code == ZIP_ER_NOZIP) throw ZipError("not a ZIP archive: " + archive.string());
        throw ZipError(FormatMsg(GetMsg("無法開啟壓縮檔\"%s\""), {archive.string()}) + "\n" + zipMessage(code));
    }
    zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0) throw ZipError("damaged archive: " + archive.string());
    if (static_cast<std::uint64_t>(count) > limits.maxEntries)
        throw ZipError("archive refused: more than " + std::to_string(limits.maxEntries) + " entries");

    // Everything is checked before the first byte is written.
    std::vector<PlannedEntry> plans;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        plans.push_back(planEntry(za.get(), static_cast<zip_uint64_t>(i), destination, recreateFolders));
        total += plans.back().size;
        // The sum is checked after each entry, so an oversized archive is refused before the rest
        // is planned.
        if (total > limits.maxTotalBytes)
            throw ZipError("archive refused: more than " + std::to_string(limits.maxTotalBytes) + " bytes unpacked");
    }
    std::error_code ec;
    // The destination is created only once every entry has passed its checks.
    std::filesystem::create_directories(destination, ec);
    if (ec) throw ZipError("cannot create the folder " + destination.string() + ": " + ec.message());
    for (const auto& plan : plans)
        if (!plan.target.empty()) extractEntry(za.get(), plan, destination);
    return true;
}

}  // namespace dokarscan::support
