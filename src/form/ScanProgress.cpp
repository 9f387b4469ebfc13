/*
 * Reports newly filed pages to the tree workspace as a change to the current case, logs a failure
 * instead of passing it on, then syncs the tree view.
 */
#include "form/ScanProgress.h"

#include "form/DocTreePort.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::form {

void ScanProgress::pagesFiled(std::size_t count) {
    // When nothing was filed, the case and the view are left untouched.
    if (count == 0) return;
    workspace::TreeWorkspace& ws = tree_.ws();
    try {
        ws.caseChanged(ws.sel.FCaseNode, ws.sel.FCurCaseNo, workspace::CaseChange::PagesFiled);
    } catch (const std::exception& e) {
        tree_.log(std::string("case pages not counted: ") + e.what());
    }
    tree_.syncView();
}

}  // namespace dokarscan::form
