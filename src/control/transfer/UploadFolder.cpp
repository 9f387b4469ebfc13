/*
 * Lays out a case's upload folder and packs it. buildUploadFolder empties and refills the folder
 * with flat-numbered pages and the lists Context.dat, Context_DocNo.dat and DocDir.dat, which run
 * line by line in step. buildScanList, buildUploadDocNoList, zipCaseFiles and
 * pagesMissingFromArchive read those lists back, and storePageOf relies on their alignment to map
 * an upload page back to its store file. Page and attachment names from the lists pass
 * support::requirePlainComponent before they are joined to a folder. The static members read and
 * write list files directly and need no store.
 */
#include "control/transfer/UploadFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/FormLookup.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "control/store/UseCaseMarks.h"
#include "support/AtomicFile.h"
#include "support/PathGuard.h"
#include "support/ZipArchive.h"
#include "support/ZipHandles.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

// Copies a file when it exists; a missing source is skipped.
std::string readFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed without reaching the end, such as one that never opened, throws rather
    // than giving empty bytes.
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read \"" + file.string() + "\"");
    return bytes;
}

void copyIfPresent(const fs::path& from, const fs::path& to) {
    // A missing source leaves the target untouched while the caller's list may still name it.
    if (isFile(from)) copyFileReplacing(from, to);
}

}  // namespace

UploadFolder::UploadFolder(CaseStore& store, const FormLookup& lookup, const ServerTables& tables)
    : store_(store), lookup_(lookup), tables_(tables) {}

fs::path UploadFolder::folderOf(const std::string& caseNo) const { return store_.caseFolder(caseNo) / kFolderName; }

std::vector<std::string> UploadFolder::readList(const fs::path& file) const { return store_.readList(file); }

void UploadFolder::writeInWhFile(const std::string& caseNo) const {
    const std::vector<std::string>& inWh = tables_.inWarehouseDocNoList;
    std::vector<std::string> lines;
    for (const std::string& line : store_.readList(store_.caseDocNoFile(caseNo))) {
        const std::string base = baseDocDir(line);
        // The base number is matched, so copy folders of a listed number pass too; a warehouse
        // custom folder passes on its own line.
        if (std::find(inWh.begin(), inWh.end(), base) != inWh.end() || isWarehouseCustomDoc(line))
            lines.push_back(line);
    }
    // Written even when empty, replacing any earlier content.
    store_.writeList(store_.caseFolder(caseNo) / kInWhFile, lines);
}

// `n` runs across all calls of one build, so numbers continue from document to document: a
// document of 2 pages after one of 3 gets 004 and 005. The three lists grow together, one entry
// per page, which storePageOf depends on.
void UploadFolder::copyPages(const std::string& caseNo, const std::string& docDir, const fs::path& uploadDir, int& n,
                             std::vector<std::string>& context, std::vector<std::string>& contextDocNo,
                             std::vector<std::string>& docDirs) const {
    const fs::path folder = store_.docFolder(caseNo, docDir);
    const fs::path list = folder / kContextFile;
    // A folder without its own page list adds no pages, and n stays.
    if (!isFile(list)) return;
    for (const std::string& page : store_.readList(list)) {
        // A name with a folder part throws here and stops the whole build.
        support::requirePlainComponent(page, "頁面檔名");
        ++n;
        const std::string name = zeroPad(n, 3) + fileSuffixOf(page);
        // A page file missing from the store is still listed under its number;
        // pagesMissingFromArchive reports it later.
        copyIfPresent(folder / page, uploadDir / name);
        context.push_back(name);
        contextDocNo.push_back(baseDocDir(docDir));
        docDirs.push_back(docDir);
    }
}

