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
// end from what the journal says.
class RenameJournal {
public:
    RenameJournal(const CaseStore& store, std::filesystem::path file);

    void write(const std::vector<std::string>& lines) const;
    // The journal's lines; nothing when there is no journal.
    std::optional<std::vector<std::string>> read() const;
    // What to throw when the lines read make no plan.
    std::runtime_error damaged() const;
    // After the last step.
    void remove() const;

    // Runs `steps` and removes the journal. When a step fails, `undo` puts back
    // what was done and the journal goes (a failure there is left for the next
    // finish to mend), and the step's failure is thrown on.
    void carry(const std::function<void()>& steps, const std::function<void()>& undo) const;

    // The sum of `count` over every folder directly under `root` (links not
    // followed), for finishing the journals left anywhere in a store.
    static int sumOverFolders(const std::filesystem::path& root,
                              const std::function<int(const std::filesystem::path&)>& count);

private:
    const CaseStore& store_;
    std::filesystem::path file_;
};

}  // namespace dokarscan::control
