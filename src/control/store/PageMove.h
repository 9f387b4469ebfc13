#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dokarscan::control {

class CaseStore;

// Moves pages into one document folder, from documents of the same case or of
// another, as one step for the store: every page ends in exactly one place.
// The plan goes first into a journal in the case root; each page file then
// goes to its pending name in the target (PageCommit), the new lists are
// written whole beside theirs and put in place together by renames (so a full
// disk stops the move before any list changes), the pending names become the
// page names and the journal goes last. A journal a crash left (finishPending)
// is carried to its end from what the disk holds now: each list gets only the
// move's own lines, never an older content. A move that fails is undone from
// the disk too (the pages go back to their names, no list is written), and
// when even that fails its journal is marked so that it is only ever undone,
// never carried out.
class PageMove {
public:
    static constexpr const char* kJournalFile = "PageMoving.dat";
    // The journal of a move that failed and could not be undone at once.
    static constexpr const char* kUndoJournalFile = "PageMoveUndo.dat";

    struct Page {
        std::string caseNo, docDir, name;  // where the page is
        // Its name in the target; empty: the page is only taken off its list
        // (a listed page whose file is missing).
        std::string newName;
        bool keep = false;  // the source keeps its page (a page the server holds); a copy goes
    };
    struct Plan {
        std::string targetCase, targetDoc;
        bool listTargetDoc = false;  // add the target to "CaseDocNo.dat" (copies "1") when it lacks it
        std::vector<Page> pages;     // in the order they join the target
        std::string removeCase;      // a case left without pages, removed with the move
    };

    explicit PageMove(CaseStore& store);

    // The page file at `file` as a page of the case's document folder it lies in.
    // Throws when it lies elsewhere.
    Page pageAt(const std::filesystem::path& file, const std::string& caseNo) const;

    // Carries out the plan. Refused before anything changes (std::runtime_error)
    // when a page is not on its list, is named twice, or a new name is listed
    // already; a file or pending file holding a new name that no list names is
    // moved aside first (UnlistedPages). A failed step puts back what was done
    // and throws; only a crash leaves the journal behind.
    void run(const Plan& plan) const;

    // Finishes a move a crash left half done, or undoes one whose failure
    // could not be undone at once; false when there was none.
    bool finishPending() const;

private:
    using Key = std::pair<std::string, std::string>;  // case number, document folder
    using Lists = std::map<Key, std::vector<std::string>>;

    std::filesystem::path folderOf(const Key& key) const;
    void writeJournal(const Plan& plan) const;
    bool readJournal(const std::filesystem::path& file, Plan& plan) const;
    // The steps up to the lists, each skipped when the disk shows it done; true
    // when a list changed (the move can then only go forward).
    bool forwardToLists(const Plan& plan, bool& madeFolder) const;
    // The steps after the lists: pending names become page names, an emptied case goes.
    void forwardAfterLists(const Plan& plan) const;
    // Puts back the page files of a move whose lists never changed; writes no list.
    void backward(const Plan& plan, bool madeFolder) const;

    CaseStore& store_;
};

}  // namespace dokarscan::control
