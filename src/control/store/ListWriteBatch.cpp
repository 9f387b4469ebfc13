/*
 * Stages new contents for several list files as synced part files and then puts them in place one
 * by one at commit. A list staged empty is removed instead of written.
 */
#include "control/store/ListWriteBatch.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "support/PartFile.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

ListWriteBatch::ListWriteBatch(std::string codepage) : codepage_(std::move(codepage)) {}

ListWriteBatch::~ListWriteBatch() = default;

void ListWriteBatch::stage(const fs::path& file, const std::vector<std::string>& lines) {
    Entry entry{file, nullptr};
    // An empty list gets no part file; commit removes the list file instead.
    if (!lines.empty()) {
        const std::string bytes = encodeListFile(lines, codepage_);
        try {
            entry.part = std::make_unique<support::PartFile>(file, 0644);
        } catch (const std::system_error& e) {
            // The system_error is rethrown as runtime_error, so callers catch one exception type
            // from stage.
            throw std::runtime_error(std::string(e.what()));
        }
        std::error_code ec;
        if (std::fwrite(bytes.data(), 1, bytes.size(), entry.part->stream()) != bytes.size())
            ec = {errno, std::generic_category()};
        // A synced close puts the content on disk before any commit rename can expose it.
        if (!ec) ec = entry.part->close(support::PartFile::Durability::Synced);
        if (ec) throw std::runtime_error("cannot write " + file.string() + ": " + ec.message());
    }
    entries_.push_back(std::move(entry));
}

void ListWriteBatch::commit() {
    // The loop starts at committed_, so calling commit again after a failure resumes at the entry
    // that failed.
    for (; committed_ < entries_.size(); ++committed_) {
        Entry& e = entries_[committed_];
        if (!e.part) {
            removeFile(e.file);
            continue;
        }
        if (std::error_code ec = e.part->commit())
            throw std::runtime_error("cannot replace " + e.file.string() + ": " + ec.message());
    }
}

}  // namespace dokarscan::control
