/*
 * Answers questions about forms and documents from the server's form and document tables, the
 * parameter lists and the server page digests that the sources refer to. For names the tables
 * lack, it falls back to the case's custom documents. Each lookup selects the first matching row
 * with SelectTableRow and reads one column with GetSelectedValue. A row that is not found gives
 * empty text or false.
 */
#include "control/store/FormLookup.h"

#include "control/properties/ControlState.h"
#include "control/server/FormIdentifiers.h"
#include "control/store/AttachFolder.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/FileDigest.h"
#include "support/CommaText.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

using support::ListContains;

namespace {

// The value of `column` in the first row whose `keyColumn` equals `key`.
std::string lookupValue(const ServerTable& table, const std::string& column, const std::string& key,
                        const std::string& keyColumn) {
    SelectedRow row;
    if (!SelectTableRow(table, column, row, 0, key, keyColumn)) return {};
    return GetSelectedValue(row, column);
}

}  // namespace

// Only references are bundled, so the state must outlive every FormLookup built from the result.
FormLookupSources formLookupSourcesOf(const ControlState& state) {
    return FormLookupSources{state.tables, state.params.guideFormIdList, state.params.divPageFormIdList,
                             state.existImgList, state.serverDate};
}

FormLookup::FormLookup(FormLookupSources sources, const CaseStore& store) : src_(sources), store_(store) {}

std::string FormLookup::docNoOfForm(const std::string& formCode) const {
    return control::docNoOfForm(formCode, src_.tables.formIdList, src_.tables.formDocNoList);
}

std::string FormLookup::findFileOfDoc(const std::string& docNo, const std::vector<std::string>& names) const {
    for (const auto& name : names)
        if (docNoOfForm(formCodeOfFile(name)) == docNo) return name;
    return {};
}

std::string FormLookup::getFormName(const std::string& caseNo, const std::string& formCode) const {
    if (formCode.empty() || isAttachFolder(formCode)) return support::GetMsg("未歸類");
    std::string name = lookupValue(src_.tables.formInf, "T1.FORM_DESC", formCode, "T1.FORM_ID");
    // A name from the table wins. The case folder is consulted only when the case number passes
    // isPlainComponent; otherwise the empty table result is returned.
    if (!name.empty() || !support::isPlainComponent(caseNo)) return name;
    return CustomDocs(store_).name(store_.caseFolder(caseNo), docNoOfForm(formCode));
}

std::string FormLookup::getDocName(const std::string& caseNo, const std::string& docFolder) const {
    // The unclassified folder is recognised by comparing it with the attachDir setting, before any
    // table lookup.
    if (docFolder == store_.settings().attachDir) return support::GetMsg("未歸類");
    std::string name = lookupValue(src_.tables.docInf, "DOC_U_DESC", docFolder, "DOC_NO");
    if (!name.empty() || !support::isPlainComponent(caseNo)) return name;
    return CustomDocs(store_).name(store_.caseFolder(caseNo), docFolder);
}

std::string FormLookup::workNoOfForm(const std::string& formCode) const {
    return lookupValue(src_.tables.formInf, "T1.WORK_NO", formCode, "T1.FORM_ID");
}

bool FormLookup::isDocDivided(const std::string& docNo) const {
    return lookupValue(src_.tables.docInf, "IS_DOC_DIV", docNo, "DOC_NO") == "Y";
}

bool FormLookup::isGuideForm(const std::string& formCode) const { return ListContains(src_.guideFormIds, formCode); }

bool FormLookup::isDivPageForm(const std::string& formCode) const {
    return ListContains(src_.divPageFormIds, formCode);
}

bool FormLookup::isFormInScanMode(const std::string& formId) const {
    if (formId.empty()) return false;
    SelectedRow row;
    if (!SelectTableRow(src_.tables.formInf, "T1.FORM_ID,T1.DIVISION", row, 0, formId, "T1.FORM_ID")) return false;
    // DIVISION holds a comma-separated list of mode names. A form whose list is "A,B" is in scan
    // mode exactly when the current mode's text is "A" or "B".
    return ListContains(support::SplitCommaText(GetSelectedValue(row, "T1.DIVISION")), store_.settings().mode.text());
}

bool FormLookup::isFormValid(const std::string& formCode, bool checkDate, int row) const {
    if (formCode.empty()) return true;
    SelectedRow form;
    if (!SelectTableRow(src_.tables.formInf, "T1.FORM_ID,T1.DOC_NO", form, row, formCode, "T1.FORM_ID")) return false;
    if (!checkDate) return true;
    std::string docNo = GetSelectedValue(form, "T1.DOC_NO");
    SelectedRow doc;
    // The key and the key columns are both comma-joined, so the row must match the document number
    // and the version taken from the form code.
    if (!SelectTableRow(src_.tables.docInf, "START_DATE,STOP_DATE", doc, 0, docNo + "," + docVersionOfForm(formCode),
                        "DOC_NO,DOC_VERSION"))
        return false;
    std::string start = GetSelectedValue(doc, "START_DATE");
    std::string stop = GetSelectedValue(doc, "STOP_DATE");
    // The bounds are compared as text, which follows date order for equal-length yyyymmdd digits.
    // A missing bound becomes all zeros or all nines, so it never rules out the server date.
    if (start.empty()) start = "00000000";
    if (stop.empty()) stop = "99999999";
    return start <= src_.serverDate && src_.serverDate <= stop;
}

bool FormLookup::isExistingServerImage(const std::filesystem::path& pageFile) const {
    // Checking the empty list first means no page is hashed when the server holds no digests.
    if (src_.existImages.empty()) return false;
    // A page whose file is gone is nothing the server could be holding.
    std::error_code ec;
    // exists() takes an error_code here, so a failing check counts as a missing file. GetFileMD5
    // below can still throw if the file cannot be opened.
    if (!std::filesystem::exists(pageFile, ec)) return false;
    return ListContains(src_.existImages, GetFileMD5(pageFile));
}

}  // namespace dokarscan::control
