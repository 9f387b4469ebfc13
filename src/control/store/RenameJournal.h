#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dokarscan::control {

class CaseStore;

// The journal of a renaming that takes several steps: its plan is written
// before the first step and the file removed after the last, so a journal
// found later means a crash came between, and the renaming is carried to its
// end. A renaming that failed is never carried out later: its journal is
// renamed to the undo journal (which needs no room on the disk), and an undo
// journal found later is only ever undone.
class RenameJournal {
public:
    // The undo journal lies beside the journal, "Undo" added to its stem.
    RenameJournal(const CaseStore& store, std::filesystem::path file);
    RenameJournal(const CaseStore& store, std::filesystem::path file, std::filesystem::path undoFile);

    void write(const std::vector<std::string>& lines) const;
    // The journal's lines; nothing when there is no journal.
    std::optional<std::vector<std::string>> read() const;
    // What to throw when the lines read make no plan.
    std::runtime_error damaged() const;
    // After the last step.
    void remove() const;

    // The undo journal's name beside a journal named `file`.
    static std::filesystem::path undoFileOf(const std::filesystem::path& file);
    // The journal of a renaming that failed, to be only ever undone.
    RenameJournal undoJournal() const;
    // Renames the journal to the undo journal; where even that fails the
    // journal goes, so that it is never carried out.
    void markForUndo() const;

    // Runs `steps` and removes the journal. When a step fails, the journal is
    // marked for undo first, `undo` then puts back what was done from what the
    // disk holds, and the undo journal goes; when the undo fails too, the undo
    // journal stays for the next finish. The step's failure is thrown on.
    void carry(const std::function<void()>& steps, const std::function<void()>& undo) const;

    // The sum of `count` over every folder directly under `root` (links not
    // followed), for finishing the journals left anywhere in a store.
    static int sumOverFolders(const std::filesystem::path& root,
                              const std::function<int(const std::filesystem::path&)>& count);

private:
    const CaseStore& store_;
    std::filesystem::path file_, undoFile_;
};

}  // namespace dokarscan::control
