/*
 * Assembles the sixteen form fields of a case upload and derives some of their values: which scan
 * modes name a main form, which page gives that form, which form codes were added since the case
 * was downloaded, and the comma-joined form codes of the scan list. The helpers are free functions
 * over lists read elsewhere; only FindMainFormOfCase consults the form lookup.
 */
#include "control/transfer/UploadFields.h"

#include <algorithm>

#include "control/server/FormIdentifiers.h"
#include "control/store/FormLookup.h"

namespace dokarscan::control {

support::HttpFields UploadFields::fields() const {
    using support::UrlEncodeUtf8;
    // Five free-text fields go percent-encoded as UTF-8; the others are sent exactly as stored.
    return {
        {"data", UrlEncodeUtf8(data)},
        {"verify", verify},
        {"form_id", formId},
        {"loan_doc", loanDoc},
        {"case_no", caseNo},
        {"doc_data", UrlEncodeUtf8(docData)},
        {"doc_data1", UrlEncodeUtf8(docData1)},
        {"attach", attach},
        {"case_page", casePage},
        {"file_size", fileSize},
        {"must_formid", mustFormId},
        {"last_add_formid", lastAddFormId},
        {"form_code", formCode},
        {"ftp_image_path", ftpImagePath},
        {"in_doc1", UrlEncodeUtf8(inDoc1)},
        {"in_doc2", UrlEncodeUtf8(inDoc2)},
    };
}

bool ModeSendsMainForm(ScanMode mode) {
    using enum ScanMode;
    for (ScanMode m : {Nscan, Escan, Ascan, Dscan, Sscan, Mscan, RiScan, Rscan})
        if (mode == m) return true;
    return false;
}

std::string FindMainFormOfCase(const std::vector<std::string>& pages, const FormLookup& lookup) {
    // Pages are tried in the given order, so the first qualifying page decides even when later
    // pages carry other forms.
    for (const std::string& page : pages) {
        std::string code = formCodeOfFile(page);
        if (!lookup.isDivPageForm(code) && lookup.isFormInScanMode(code)) return code;
    }
    return {};
}

std::vector<std::string> FormCodesOfNameLines(const std::vector<std::string>& lines) {
    std::vector<std::string> codes;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '_') continue;
        // A line without "_" gives its whole text as the code.
        codes.push_back(line.substr(0, line.find('_')));
    }
    return codes;
}

std::vector<std::string> CodesAddedSinceDownload(std::vector<std::string> codes,
                                                 const std::vector<std::string>& downloaded) {
    // Each downloaded entry removes only the first equal code. Example: codes A, B, A, C less
    // downloaded A, C, D leave B, A.
    for (const std::string& code : downloaded) {
        auto it = std::find(codes.begin(), codes.end(), code);
        if (it != codes.end()) codes.erase(it);
    }
    return codes;
}

std::string ScanListFormCodes(const std::vector<std::string>& scanList) {
    std::string text;
    for (const std::string& line : scanList) {
        const std::string code = formCodeOfFile(line);
        // Only an empty text is replaced instead of extended. Example: codes "", A, "", B give
        // "A,,B".
        if (text.empty()) {
            text = code;
        } else {
            text += "," + code;
        }
    }
    return text;
}

}  // namespace dokarscan::control
