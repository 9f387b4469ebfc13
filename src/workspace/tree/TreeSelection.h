#pragma once

#include <string>
#include <vector>

#include "workspace/tree/DocTree.h"

namespace dokarscan::workspace {

// What the selection handler of the tree decides the workspace works on: the
// selected case, document and form nodes and the case, folders and form read
// from them. Only TreeSelectionOwner holds one it may change; everything else
// reads it through a const reference.
struct TreeSelection {
    // The selected case is the control state's own (ControlState::curCaseNo),
    // which the log prefix reads too: one copy, never synced by hand. The
    // owner writes it; this view only reads it.
    explicit TreeSelection(const std::string& curCaseNo) : FCurCaseNo(curCaseNo) {}
    TreeSelection(const TreeSelection&) = delete;
    TreeSelection& operator=(const TreeSelection&) = delete;

    NodeId FCaseNode = 0;
    NodeId FDocNode = 0;
    NodeId FFormNode = 0;
    const std::string& FCurCaseNo;
    std::string FCurCaseDir;   // case root + case number + "/"
    std::string FCurDocDir;    // document folder
    std::string FCurDocNo;     // the folder without its "(n)" copy suffix
    std::string FCurFormID;    // the form code, empty for the unclassified folders
    std::string FCurFormCode;  // the form code as the node holds it

    // Lists the handler loads for the rest of the workspace.
    std::vector<std::string> FContextList;      // pages of the selected document
    std::vector<std::string> FDocNoList;        // document list of the selected case
    std::vector<std::string> FCustomDocNoList;  // "CustomDocNo.dat" of the selected case
    std::vector<std::string> FCaseList;         // "CaseList.dat"

    bool FTreeRightDown = false;
};

}  // namespace dokarscan::workspace