fs::path UploadFolder::buildUploadFolder(const std::string& caseNo) const {
    const fs::path caseDir = store_.caseFolder(caseNo);
    fs::path uploadDir = caseDir / kFolderName;
    // The check's results outlive the rebuild: only a new check of the case or
    // a change of its pages removes them, so a failed case keeps its reasons.
    std::vector<std::pair<std::string, std::string>> results;
    // Results are read before the folder is deleted so they can be written back into the new one.
    for (const char* name : kCheckResultFiles)
        if (isRegularNotLink(uploadDir / name)) results.emplace_back(name, readFileBytes(uploadDir / name));
    if (existsAtAll(uploadDir)) {
        // Removal is confined to the data root; a folder still present afterwards throws, so no
        // stale page mixes into the new build.
        removeTreeInsideDataRoot(uploadDir);
        if (existsAtAll(uploadDir))
            throw std::runtime_error("The upload folder " + uploadDir.string() + " cannot be deleted.");
    }
    fs::create_directories(uploadDir);
    // Restored atomically into the fresh folder before any case file is copied.
    for (const auto& [name, bytes] : results) support::writeFileAtomically(uploadDir / name, bytes);

    for (const char* name :
         {kCaseDocNoFile, kCopiesFile, kCustomDocIniFile, kCaseIndexFile, kInWhFile, kUseCaseIniFile})
        copyIfPresent(caseDir / name, uploadDir / name);
    // A case without a document list gets an empty one in both folders, so later readers of either
    // find the file.
    if (!isFile(caseDir / kCaseDocNoFile)) {
        store_.writeList(caseDir / kCaseDocNoFile, {});
        copyFileReplacing(caseDir / kCaseDocNoFile, uploadDir / kCaseDocNoFile);
    }

    int n = 0;
    std::vector<std::string> context, contextDocNo, docDirs;
    // Documents are copied in the order of the case folder's list, and that order fixes their
    // upload numbers.
    for (const std::string& docDir : store_.readList(caseDir / kCaseDocNoFile))
        copyPages(caseNo, docDir, uploadDir, n, context, contextDocNo, docDirs);
    std::error_code ec;
    // Attach and S_Attach follow all documents, in that order; a failure to test the folder counts
    // as no folder.
    for (const char* attach : {"Attach", "S_Attach"})
        if (fs::is_directory(caseDir / attach, ec))
            copyPages(caseNo, attach, uploadDir, n, context, contextDocNo, docDirs);

    const fs::path attList = caseDir / kAttContextFile;
    // Attachments are copied flat from the case folder under their own names; a listed file that
    // is missing is skipped but stays in the list.
    if (isFile(attList)) {
        const std::vector<std::string> names = store_.readList(attList);
        for (const std::string& name : names) {
            support::requirePlainComponent(name, "附件名稱");
            copyIfPresent(caseDir / name, uploadDir / name);
        }
        store_.writeList(uploadDir / kAttContextFile, names);
    }

    // Written even when empty, so the archive and later steps always find the three lists.
    store_.writeList(uploadDir / kContextFile, context);
    store_.writeList(uploadDir / kContextDocNoFile, contextDocNo);
    store_.writeList(uploadDir / kDocDirFile, docDirs);
    return uploadDir;
}

void UploadFolder::buildScanList(const fs::path& uploadDir) const {
    const std::vector<std::string> pages = store_.readList(uploadDir / kContextFile);
    const long long count = static_cast<long long>(pages.size());
    std::vector<bool> placed(pages.size(), false);
    std::vector<std::string> names;
    auto place = [&](size_t i) {
        // Names start after the last page number. Example: 3 pages are first named 004 to 006, and
        // renumberScanList then turns them into 001 to 003, each keeping its page's suffix.
        names.push_back(zeroPad(count + static_cast<long long>(names.size()) + 1, 3) + fileSuffixOf(pages[i]));
        placed[i] = true;
    };
    const ServerTable& forms = tables_.formInf;
    // Every type "1" row is visited before any type "2" row; within a row pages keep Context.dat
    // order, and `placed` keeps a page whose form appears in several rows from being listed twice.
    for (const char* docType : {"1", "2"}) {
        for (int row = 1; row <= forms.rowCount(); ++row) {
            if (forms.value("T2.DOC_TYPE", row) != docType) continue;
            const std::string formId = forms.value("T1.FORM_ID", row);
            for (size_t i = 0; i < pages.size(); ++i)
                if (!placed[i] && formCodeOfFile(pages[i]) == formId) place(i);
        }
    }
    // Pages whose form matches no type "1" or "2" row follow in their original order.
    for (size_t i = 0; i < pages.size(); ++i)
        if (!placed[i]) place(i);
    store_.writeList(uploadDir / kScanListFile, names);
    renumberScanList(uploadDir);
}

void UploadFolder::renumberScanList(const fs::path& folder) {
    const fs::path file = folder / kScanListFile;
    std::vector<std::string> lines = readListFile(file);
    // Only the position decides the new number; the old number is dropped and the suffix kept.
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = zeroPad(static_cast<long long>(i) + 1, 3) + fileSuffixOf(lines[i]);
    writeListFile(file, lines);
}

void UploadFolder::writeFormCodeNameFile(const fs::path& uploadDir, const std::string& caseNo,
                                         const std::vector<std::string>& contextList) const {
    std::vector<std::string> lines;
    lines.reserve(contextList.size());
    for (const std::string& page : contextList) {
        const std::string code = formCodeOfFile(page);
        // One line per page, so a form used by several pages is repeated.
        lines.push_back(code + "_" + lookup_.getFormName(caseNo, code));
    }
    writeUtf8BomList(uploadDir / kFormCodeNameFile, lines);
}

std::vector<std::string> UploadFolder::buildUploadDocNoList(const fs::path& uploadDir) const {
    std::vector<std::string> docNos;
    for (const std::string& page : store_.readList(uploadDir / kContextFile)) {
        const std::string docNo = lookup_.docNoOfForm(formCodeOfFile(page));
        // Pages whose form has no document number are skipped; repeats are dropped by a linear
        // search, keeping first-appearance order.
        if (!docNo.empty() && std::find(docNos.begin(), docNos.end(), docNo) == docNos.end()) docNos.push_back(docNo);
    }
    return docNos;
}

