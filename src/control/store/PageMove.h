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
// The plan, with the page lists every folder gets, goes first into a journal
// in the case root; each page file then goes to its pending name in the
// target (PageCommit), the lists are written, the pending names become the
// page names and the journal goes last. A journal found later (finishPending)
// is carried to its end from what it says.
class PageMove {
public:
    static constexpr const char* kJournalFile = "PageMoving.dat";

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

    // Finishes a move a crash left half done; false when none was.
    bool finishPending() const;

private:
    using Key = std::pair<std::string, std::string>;  // case number, document folder
    using Lists = std::map<Key, std::vector<std::string>>;

    std::filesystem::path folderOf(const Key& key) const;
    void writeJournal(const Plan& plan, const Lists& lists) const;
    bool readJournal(Plan& plan, Lists& lists) const;
    // `original`: the lists before the move, for putting them back; empty when
    // finishing after a crash (then only forward).
    void carryOut(const Plan& plan, const Lists& lists, const Lists* original) const;

    CaseStore& store_;
};

}  // namespace dokarscan::control
