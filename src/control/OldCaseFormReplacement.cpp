/*
 * Replaces one form id with another inside an old case's folder, for cases where applies() holds
 * (work number "HLN" with the old flag "Y"). Pages whose form code is the old id are renamed on
 * disk. Their entries in the page list, the folder list and the form-name list, which run parallel
 * by index, are rewritten. Afterwards, document-number entries whose base equals the old document
 * number get the new one, and their names are rebuilt from it.
 */
#include "control/oldcase/OldCaseFormReplacement.h"

#include <vector>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kFormName = "授權轉帳約定書";

// The folder with its document number replaced and its copy suffix kept.
std::string withDocNo(const std::string& folder, const std::string& docNo) {
    // For example, "A1(2)" with docNo "B9" gives "B9(2)".
    return docNo + folder.substr(baseDocDir(folder).size());
}

}  // namespace

bool OldCaseFormReplacement::applies(const std::string& workNo, const std::string& isOldUpper) {
    return isOldUpper == "Y" && workNo == "HLN";
}

int OldCaseFormReplacement::run(const fs::path& oldDir) {
    const std::string oldId = kOldFormId, newId = kNewFormId;
    // A document number is the leading kDocNoLength characters of a form id.
    const std::string oldDoc = oldId.substr(0, kDocNoLength), newDoc = newId.substr(0, kDocNoLength);
    const fs::path contextFile = oldDir / kContextFile, docDirFile = oldDir / kDocDirFile,
                   formNameFile = oldDir / kFormCodeNameFile;
    std::vector<std::string> pages = readListFile(contextFile, kUtf8);
    std::vector<std::string> docDirs = readListFile(docDirFile, kUtf8);
    std::vector<std::string> formNames = readListFile(formNameFile, kUtf8);
    int renamed = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (formCodeOfFile(pages[i]) != oldId) continue;
        // The page name is checked before it is used as a path component inside oldDir.
        support::requirePlainComponent(pages[i], "舊案的頁面檔名");
        const std::string newName = support::ReplaceAll(pages[i], oldId, newId);
        // The file is renamed only if it still exists under its old name; the list entry is
        // updated either way.
        if (existsAtAll(oldDir / pages[i])) renameNoReplace(oldDir / pages[i], oldDir / newName);
        pages[i] = newName;
        // Index guards skip lists that are shorter than the page list.
        if (i < docDirs.size()) docDirs[i] = withDocNo(docDirs[i], newDoc);
        if (i < formNames.size()) formNames[i] = newId + "_" + support::GetMsg(kFormName);
        // The lists are rewritten after every page, so if a later rename throws, the files on disk
        // still agree with the renames already done.
        writeUtf8BomList(contextFile, pages);
        writeUtf8BomList(docDirFile, docDirs);
        if (!formNames.empty()) writeUtf8BomList(formNameFile, formNames);
        ++renamed;
    }

    const fs::path docsFile = oldDir / kCaseDocNoFile, docNamesFile = oldDir / kDocNoNameFile;
    std::vector<std::string> docs = readListFile(docsFile, kUtf8);
    std::vector<std::string> docNames = readListFile(docNamesFile, kUtf8);
    bool docsChanged = false;
    for (size_t i = 0; i < docs.size(); ++i) {
        // Matching on the base number also catches entries with a copy suffix, which withDocNo
        // then keeps.
        if (baseDocDir(docs[i]) != oldDoc) continue;
        docs[i] = withDocNo(docs[i], newDoc);
        if (i < docNames.size()) docNames[i] = docs[i] + "_" + kFormName;
        docsChanged = true;
    }
    if (docsChanged) {
        writeUtf8BomList(docsFile, docs);
        if (!docNames.empty()) writeUtf8BomList(docNamesFile, docNames);
    }
    // The count is of renamed pages only; document entries are not counted.
    return renamed;
}

}  // namespace dokarscan::control
