#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "imaging/QtxBarcodeinf.h"

namespace dokarscan::workspace {

// What a run files into: 0 new cases separated by barcodes, 1 replace a page
// (never started), 2 add pages to the selected case, 3 one template file.
enum class ScanKind : std::uint8_t { NewCase = 0, ReplacePage = 1, AddPages = 2, Template = 3 };

// The scan state of the form that one run of the scanner reads and changes.
struct ScanState {
    ScanKind kind = ScanKind::NewCase;
    int pageCount = 0;  // pages written in the current case of the run
    std::string caseNo;
    std::string docDir;
    std::filesystem::path docPath;  // ends with "/"
    std::string pageFile;
    std::filesystem::path targetPath;  // empty: the page is not filed
    std::string guideFormId;
    std::string dividerFormId;
    std::string firstDocDir;
    imaging::TQtxBarcodeinf barcodeInfo;
    // Set by the add-pages command: the selected tree node is the case itself.
    bool caseNodeSelected = true;
};

// What the form does for a page once the pipeline has handled it, in order.
struct ScanAction {
    enum class Kind {
        ClearViewers,    // clear the page viewers, the thumbnail strip and the loaded page lists
        ResetAddCredit,  // clear and disable the add-credit choice
        AddCaseNode,     // a node for `text` under the tree's root (the current case node)
        ShowPage,        // show page 1 of `file` in the next empty viewer, whole page in view
        Message,         // a message box with `text`
    };
    explicit ScanAction(Kind k, std::string t = {}, std::filesystem::path f = {})
        : kind(k), text(std::move(t)), file(std::move(f)) {}

    Kind kind;
    std::string text;
    std::filesystem::path file;
    bool setAntiAliased = false;  // ShowPage: set anti-aliasing to `antiAliased`
    bool antiAliased = false;
};

}  // namespace dokarscan::workspace
