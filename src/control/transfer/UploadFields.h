#pragma once

#include <string>
#include <vector>

#include "control/properties/ScanMode.h"
#include "support/HttpEncoding.h"

namespace dokarscan::control {

class FormLookup;

// The sixteen fields of a case upload and of its notification after FTP(S).
struct UploadFields {
    std::string data;    // `data`, sent percent-encoded
    std::string verify;  // `verify`
    std::string formId;  // the case's main form
    std::string loanDoc;
    std::string caseNo;
    std::string docData;   // sent percent-encoded
    std::string docData1;  // sent percent-encoded
    std::string attach;
    std::string casePage;
    std::string fileSize = "0";
    std::string mustFormId;
    std::string lastAddFormId;
    std::string formCode;
    std::string ftpImagePath;
    std::string inDoc1;  // sent percent-encoded
    std::string inDoc2;  // sent percent-encoded

    // Name and value of each field in the order the server reads them.
    support::HttpFields fields() const;
};

// The modes whose upload names the case's main form.
bool ModeSendsMainForm(ScanMode mode);

// The form code of the first page whose form is no divider page and belongs to
// the scan mode; empty when none does.
std::string FindMainFormOfCase(const std::vector<std::string>& pages, const FormLookup& lookup);

// The form codes of "FormCode_Name.dat" lines (text before the first "_"),
// lines beginning with "_" left out, repetitions kept.
std::vector<std::string> FormCodesOfNameLines(const std::vector<std::string>& lines);

// `codes` less one equal code for each entry of `downloaded`, order kept.
std::vector<std::string> CodesAddedSinceDownload(std::vector<std::string> codes,
                                                 const std::vector<std::string>& downloaded);

// The form codes of the scan list lines joined by ","; empty codes add nothing
// while the text is still empty.
std::string ScanListFormCodes(const std::vector<std::string>& scanList);

}  // namespace dokarscan::control
