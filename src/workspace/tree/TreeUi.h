#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/LogText.h"
#include "workspace/tree/DocTree.h"

namespace dokarscan::workspace {

// What a selection shows around the tree, decided by the selection handler and
// applied by the form: the form first resets its views (scroll bar, status text,
// add-credit choice, attachment list and labels, old-case label, check-help
// button, loan-document panel, first viewer's zoom), then applies these.
struct TreeClickView {
    bool hasNode = false;
    NodeLevel level = NodeLevel::Root;
    bool clearViewers = false;
    bool showOldCaseLabel = false;
    bool showCaseHelp = false;
    bool enableAddCredit = false;
    std::optional<int> addCreditItem;  // the loaded loan-document answer: 0 "Y", 1 "N", -1 none
    std::string statusText;            // status-bar panel 2
    int scrollMax = 1;
    struct Pages {
        std::string caseDir;
        std::string docDir;  // "ShowAll" for every page of the case
        int count = 0;
        std::string formId;  // empty: the whole document
    };
    std::optional<Pages> loadPages;
    bool enableAddAttFile = false;
    bool showAttachmentList = false;
    std::string attachmentCase;
    NodeId expandedCase = 0;  // the case node expanded with all its descendants
};

// The operator's answer in the document-choice dialog.
struct DocChoice {
    bool ok = false;
    std::string formId;      // caption of the selected row; empty when none
    bool customDoc = false;  // "classify as a custom document" ticked
    std::string customName;  // the index text typed
};

// What the tree's rules need of the window around the tree. The form implements
// it; tests record it.
class TreeUi {
public:
    virtual ~TreeUi() = default;

    // Before a whole rebuild: clears the page viewers and thumbnails and the
    // attachment list, disables the attachment labels, resets the loan-document
    // choice and hides the check-help button.
    virtual void resetForRefresh() = 0;
    // Clears the page viewers and the thumbnail strip from the first viewer.
    virtual void clearViewers() = 0;
    virtual void setCaseHelpVisible(bool visible) = 0;
    // Shows what a selection decided (see TreeClickView).
    virtual void applyClick(const TreeClickView& view) = 0;
    virtual void showBusy(bool on, const std::string& text) = 0;
    // Lets pending window messages run.
    virtual void processEvents() {}
    // The single-viewer layout with the first viewer fitting its width.
    virtual void singleViewerFitWidth() {}
    // The layout and zoom singleViewerFitWidth replaced, back.
    virtual void restoreViewerLayout() {}
    // The nodes, captions, images, expansion or selection changed.
    virtual void treeChanged() {}

    // The page file of the viewer clicked last; empty when it shows none.
    virtual std::string currentPageFile() const = 0;
    // Full paths of the marked thumbnails' pages, in marking order.
    virtual std::vector<std::string> markedPageFiles() const = 0;

    // The document-choice dialog over rows "form id#@#description".
    virtual DocChoice chooseDoc(const std::vector<std::string>& rows, bool offerCustomDoc) = 0;
    // An input query: false on Cancel, `value` holds the answer otherwise.
    virtual bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;

    // One line of the control's log (the form adds its prefix).
    virtual void log(const support::LogText& text) = 0;
};

}  // namespace dokarscan::workspace
