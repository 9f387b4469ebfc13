/*
 * Builds the tab-separated document texts of a case upload from the case's document list
 * "CaseDocNo.dat". It has two private walkers: docData for the count texts and inDoc for the
 * taken-over texts, and the four public wrappers run each once for standard and once for warehouse
 * custom documents. Both walkers consume a working copy of the list, so a line consumed with one
 * document is never counted again under a later one. Page counts, copies, custom names and
 * use-case marks come from the stores given to the constructor, which are held by reference and
 * must outlive the object. getDocChangedFlag supplies the last field of the count texts.
 */
#include "control/transfer/UploadDocTexts.h"

#include <vector>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocOperations.h"
#include "control/store/UseCaseMarks.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

UploadDocTexts::UploadDocTexts(const CaseStore& store, const DocOperations& docs, const CustomDocs& customDocs,
                               const UseCaseMarks& useCase)
    : store_(store), docs_(docs), customDocs_(customDocs), useCase_(useCase) {}

std::string UploadDocTexts::docData(const std::string& caseNo, bool custom) const {
    std::vector<std::string> remaining = store_.readList(store_.caseDocNoFile(caseNo));
    const std::filesystem::path caseDir = store_.caseFolder(caseNo);
    std::vector<std::string> lines;
    while (!remaining.empty()) {
        const std::string first = remaining.front();
        // The base number groups copy folders with their first line; the whole group becomes one
        // output line.
        const std::string docNo = baseDocDir(first);
        // The first line and every later folder of the same document.
        std::vector<std::string> folders{first};
        std::vector<std::string> rest;
        for (size_t i = 1; i < remaining.size(); ++i)
            (baseDocDir(remaining[i]) == docNo ? folders : rest).push_back(remaining[i]);
        remaining = std::move(rest);
        // The side is decided by the first line alone, and a skipped document's lines are already
        // out of the list, so they never count under a later document.
        if (isWarehouseCustomDoc(first) != custom) continue;

        int pages = 0;
        for (const std::string& folder : folders) pages += docs_.getDocPageCount(caseNo, folder);
        // Copies come from the store summed by base number, while pages are summed folder by
        // folder above.
        const int copies = store_.sumDocCopies(caseNo, docNo);
        // Custom documents of either side are known to the page by name.
        const std::string customName = isCustomDoc(first) ? customDocs_.name(caseDir, first) : std::string();
        // In the standard text a custom document that is not a warehouse one still goes by its
        // number, while its custom name still feeds the changed flag.
        const std::string name = custom ? customName : docNo;
        const std::string flag = getDocChangedFlag(caseNo, docNo, customName);
        lines.push_back(name + "\t" + std::to_string(copies) + "\t" + std::to_string(pages) + "\t" + flag);
    }
    return support::JoinItems(lines, "\r\n");
}

std::string UploadDocTexts::inDoc(const std::string& caseNo, bool custom) const {
    std::vector<std::string> remaining = store_.readList(store_.caseDocNoFile(caseNo));
    const std::filesystem::path caseDir = store_.caseFolder(caseNo);
    std::vector<std::string> lines;
    while (!remaining.empty()) {
        const std::string first = remaining.front();
        // Unlike docData, only the first line leaves the list here; the document's other folders
        // stay and may later become first lines of their own.
        remaining.erase(remaining.begin());
        const std::string from = useCase_.read('F', caseDir, first);
        // A first folder without a source-case mark is not taken over, so the document is skipped
        // even if later folders are.
        if (isWarehouseCustomDoc(first) != custom || from.empty()) continue;

        const std::string docNo = baseDocDir(first);
        int copies = store_.getDocCopies(caseNo, first);
        std::string source = from;
        // Later taken-over folders of the document, from the last line back; the
        // one nearest to the first line names the source case.
        for (size_t i = remaining.size(); i-- > 0;) {
            if (baseDocDir(remaining[i]) != docNo) continue;
            const std::string laterFrom = useCase_.read('F', caseDir, remaining[i]);
            if (laterFrom.empty()) continue;
            copies += store_.getDocCopies(caseNo, remaining[i]);
            source = laterFrom;
            // Erasing at i while walking down leaves the lower indices still to visit unchanged.
            // Example: later lines D2 (from c7) and D3 (from c9), D2 first, give source c7 and the
            // copies of the first line, D2 and D3; a same-document folder without a source stays
            // in the list.
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const std::string name = custom ? customDocs_.name(caseDir, first) : docNo;
        lines.push_back(name + "\t" + std::to_string(copies) + "\t" + source);
    }
    return support::JoinItems(lines, "\r\n");
}

// The side flag tested is warehouse-custom, so the standard texts also take custom documents that
// are not warehouse ones.
std::string UploadDocTexts::buildDocData(const std::string& caseNo) const { return docData(caseNo, false); }
std::string UploadDocTexts::buildCustomDocData(const std::string& caseNo) const { return docData(caseNo, true); }
std::string UploadDocTexts::buildInDoc1(const std::string& caseNo) const { return inDoc(caseNo, false); }
std::string UploadDocTexts::buildInDoc2(const std::string& caseNo) const { return inDoc(caseNo, true); }

std::string UploadDocTexts::hasAttachPages(const std::string& caseNo) const {
    // A missing list reads as empty, so a case without that folder's list gives "N".
    return store_.readList(store_.contextFile(caseNo, store_.settings().attachDir)).empty() ? "N" : "Y";
}

std::string UploadDocTexts::getDocChangedFlag(const std::string& caseNo, const std::string& docNo,
                                              const std::string& customName) const {
    const bool listed =
        isCustomDoc(docNo) ? customDocs_.countInDocNames(customName) > 0 : customDocs_.countInDocNos(docNo) > 0;
    // A document the page does not list counts as changed without reading the edited list.
    if (!listed) return "Y";
    const auto edited = store_.readList(store_.caseFolder(caseNo) / kEditedDocDirFile);
    for (const std::string& line : edited)
        if (baseDocDir(line) == docNo) return "Y";
    return "N";
}

}  // namespace dokarscan::control
