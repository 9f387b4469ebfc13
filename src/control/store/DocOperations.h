#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {

class CaseStore;
class CustomDocs;
class FormLookup;

// Operations on the documents and pages of a case that filing, import,
// classification, deletion, thumbnail dragging and the start-up of a
// downloaded case share. Each reads the list files it needs, changes the disk
// and writes the lists back. File steps are checked: a rename never replaces
// another file, and a step that fails throws std::runtime_error with the list
// files left in step with the disk.
class DocOperations {
public:
    DocOperations(CaseStore& store, const FormLookup& lookup, const CustomDocs& customDocs);

    // docNo + "(" n ")" for the smallest n from 1 that names nothing in the
    // parent folder; the unclassified folder for an empty number. Creates nothing.
    std::string makeUniqueDirName(const std::filesystem::path& parent, const std::string& docNo) const;
    // Lines of the document folder's "Context.dat"; 0 when it is missing.
    int getDocPageCount(const std::string& caseNo, const std::string& docDir) const;
    // The first document list line whose folder is `folder`; empty when none.
    std::string getDocDirByPath(const std::filesystem::path& folder, const std::string& caseNo) const;
    // The last document list line that begins with the number; empty when none.
    std::string findDocDir(const std::string& caseNo, const std::string& docNo) const;
    // As findDocDir, but empty when a page of that folder is already on the server.
    std::string findDocDirWithRoom(const std::string& caseNo, const std::string& docNo) const;

    // Renames the pages of a document folder to their positions in its
    // "Context.dat" order (a leading "@" falls away), rewrites the list and
    // loads it into the store's context list. Nothing without a "Context.dat".
    // A crash at any point is finished by the next renaming or start-up (PageRenaming).
    void renumberPages(const std::filesystem::path& folder);
    // Deletes a page file and removes it from its document's list (the folder's
    // document, or the unclassified folder when the case does not list it).
    void deletePageFile(const std::filesystem::path& folder, const std::string& pageFile, const std::string& caseNo);
    // Deletes a document's pages of one form and renumbers it. In "ESCAN"
    // (unless the mode name is "異動件") the walk from the last page stops at
    // the first page of the form that the server holds.
    void deleteFormPages(const std::string& caseNo, const std::string& docDir, const std::string& formCode);
    // Deletes the pages of a document (every page of the unclassified folder)
    // that the server does not hold; a folder left empty is removed with its
    // document list line. True when some page belonged to the document.
    bool deleteDocPagesNotOnServer(const std::string& caseNo, const std::string& docDir);
    // Moves the source folder's pages of form `oldFormCode` into the document
    // of `newFormId` under new names as one step (PageMove), then renumbers the
    // source. In "ESCAN" the pages deleteFormPages would keep stay and are copied.
    void moveFormPages(const std::string& caseNo, const std::string& sourceDir, const std::string& newFormId,
                       const std::string& oldFormCode);
    // Moves page `from` to position `to` (both from 1) within a document folder
    // and renumbers it. Positions outside the list throw before anything changes.
    void movePage(const std::filesystem::path& folder, int from, int to);

    // Creates the document folders and copies that `c_docnolist` and
    // `c_docnamelist` ask for.
    void createDocDirsFromList(const std::string& caseNo);
    // Rewrites "CaseDocNo_Copies.dat" from `c_docnolist` and `c_docnamelist`.
    void writeDocCopies(const std::string& caseNo);
    // Replaces a form identifier in the case's page names and its document
    // number in the folder names.
    void replaceFormIdInCase(const std::string& caseNo, const std::string& oldFormId, const std::string& newFormId);
    // Builds "DocDir.dat", "CaseDocNo.dat" and "CaseDocNo_Copies.dat" of a flat
    // folder of pages from its "Context.dat". Nothing without a "Context.dat".
    void rebuildCaseDocFiles(const std::filesystem::path& folder);

private:
    // The case folder and document folder of a path inside the case root.
    std::filesystem::path checkedFolder(const std::filesystem::path& folder) const;

    CaseStore& store_;
    const FormLookup& lookup_;
    const CustomDocs& customDocs_;
};

}  // namespace dokarscan::control
