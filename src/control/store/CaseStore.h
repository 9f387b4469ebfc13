#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "control/properties/ScanModeText.h"
#include "control/store/CaseFileNames.h"
#include "control/store/ListFile.h"

namespace dokarscan::control {

struct ControlState;

// What the case store needs of the control's state: the case root, the
// unclassified folder and the properties its rules read. The form fills it at
// start-up and keeps it current.
struct CaseStoreSettings {
    std::filesystem::path caseRoot;      // one store per business line, unit and mode
    std::string attachDir = "S_Attach";  // folder of unclassified pages
    std::string caseId;                  // the page's case number
    ScanModeText mode;                   // scan mode, e.g. "NSCAN"
    std::string modeName;                // `modename`
    std::string workNo;                  // `work_no`
    std::string isInWh;                  // `is_in_wh`
    std::string whCategory;              // `WH_CATEGORY`
    std::string isOldCase;               // `is_oldcase`
    std::string docNoList;               // `c_docnolist`, items separated by TAB
    std::string docNameList;             // `c_docnamelist`, items separated by TAB
    std::string loanDocValue;            // `loandoc_value`
    std::string codepage;                // code page of the list files; empty: the local setting

    // "Attach" on the in-warehouse side ("Y"), "S_Attach" otherwise.
    static std::string attachDirFor(const std::string& isInWh);
};

// The local case store: a case root holding "CaseList.dat" and one folder per
// case; a case folder holds its document list with the parallel copies list,
// one folder per document with its page list "Context.dat", the attachment
// list, the edited-documents list and the add-credit answer. Every list change
// goes through one editor here, which reads the file whole, applies one edit
// and writes it back whole (through a temporary file). Every case number,
// folder and file name given from outside must be one plain path component;
// one that is not is refused before anything is touched.
class CaseStore {
public:
    explicit CaseStore(CaseStoreSettings settings = {});
    // A store whose settings follow the control's state: they are derived
    // from it at every use, so change the state, not them.
    explicit CaseStore(const ControlState& state);

    CaseStoreSettings& settings();
    const CaseStoreSettings& settings() const;

    // Paths. Each checks the names it is given.
    std::filesystem::path caseListFile() const;
    std::filesystem::path caseFolder(const std::string& caseNo) const;
    // Document folder; an empty docDir means the unclassified folder.
    std::filesystem::path docFolder(const std::string& caseNo, const std::string& docDir) const;
    std::filesystem::path contextFile(const std::string& caseNo, const std::string& docDir) const;
    std::filesystem::path caseDocNoFile(const std::string& caseNo) const;
    std::filesystem::path copiesFile(const std::string& caseNo) const;

    // A list file in the store's code page (missing file: empty list).
    std::vector<std::string> readList(const std::filesystem::path& file) const;
    void writeList(const std::filesystem::path& file, const std::vector<std::string>& lines) const;
    // Whether a file of the store exists (a missing one is not opened to find out).
    bool fileExists(const std::filesystem::path& file) const;

    // While one lives, each list file is read from disk once and each existence asked
    // once: a refresh that looks at the same lists from several places pays for one
    // read. Every write or removal through the store forgets what was read.
    class ReadOnce {
    public:
        explicit ReadOnce(const CaseStore& store);
        ~ReadOnce();
        ReadOnce(const ReadOnce&) = delete;
        ReadOnce& operator=(const ReadOnce&) = delete;

    private:
        const CaseStore& store_;
        bool outermost_;
    };

    // The editors. op: 'A' append, 'D' delete (index -1: by value), 'E' replace
    // at index, 'I' insert at index; other letters change nothing. An index
    // outside the list throws ListIndexError before anything is written. A
    // deletion that empties a list removes its file.
    void editCaseList(char op, int index, const std::string& caseNo);
    // Edits "CaseDocNo.dat" and, line for line, "CaseDocNo_Copies.dat".
    void editCaseDocList(char op, int index, const std::string& copies, const std::string& docDir,
                         const std::string& caseNo);
    // Edits a document's "Context.dat" (empty docDir: the unclassified folder)
    // and marks the document as edited.
    void editDocContext(char op, int index, const std::string& pageFile, const std::string& docDir,
                        const std::string& caseNo);
    void editAttContext(char op, int index, const std::string& encodedName, const std::string& caseNo);
    // 'A' adds docDir to "EditedDocDir.dat" once; 'D' removes it.
    void editEditedDocDir(char op, const std::string& caseNo, const std::string& docDir);

