/*
 * Binds the workspace's document-tree model to the form's QTreeWidget. Model changes reach the
 * widget through the filler's sync, and the widget's clicks, keys, right clicks and page drops go
 * back into the workspace handlers. Most operations go through run, which reports a thrown
 * std::exception and then syncs the view, so the widget shows the model as far as the operation
 * got. Change notices from the model are folded into one sync on the next event-loop turn. The
 * scan, import, viewer, page-mark and check-help helpers are reached through peers, which throws
 * std::logic_error until connectPeers has been called.
 */
#include "form/FormTree.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <stdexcept>

#include "control/properties/ControlState.h"
#include "form/CaseHelpPort.h"
#include "form/FormSelection.h"
#include "form/ImportFilesPort.h"
#include "form/MenuItems.h"
#include "form/PageMarksPort.h"
#include "form/ScanRunPort.h"
#include "form/TreePort.h"
#include "form/ViewerPort.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/QtPromptService.h"
#include "support/MessageLookup.h"
#include "support/TLogFile.h"
#include "workspace/pages/PageClassification.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeMenu.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/widgets/PageDragFormat.h"
#include "workspace/widgets/TDocListForm.h"

namespace dokarscan::form {

using workspace::DocTreeWidgetFiller;
using workspace::NodeId;

namespace {

// A drag that a page viewer or a thumbnail started.
bool fromPageViewer(const QDropEvent* e) {
    // Walks the drag source and its parents, so a drag begun by a child widget inside a viewer
    // counts too. A drag from another application has no source and is judged only by its data
    // format.
    for (QObject* o = e->source(); o; o = o->parent())
        if (o->property("componentKind").toString() == "ImageScrollBox") return true;
    return e->mimeData() && e->mimeData()->hasFormat(workspace::kPageViewerDragFormat);
}

}  // namespace

FormTree::FormTree(TreePort& form, const Widgets& widgets)
    : form_(form),
      w_(widgets),
      ws_(form.state(), form.prompts(), *this),
      menuItems_({w_.PM101, w_.PM102, w_.PM103, w_.PM104, w_.PM106, w_.PM107, w_.PM108, w_.PM109, w_.PM110, w_.PM111},
                 workspace::kTreeMenuItems) {
    QTreeWidget* tree = view();
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
    // The tree takes drops but never starts a drag of its own. The right button is handled in
    // eventFilter, not through context-menu events.
    tree->setDragDropMode(QAbstractItemView::DropOnly);
    tree->setContextMenuPolicy(Qt::PreventContextMenu);
    tree->setExpandsOnDoubleClick(false);
    // No expand buttons: a node opens when it is selected.
    tree->setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    QFont font(QStringLiteral("新細明體"));
    font.setPixelSize(16);
    tree->setFont(font);
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Changes of the current item made while the filler syncs come from the filler itself, so
        // they are not passed back to the model as selections.
        if (!filler_.syncing()) ws_.tree.select(DocTreeWidgetFiller::nodeIdOf(item));
    });
    // A click selects the item and runs the click handler even when the item was already current,
    // a case currentItemChanged does not report.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        ws_.tree.select(DocTreeWidgetFiller::nodeIdOf(item));
        TreeView1Click();
    });
    connectMenus();
}

FormTree::~FormTree() = default;

// A later call replaces the peers given before.
void FormTree::connectPeers(const Peers& peers) { peers_.emplace(peers); }

const FormTree::Peers& FormTree::peers() const {
    if (!peers_) throw std::logic_error("the tree asked a helper before it was connected to it");
    return *peers_;
}

QTreeWidget* FormTree::view() const { return w_.TreeView1; }

void FormTree::focusView() { view()->setFocus(Qt::OtherFocusReason); }

NodeId FormTree::nodeAt(const QPoint& pos) const { return DocTreeWidgetFiller::nodeIdOf(view()->itemAt(pos)); }

template <class F>
void FormTree::run(F&& op) {
    try {
        op();
    } catch (const std::exception& e) {
        ws_.reportError(support::GetMsg("作業已中止"), e);
    }
    // The view is synced whether the operation finished or threw, so it shows the model as far as
    // the operation changed it.
    syncView();
}

