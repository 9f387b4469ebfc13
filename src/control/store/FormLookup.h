#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "control/server/ServerTables.h"

namespace dokarscan::control {

class CaseStore;
struct ControlState;

// Where the form lookups read: the server tables with their derived lists, the
// guide and divider form lists of the parameters, the digests of the pages the
// server already holds, and the server's date ("yyyymmdd"). The referenced
// objects belong to the form and outlive the lookup.
struct FormLookupSources {
    const ServerTables& tables;
    const std::vector<std::string>& guideFormIds;    // GUIDEFORMID
    const std::vector<std::string>& divPageFormIds;  // DIVPAGEFORMID
    const std::vector<std::string>& existImages;     // digests of pages on the server
    const std::string& serverDate;
};

// The sources as the control's state holds them.
FormLookupSources formLookupSourcesOf(const ControlState& state);

// Lookups that turn a form identifier or a document number into a document
// number, a name, a business line or a validity. A lookup that finds nothing
// gives the empty text or false.
class FormLookup {
public:
    FormLookup(FormLookupSources sources, const CaseStore& store);

    std::string docNoOfForm(const std::string& formCode) const;
    // The first page name whose form belongs to the document number; empty when none.
    std::string findFileOfDoc(const std::string& docNo, const std::vector<std::string>& names) const;
    // Display names; the unclassified folder and an empty code show "未歸類".
    // Without a table name, the case's custom document of that number names it.
    std::string getFormName(const std::string& caseNo, const std::string& formCode) const;
    std::string getDocName(const std::string& caseNo, const std::string& docFolder) const;
    std::string workNoOfForm(const std::string& formCode) const;
    // The document's row says IS_DOC_DIV "Y": each copy gets a folder of its own.
    bool isDocDivided(const std::string& docNo) const;
    bool isGuideForm(const std::string& formCode) const;
    bool isDivPageForm(const std::string& formCode) const;
    // The form's T1.DIVISION names the current scan mode.
    bool isFormInScanMode(const std::string& formId) const;
    // An empty code is valid. Otherwise the form must be in the form table (row
    // 0: any row; row n: that row); with checkDate its document version must be
    // valid on the server date (empty START_DATE/STOP_DATE: open-ended).
    bool isFormValid(const std::string& formCode, bool checkDate, int row) const;
    // The page's digest is one of the server's pages. False for every page
    // while the digest list is empty.
    bool isExistingServerImage(const std::filesystem::path& pageFile) const;

private:
    FormLookupSources src_;
    const CaseStore& store_;
};

}  // namespace dokarscan::control
