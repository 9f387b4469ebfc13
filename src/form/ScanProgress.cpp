#include "form/ScanProgress.h"

#include <QLabel>

#include "form/FormTree.h"
#include "form/TLN_DOKARScanX.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/DocTreeBuilder.h"

namespace dokarscan::form {

using support::FormatMsg;
using support::GetMsg;

void ScanProgress::pagesFiled(std::size_t count) {
    if (count == 0) return;
    filed_ += static_cast<int>(count);
    form_.state().busyText = FormatMsg(GetMsg("掃瞄中,已存檔%d頁"), {filed_});
    if (!showing_) {
        showing_ = true;
        form_.ShowBusy(true, true);
    } else {
        form_.ui().Panel22->setText(QString::fromStdString(form_.state().busyText));
    }
    FormTree& tree = form_.tree();
    if (workspace::DocTreeNode* node = tree.ws().tree.find(tree.ws().sel.FCaseNode)) {
        try {
            tree.ws().builder().UpdateCaseCaption(node);
            tree.ws().builder().UpdateCaseListCaption();
        } catch (const std::exception& e) {
            tree.log(std::string("case pages not counted: ") + e.what());
        }
    }
    tree.syncView();
}

void ScanProgress::end() {
    filed_ = 0;
    if (!showing_) return;
    showing_ = false;
    form_.ShowBusy(false, true);
}

}  // namespace dokarscan::form