void FormTree::connectMenus() {
    // The workspace's items run inside run. The scan and import items go straight to their
    // helpers, so their failures are not caught here and no sync follows. PM106, PM107, PM109 and
    // PM110 get no handler here.
    connect(w_.PM101, &QAction::triggered, this, [this] { run([this] { ws_.menu().PM101Click(); }); });
    connect(w_.PM102, &QAction::triggered, this, [this] { run([this] { ws_.menu().PM102Click(); }); });
    connect(w_.PM103, &QAction::triggered, this, [this] { peers().scan.PM103Click(); });
    connect(w_.PM104, &QAction::triggered, this, [this] { peers().importer.PM104Click(); });
    connect(w_.PM108, &QAction::triggered, this, [this] { run([this] { ws_.menu().PM108Click(); }); });
    connect(w_.PM111, &QAction::triggered, this, [this] { run([this] { ws_.menu().PM111Click(); }); });
}

void FormTree::PM601Click() {
    run([this] { workspace::PageClassification(ws_.ports()).PM601Click(); });
}

void FormTree::PM602Click() {
    run([this] { workspace::PageClassification(ws_.ports()).PM602Click(); });
}

void FormTree::syncView() {
    // Clearing the flag first makes a sync already queued by treeChanged do nothing when its timer
    // fires.
    syncQueued_ = false;
    filler_.sync(view(), ws_.tree);
}

void FormTree::treeChanged() {
    // The view follows once the running handler is done.
    if (syncQueued_) return;
    // Several notices in one handler give one sync. For example, three notices queue one zero-time
    // timer, and if run syncs before the timer fires, the flag is already false and the timer
    // skips its sync.
    syncQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (syncQueued_) syncView();
    });
}

void FormTree::addCaseNode(const std::string& caseNo) {
    // The view is synced only when the workspace reports that the node was added.
    if (ws_.selectionOwner().addCaseNode(caseNo)) syncView();
}

void FormTree::RefreshCaseList() {
    run([this] { ws_.builder().RefreshCaseList(); });
}

void FormTree::TreeView1Click() {
    run([this] { ws_.handlers().TreeView1Click(); });
}

void FormTree::selectFirstCase() {
    const workspace::DocTreeNode* root = ws_.tree.root();
    // An empty tree, or a root without cases, leaves the selection as it is.
    if (!root || root->children.empty()) return;
    ws_.tree.select(root->children.front().get());
    TreeView1Click();
}

void FormTree::selectRoot() {
    workspace::DocTreeNode* root = ws_.tree.root();
    if (!root) return;
    ws_.tree.select(root);
    // The root is opened here because the view shows no expand buttons.
    root->expanded = true;
    TreeView1Click();
}

void FormTree::afterAddScan(const std::string& caseNo, const std::string& firstDocDir) {
    // The by-reference capture is used only while run is on the stack. The steps build the case's
    // documents, refresh the captions, drop the case's old check results, then select the first
    // scanned document, so the click handler at the end shows it.
    run([&] {
        workspace::DocTreeNode* caseNode = ws_.tree.find(ws_.sel.FCaseNode);
        ws_.builder().BuildDocTree(caseNode, caseNo);
        ws_.builder().UpdateCaseListCaption();
        ws_.builder().UpdateCaseCaption(caseNode);
        ws_.ClearCaseCheckResults(caseNo, ws_.sel.FCaseNode);
        ws_.builder().SelectDocNode(caseNode, firstDocDir);
        ws_.handlers().TreeView1Click();
    });
}

void FormTree::PopupMenu1Popup() {
    workspace::TreeMenuState state;
    try {
        // If preparing the menu throws, the items get a default-constructed state.
        state = ws_.menu().PopupMenu1Popup();
    } catch (const std::exception& e) {
        ws_.log(std::string("menu not prepared: ") + e.what());
    }
    menuItems_.apply(state);
}

