#include "form/ScanProgress.h"

#include "form/FormBasics.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::form {

void ScanProgress::pagesFiled(std::size_t count) {
    if (count == 0) return;
    workspace::TreeWorkspace& ws = form_.treeWorkspace();
    try {
        ws.caseChanged(ws.sel.FCaseNode, ws.sel.FCurCaseNo, workspace::CaseChange::PagesFiled);
    } catch (const std::exception& e) {
        form_.logLine(std::string("case pages not counted: ") + e.what());
    }
    form_.syncTree();
}

}  // namespace dokarscan::form
