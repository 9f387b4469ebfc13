#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dokarscan::control {

class CaseStore;
class DocOperations;
class FormLookup;

// Rebuilds a case folder from the flat download of a case (laid out like an
// upload folder: pages NNN + suffix, "Context.dat", "DocDir.dat",
// "CaseDocNo.dat", "CaseDocNo_Copies.dat", "CustomDocNo.ini", "UseCase.ini",
// "AttContext.dat" with the attachments, "FormCode_Name.dat"), and keeps the
// digests of the pages the server already holds.
//
// Every line of the downloaded lists is checked before anything is written:
// a case whose lists name anything but plain file names is refused
// (DownloadRefused) and the case folder is left as it was. Files of the
// download are found ignoring the case of their names.
class CaseRestore {
public:
    using LogFn = std::function<void(const std::string&)>;

    // `existImgList` is the control's list of digests of the server's pages.
    CaseRestore(CaseStore& store, const FormLookup& lookup, DocOperations& docs, std::vector<std::string>& existImgList,
                LogFn log = {});

    // Rebuilds `caseFolder` from `downloadDir`: documents made, pages copied
    // in order after the pages a document already has, the unclassified and
    // attached files taken over; in "ESCAN" the digest list is built as well.
    // A page that the download lists but does not hold is left out.
    void RestoreCaseFromDownload(const std::filesystem::path& downloadDir, const std::filesystem::path& caseFolder);

    // Fills the digest list from caseFolder/Download/Context.dat, in order, and
    // logs each digest. No list file gives an empty list.
    void BuildExistImgList(const std::filesystem::path& caseFolder);

private:
    void log(const std::string& text) const;

    CaseStore& store_;
    const FormLookup& lookup_;
    DocOperations& docs_;
    std::vector<std::string>& existImgList_;
    LogFn log_;
};

// Gives the list files of a download the names this system spells them with
// when they arrived with their letters in another case.
void NormalizeDownloadListNames(const std::filesystem::path& downloadDir);

// Checks the lines of the downloaded lists that name files and folders
// ("Context.dat", "DocDir.dat", "CaseDocNo.dat", "AttContext.dat" and the
// sections and case numbers of "UseCase.ini"); throws DownloadRefused.
void CheckDownloadLists(const std::filesystem::path& downloadDir, const CaseStore& store);

// Throws DownloadRefused when "CaseDocNo.dat" names a document twice (ignoring
// case). The restore of the case's own download drops such a line instead.
void RequireDocumentsListedOnce(const std::filesystem::path& downloadDir, const CaseStore& store);

}  // namespace dokarscan::control
