#pragma once

#include <string>

#include "support/LogText.h"

namespace dokarscan::workspace {
class TreeWorkspace;
}

namespace dokarscan::form {

// What the other helpers ask of the form's document tree (FormTree
// implements it): its workspace, the widget shown again, a new case node, the
// selection shown or moved, the whole tree built again, the operator log and
// the classification of the thumbnail menu.
class DocTreePort {
public:
    // The store, the document tree's model and its selection.
    virtual workspace::TreeWorkspace& ws() = 0;
    // The tree widget shows its model again.
    virtual void syncView() = 0;
    // A case being filed gets its node under the root, selected, and the tree
    // widget shows it at once.
    virtual void addCaseNode(const std::string& caseNo) = 0;
    // A line in the operator log.
    virtual void log(const support::LogText& text) = 0;
    // Every case built again from the case list.
    virtual void RefreshCaseList() = 0;
    // The selected node shown again (the selection handler).
    virtual void TreeView1Click() = 0;
    // Start-up and scans: select the first case and show it.
    virtual void selectFirstCase() = 0;
    // Select the root, expand it one level and show it.
    virtual void selectRoot() = 0;
    // After pages were scanned into the selected case: its nodes, the
    // captions and its check results renewed, the first document filed
    // selected and shown.
    virtual void afterAddScan(const std::string& caseNo, const std::string& firstDocDir) = 0;
    // The thumbnail menu's classification of the marked pages.
    virtual void PM601Click() = 0;
    virtual void PM602Click() = 0;

protected:
    ~DocTreePort() = default;
};

}  // namespace dokarscan::form
