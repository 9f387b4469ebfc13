#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "control/properties/ControlProperties.h"
#include "imaging/Page.h"
#include "workspace/scan/PageFiling.h"
#include "workspace/scan/ScanPipeline.h"
#include "workspace/scan/ScanState.h"

namespace dokarscan::control {
struct CaseParts;
}

namespace dokarscan::workspace {

class FileImportUi;

// The tree node the pages of an imported file go to.
enum class ImportTarget {
    Root,  // cases found from the pages' barcodes, as a new-case scan
    Case,  // the selected case, each page into the document of its own form
    Form,  // the selected form's document, named with the selected form
};

struct FileImportSettings {
    FilingSettings filing;
    std::int32_t fileSizeLimitKb = 0;  // 0: 5120
    int fileCompression = 50;          // JPEG quality of grey and colour pages on a form node
};

// Where the import stands when it ends.
struct FileImportResult {
    std::string caseNo;                          // the case of the last page
    std::vector<std::filesystem::path> written;  // page files, in order
    int pageCount = 0;                           // pages of the file
    bool sizeRefused = false;                    // over the size limit: nothing imported
    std::string error;                           // why the import stopped early (pages before stay filed)
};

// Adds the pages of one image file to the case store (the tree menu's "add
// from file"): each page is deskewed, read for barcodes, turned, split like a
// scanned sheet and filed as the selected node says. A page is never written
// into or over a page its document lists. The first page that cannot be
// filed (too large, unreadable, no free name) ends the import; the pages
// before it stay filed.
class FileImport {
public:
    static constexpr int kJpegFileQuality = 30;
    static constexpr std::int32_t kDefaultFileSizeLimitKb = control::kDefaultFileSizeLimitKb;

    FileImport(control::CaseParts& parts, FileImportUi& ui, FileImportSettings settings);

    // The limit in force; a limit of 0 is taken as 5120 kilobytes.
    std::int32_t fileSizeLimitKb() const;
    // The operator's message when the file is over the limit; empty when it may be imported.
    std::string sizeRefusal(std::uintmax_t fileSize) const;

    // Imports the file. curCaseNo is the selected case (empty on the root
    // node); curDocDir and curFormId the selected form's document and code.
    // Failures end the import and are returned, never thrown.
    FileImportResult importFile(const std::filesystem::path& file, ImportTarget target, const std::string& curCaseNo,
                                const std::string& curDocDir = {}, const std::string& curFormId = {});

    // Page count of a file by the format its content has.
    static int filePageCount(const std::filesystem::path& file);

    // The largest page accepted: no scanner makes a larger one (A3 at 600 dpi
    // is 7016 x 9921 pixels). Bounds what one page may cost to decode.
    static constexpr int kMaxPageSide = 10000;
    static constexpr long long kMaxPagePixels = 70'000'000;
    // The operator's message for a page over the bound; empty when it fits.
    static std::string pageSizeRefusal(int width, int height);

    // The message after an import that stopped early: how many pages were
    // filed and why the rest were not.
    static std::string stopMessage(const FileImportResult& result);

private:
    // Throws the refusal when page `page` of the file is over the bound.
    static void checkPageSize(const std::filesystem::path& file, int page);
    void importPage(const std::filesystem::path& file, int page, ImportTarget target, FileImportResult& result,
                    const std::string& curDocDir, const std::string& curFormId);
    void fileCaseHalf(imaging::Page& half, bool root, FileImportResult& result);
    // A page on the root node: a dividing form opens its case, and pages
    // before the first one go into a new unassigned case. A case opened again
    // replaces its local copy.
    void openCase(const std::string& formId);
    void fileFormHalf(imaging::Page& half, const std::string& docDir, const std::string& formId,
                      FileImportResult& result);
    // The document folder of a form in the case (as the filing finds it).
    std::string docDirFor(const std::string& formId);
    void readBarcodes(const imaging::Page& page);
    int firstTurnAngle(bool formLengthOnly) const;
    void writeHalf(imaging::Page& half, const std::filesystem::path& target, bool formNode) const;

    control::CaseParts& parts_;
    FileImportUi& ui_;
    FileImportSettings settings_;
    ScanState state_;
    PageFiling filing_;
    ScanPipeline pipeline_;
    int firstPageCounter_ = 0;
};

}  // namespace dokarscan::workspace