    // Sets up the page's case: an empty "Context.dat" in its (existing) folder
    // and a "CaseList.dat" holding only caseNo.
    void initCaseFiles(const std::string& caseNo);

    // Writes the add-credit answer as the one line of "CaseIndex.dat" in the
    // folder; false (nothing written) for an empty folder or a failed write.
    bool saveCaseIndex(const std::filesystem::path& caseFolder);
    // Loads the answer of the case in the folder (empty when it has none), falls
    // back to `loandoc_value` (and stores it), and tells the add-credit choice
    // to show it: selectItem(-1) first, then 0 for "Y", 1 for "N", -1 otherwise.
    // Returns the item shown.
    int loadCaseIndex(const std::filesystem::path& caseFolder, const std::function<void(int)>& selectItem = {});

    // The first unassigned case number (the "未配號" prefix + 0001..9999) whose
    // folder does not exist in the case root; false when all are taken.
    bool newUnassignedCaseNo(std::string& name) const;

    // Copies of documents ("CaseDocNo_Copies.dat" line i for "CaseDocNo.dat" line i).
    // Sum over the folders of a document number; 0 when none. Throws when the
    // copies file is missing beside the document list or a value is no number.
    int sumDocCopies(const std::string& caseNo, const std::string& docNo) const;
    // Copies of the first line equal to docDir; 1 when a list, the line or its
    // copies line is missing.
    int getDocCopies(const std::string& caseNo, const std::string& docDir) const;
    // Sets the copies of the first line equal to docDir; nothing when none is.
    void setDocCopies(const std::string& caseNo, const std::string& docDir, int copies);

    // Mirror lists the editors leave filled for their callers.
    const std::vector<std::string>& caseList() const { return caseList_; }
    std::vector<std::string>& contextList() { return contextList_; }
    const std::vector<std::string>& attContextList() const { return attContextList_; }
    // The add-credit answer of the case last loaded ("Y", "N" or empty).
    std::string& loanDocAnswer() { return loanDocAnswer_; }
    // The document list and its copies list of a case, the copies list brought
    // to the same length (missing copies lines read as "1").
    void loadDocLists(const std::string& caseNo, std::vector<std::string>& docs,
                      std::vector<std::string>& copies) const;

private:
    // Writes the list, or removes its file when a deletion emptied it.
    void storeEdited(const std::filesystem::path& file, const std::vector<std::string>& list, char op) const;

    struct ReadMemo {
        // Keyed by the path's text: comparing paths part by part cost more than the reads.
        std::unordered_map<std::string, std::vector<std::string>> lists;
        std::unordered_map<std::string, bool> exists;
    };
    void forgetReads() const;

    const ControlState* state_ = nullptr;   // set: settings_ is derived from it
    mutable std::optional<ReadMemo> memo_;  // while a ReadOnce lives
    mutable CaseStoreSettings settings_;
    std::vector<std::string> caseList_;
    std::vector<std::string> contextList_;
    std::vector<std::string> attContextList_;
    std::string loanDocAnswer_;
};

// The store's settings as the control's state holds them now (case root,
// unclassified folder and the properties the rules read).
CaseStoreSettings caseStoreSettingsOf(const ControlState& state);
// The unclassified folder: the one the start-up chose, else the side's.
std::string attachDirOf(const ControlState& state);

// Most copies of one document; a larger value is a damaged list.
inline constexpr int kMaxDocCopies = 9999;

// Strict decimal number of a copies line, 0 to kMaxDocCopies; throws
// std::invalid_argument, naming `file` when given.
int parseCopies(const std::string& text, const std::filesystem::path& file = {});

}  // namespace dokarscan::control