bool FormTree::eventFilter(QObject* watched, QEvent* e) {
    QTreeWidget* tree = view();
    if (watched == tree) {
        // Returning false lets the tree still handle the key. Entering the tree gives it the
        // focus, so keys reach it without a click.
        if (e->type() == QEvent::KeyRelease) run([this] { ws_.handlers().TreeView1KeyUp(); });
        if (e->type() == QEvent::Enter) tree->setFocus();
        return false;
    }
    if (watched != tree->viewport()) return false;
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::RightButton) return false;
            // The right press is consumed, so the widget does not change its own selection. The
            // handler gets the node under the mouse, or whatever nodeIdOf returns for no item.
            ws_.handlers().TreeView1RightDown(nodeAt(m->position().toPoint()));
            syncView();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::RightButton) return false;
            bool open = false;
            // The menu is opened only when the handler says so, with its items set for the
            // selection first. popup does not wait for a choice.
            run([&] { open = ws_.handlers().TreeView1RightUp(nodeAt(m->position().toPoint())); });
            if (open) {
                PopupMenu1Popup();
                w_.PopupMenu1->popup(QCursor::pos());
            }
            form_.pumpEvents();
            // The right-down mark is cleared after pending events run, whether or not the menu
            // opened.
            ws_.selectionOwner().setRightDown(false);
            return true;
        }
        case QEvent::DragEnter: {
            // A page's drag is taken in wherever it enters the tree: an entry
            // refused here would get no move over a form node afterwards. The
            // move that follows decides on the node under the mouse.
            auto* d = static_cast<QDragEnterEvent*>(e);
            if (fromPageViewer(d))
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            bool ok = false;
            try {
                // A handler that throws counts as a refused move.
                ok = ws_.handlers().TreeView1DragOver(fromPageViewer(d), nodeAt(d->position().toPoint()));
            } catch (const std::exception&) {
            }
            if (ok)
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            const NodeId node = nodeAt(d->position().toPoint());
            bool ok = false;
            try {
                // The drop asks the same question again, for the node under the drop position.
                ok = ws_.handlers().TreeView1DragOver(fromPageViewer(d), node);
            } catch (const std::exception&) {
            }
            if (!ok) {
                d->ignore();
                return true;
            }
            d->acceptProposedAction();
            // Only an accepted drop runs the drop handler, inside run so the tree syncs
            // afterwards.
            run([&] { ws_.handlers().TreeView1DragDrop(node); });
            return true;
        }
        default:
            return false;
    }
}

// --- TreeUi ---

void FormTree::resetForRefresh() {
    clearViewers();
    form_.selection().drop();
}

void FormTree::clearViewers() { form_.selection().clearPages(); }

std::string FormTree::currentPageFile() const { return form_.selection().curPageFile(); }

std::vector<std::string> FormTree::markedPageFiles() const { return peers().pages.markedPageFiles(); }

void FormTree::setCaseHelpVisible(bool visible) { peers().check.setCaseHelpVisible(visible); }

// The views around the tree reset and set their own widgets as the selection tells them.
void FormTree::applyClick(const workspace::TreeClickView& v) {
    // The selection is told of every click, even with no node selected; the rest runs only for a
    // node.
    form_.selection().pick();
    if (!v.hasNode) return;
    form_.showStatusText(v.statusText);
    form_.selection().showing(v);
    if (v.clearViewers) clearViewers();
    form_.selection().show(v, ws_.sel.FCurCaseNo);
}

void FormTree::showBusy(bool on, const std::string& text) {
    // The text is stored only when switching on; switching off keeps the last text.
    if (on) form_.state().busyText = text;
    form_.ShowBusy(on, true);
}

void FormTree::processEvents() { form_.pumpEvents(); }

void FormTree::singleViewerFitWidth() { peers().viewers.SingleViewerFitWidth(); }

void FormTree::restoreViewerLayout() { peers().viewers.RestoreLayout(); }

workspace::DocChoice FormTree::chooseDoc(const std::vector<std::string>& rows, bool offerCustomDoc) {
    workspace::TDocListForm dialog(form_.prompts(), &form_.formWidget());
    form_.ApplyLanguage(&dialog);
    dialog.setCheckBoxVisible(offerCustomDoc);
    dialog.setRows(rows);
    // The dialog's choice is returned however the dialog was closed.
    dialog.exec();
    return dialog.choice();
}

bool FormTree::inputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    QString text = QString::fromStdString(value);
    if (!platform::ui::InputQuery(&form_.formWidget(), QString::fromStdString(caption), QString::fromStdString(prompt),
                                  text))
        return false;
    // On cancel, value is left as it was.
    value = text.toStdString();
    return true;
}

void FormTree::log(const support::LogText& text) {
    support::TLogFile file;
    // A new log object is pointed at the state's log file on each call, so a changed path applies
    // from the next line.
    file.SetLogFile(form_.state().logFile.string());
    try {
        file.WriteLog(text.withPrefix(form_.GetLogPrefix()));
    } catch (const std::exception&) {
        // A log line that cannot be written does not stop the operator's work.
    }
}

}  // namespace dokarscan::form
