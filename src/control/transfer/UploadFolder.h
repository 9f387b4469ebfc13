#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "control/store/CaseWorkFolders.h"

namespace dokarscan::control {

class CaseStore;
class FormLookup;
struct ServerTables;

// The upload folder of a case ("Upload" in the case folder): the case's pages
// laid out flat under new numbers with the list files that tell the server which
// page belongs to which document, form and order, packed into "Img.zip". Every
// build starts from an empty folder. Names read from the case's list files must
// be plain file names; any other name stops the build with an exception.
class UploadFolder {
public:
    UploadFolder(CaseStore& store, const FormLookup& lookup, const ServerTables& tables);

    static constexpr const char* kFolderName = kUploadFolder;
    static constexpr const char* kArchiveName = "Img.zip";
    static constexpr const char* kFirstArchiveName = "FirstImg.zip";

    // The upload folder of a case (the path only).
    std::filesystem::path folderOf(const std::string& caseNo) const;

    // Writes the case folder's "In_Wh.dat": the document list lines whose folder
    // is an in-warehouse document (by the document table, or a "ZZZZZ" custom
    // document), in list order; written also when empty.
    void writeInWhFile(const std::string& caseNo) const;

    // Deletes and recreates the upload folder, copies the case's list files,
    // copies every page under its upload number (documents in list order, then
    // "Attach" and "S_Attach") with "Context.dat", "Context_DocNo.dat" and
    // "DocDir.dat", and copies the attachments with their list. A page whose
    // file is missing is still listed. Returns the folder.
    std::filesystem::path buildUploadFolder(const std::string& caseNo) const;

    // Writes "scanlist.dat": the pages of "Context.dat" in the order the server
    // files them (forms of document type "1" in form-table order, then type "2",
    // then the rest), numbered from 001.
    void buildScanList(const std::filesystem::path& uploadDir) const;
    static void renumberScanList(const std::filesystem::path& folder);

    // "FormCode_Name.dat": one line per page of `contextList`, form code + "_" +
    // form name. UTF-8 with a byte-order mark.
    void writeFormCodeNameFile(const std::filesystem::path& uploadDir, const std::string& caseNo,
                               const std::vector<std::string>& contextList) const;
    // The distinct document numbers of the folder's pages in order of first
    // appearance.
    std::vector<std::string> buildUploadDocNoList(const std::filesystem::path& uploadDir) const;
    // "DocNo_Name.dat": per document number ["*" when not divided] + number + "_"
    // + name. UTF-8 with a byte-order mark.
    void writeDocNoNameFile(const std::filesystem::path& uploadDir, const std::string& caseNo) const;

    // The files "Img.zip" holds, in their order, as names inside `sourceDir`:
    // the pages of "Context.dat" (each followed by its "@" file when there is
    // one), "Context.dat", the attachments and their list, then the other list
    // files. Files other than pages are named only when they exist.
    static std::vector<std::string> archiveEntries(const std::filesystem::path& sourceDir);
    // Packs archiveEntries into archiveDir/archiveName (replacing an earlier
    // archive), each under its bare name. A listed page that is missing is left
    // out; pagesMissingFromArchive tells.
    static void zipCaseFiles(const std::filesystem::path& sourceDir, const std::filesystem::path& archiveDir,
                             const std::string& archiveName);
    // The pages of the folder's "Context.dat" and the attachments of its
    // "AttContext.dat" that the archive does not hold.
    static std::vector<std::string> pagesMissingFromArchive(const std::filesystem::path& uploadDir,
                                                            const std::filesystem::path& archive);
    // The store's name ("document folder/page file") of a page of the upload
    // folder, found through its line in "DocDir.dat" and its place among the
    // pages of that document; the name itself when it is not a page (an
    // attachment keeps its name) or the lists no longer say.
    std::string storePageOf(const std::string& caseNo, const std::filesystem::path& uploadDir,
                            const std::string& uploadName) const;
    // The entry names of an archive in stored order. Throws support::ZipError.
    static std::vector<std::string> archiveEntryNames(const std::filesystem::path& archive);

    // A list file of the upload folder (empty when missing).
    std::vector<std::string> readList(const std::filesystem::path& file) const;

private:
    void copyPages(const std::string& caseNo, const std::string& docDir, const std::filesystem::path& uploadDir, int& n,
                   std::vector<std::string>& context, std::vector<std::string>& contextDocNo,
                   std::vector<std::string>& docDirs) const;

    CaseStore& store_;
    const FormLookup& lookup_;
    const ServerTables& tables_;
};

}  // namespace dokarscan::control
