/*
 * Keeps a renaming's plan as a list file through the case store and decides what becomes of it.
 * carry runs the steps and removes the journal on success. On failure it turns the journal into
 * the undo journal before running the undo, and removes the undo journal only when the undo ran
 * through.
 */
#include "control/store/RenameJournal.h"

#include <system_error>
#include <utility>

#include "control/store/CaseStore.h"
#include "control/store/StoreFiles.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

fs::path RenameJournal::undoFileOf(const fs::path& file) {
    // Stem and extension stay around the added word: "Renaming.dat" gives "RenamingUndo.dat" in
    // the same folder.
    return file.parent_path() / (file.stem().string() + "Undo" + file.extension().string());
}

RenameJournal::RenameJournal(const CaseStore& store, fs::path file)
    : store_(store), file_(std::move(file)), undoFile_(undoFileOf(file_)) {}

RenameJournal::RenameJournal(const CaseStore& store, fs::path file, fs::path undoFile)
    : store_(store), file_(std::move(file)), undoFile_(std::move(undoFile)) {}

void RenameJournal::write(const std::vector<std::string>& lines) const { store_.writeList(file_, lines); }

std::optional<std::vector<std::string>> RenameJournal::read() const {
    if (!existsAtAll(file_)) return std::nullopt;
    return store_.readList(file_);
}

std::runtime_error RenameJournal::damaged() const {
    return std::runtime_error("the renaming journal \"" + file_.string() + "\" is damaged");
}

void RenameJournal::remove() const { removeFile(file_); }

// The undo journal names itself as its own undo file.
RenameJournal RenameJournal::undoJournal() const { return RenameJournal(store_, undoFile_, undoFile_); }

void RenameJournal::markForUndo() const {
    try {
        // renameNoReplace refuses when an undo journal already lies there; the journal is then
        // discarded rather than left to be carried forward.
        renameNoReplace(file_, undoFile_);
    } catch (const std::exception&) {
        discardFile(file_);
    }
}

void RenameJournal::carry(const std::function<void()>& steps, const std::function<void()>& undo) const {
    try {
        steps();
    } catch (...) {
        // Marking comes before the undo, so a crash during the undo leaves an undo journal, which
        // is only undone, not a journal that would redo the failed steps.
        markForUndo();
        try {
            undo();
            removeFile(undoFile_);
        } catch (const std::exception&) {
            // The undo journal stays: the next finish undoes the rest.
        }
        // The step's exception goes on; one from the undo is swallowed.
        throw;
    }
    remove();
}

int RenameJournal::sumOverFolders(const fs::path& root, const std::function<int(const fs::path&)>& count) {
    int sum = 0;
    std::error_code ec;
    // An unreadable root gives an empty walk and a sum of 0.
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (isDirectoryNotLink(entry.path())) sum += count(entry.path());
    return sum;
}

}  // namespace dokarscan::control