void UploadFolder::writeDocNoNameFile(const fs::path& uploadDir, const std::string& caseNo) const {
    std::vector<std::string> lines;
    for (const std::string& docNo : buildUploadDocNoList(uploadDir))
        lines.push_back((lookup_.isDocDivided(docNo) ? "" : "*") + docNo + "_" + lookup_.getDocName(caseNo, docNo));
    writeUtf8BomList(uploadDir / kDocNoNameFile, lines);
}

std::vector<std::string> UploadFolder::archiveEntries(const fs::path& sourceDir) {
    std::vector<std::string> entries;
    auto addIfPresent = [&](const std::string& name) {
        if (isFile(sourceDir / name)) entries.push_back(name);
    };
    const std::vector<std::string> pages = readListFile(sourceDir / kContextFile);
    for (const std::string& page : pages) {
        // Pages are named even when their file is missing; zipCaseFiles filters them out.
        support::requirePlainComponent(page, "頁面檔名");
        entries.push_back(page);
        // A page's "@" file, when present, follows it directly.
        addIfPresent("@" + page);
    }
    addIfPresent(kContextFile);
    // The attachment list is named whenever it exists, even if none of its files do.
    if (isFile(sourceDir / kAttContextFile)) {
        for (const std::string& name : readListFile(sourceDir / kAttContextFile)) {
            support::requirePlainComponent(name, "附件名稱");
            addIfPresent(name);
        }
        entries.push_back(kAttContextFile);
    }
    // The fixed list files come last in this order; "FirstImg.zip", when present, is packed inside
    // the new archive.
    for (const char* name : {kContextDocNoFile, kScanListFile, kFormCodeNameFile, kDocNoNameFile, "ReSize.dat",
                             "FormIDReplace.dat", "AnchorError.dat", kCaseDocNoFile, kCopiesFile, kCustomDocIniFile,
                             kDocDirFile, kInWhFile, kUseCaseIniFile, kFirstArchiveName})
        addIfPresent(name);
    return entries;
}

void UploadFolder::zipCaseFiles(const fs::path& sourceDir, const fs::path& archiveDir, const std::string& archiveName) {
    const fs::path archive = archiveDir / archiveName;
    std::error_code ec;
    // Removing a missing archive is no error; any other failure stops before packing.
    fs::remove(archive, ec);
    if (ec) throw std::runtime_error("The archive " + archive.string() + " cannot be replaced: " + ec.message());
    std::vector<fs::path> files;
    for (const std::string& name : archiveEntries(sourceDir))
        if (isFile(sourceDir / name)) files.push_back(sourceDir / name);
    support::ZipFiles(archive, sourceDir, files, false, false);
}

std::vector<std::string> UploadFolder::archiveEntryNames(const fs::path& archive) {
    int error = 0;
    support::ZipPtr z(zip_open(archive.c_str(), ZIP_RDONLY, &error));
    if (!z) throw support::ZipError("The archive " + archive.string() + " cannot be opened.");
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // ZIP_FL_ENC_RAW gives names as stored, without character set conversion; an entry without
        // a name is skipped.
        const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name) names.emplace_back(name);
    }
    return names;
}

std::string UploadFolder::storePageOf(const std::string& caseNo, const fs::path& uploadDir,
                                      const std::string& uploadName) const {
    const std::vector<std::string> pages = store_.readList(uploadDir / kContextFile);
    const std::vector<std::string> dirs = store_.readList(uploadDir / kDocDirFile);
    const auto at = std::find(pages.begin(), pages.end(), uploadName);
    const auto i = static_cast<size_t>(at - pages.begin());
    // Not a listed page, a DocDir list too short, or a folder name that is not plain each fall
    // back to the upload name.
    if (at == pages.end() || i >= dirs.size() || !support::isPlainComponent(dirs[i])) return uploadName;
    const auto k =
        static_cast<size_t>(std::count(dirs.begin(), dirs.begin() + static_cast<std::ptrdiff_t>(i), dirs[i]));
    const std::vector<std::string> listed = store_.readList(store_.contextFile(caseNo, dirs[i]));
    // A document list shorter than k, as after pages were removed since the build, falls back to
    // the upload name.
    return k < listed.size() ? dirs[i] + "/" + listed[k] : uploadName;
}

std::vector<std::string> UploadFolder::pagesMissingFromArchive(const fs::path& uploadDir, const fs::path& archive) {
    const std::vector<std::string> names = archiveEntryNames(archive);
    // A set of the stored names makes each page lookup logarithmic.
    const std::set<std::string> stored(names.begin(), names.end());
    std::vector<std::string> missing;
    for (const std::string& page : readListFile(uploadDir / kContextFile))
        if (!stored.count(page)) missing.push_back(page);
    // A listed attachment is part of the case as much as a page is.
    if (isFile(uploadDir / kAttContextFile))
        for (const std::string& name : readListFile(uploadDir / kAttContextFile))
            if (!stored.count(name)) missing.push_back(name);
    return missing;
}

}  // namespace dokarscan::control
