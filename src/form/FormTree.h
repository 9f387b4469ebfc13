#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "form/DocTreePort.h"
#include "form/MenuItems.h"
#include "workspace/tree/TreeUi.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/DocTreeWidgetFiller.h"

class QAction;
class QMenu;
class QTreeWidget;

namespace dokarscan::form {

class CaseHelpPort;
class ImportFilesPort;
class PageMarksPort;
class ScanRunPort;
class TreePort;
class ViewerPort;

// The form's document tree: the tree rules of the workspace shown in
// `TreeView1`, its mouse, key and drop events, the context menu `PopupMenu1`
// and the thumbnail menu's classification items.
class FormTree : public QObject, public workspace::TreeUi, public DocTreePort {
public:
    // The tree, its menu and the menu's items.
    struct Widgets {
        QTreeWidget* TreeView1;
        QMenu* PopupMenu1;
        QAction *PM101, *PM102, *PM103, *PM104, *PM106, *PM107, *PM108, *PM109, *PM110, *PM111;
    };

    FormTree(TreePort& form, const Widgets& widgets);
    ~FormTree() override;
    // The widgets as the form handed them over.
    const Widgets& widgets() const { return w_; }

    // The helpers made after the tree that it asks: the strip's marks, the
    // viewers' layout, the check-help button and its menu's scan and import
    // items. Given once, right after they are made.
    struct Peers {
        PageMarksPort& pages;
        ViewerPort& viewers;
        CaseHelpPort& check;
        ScanRunPort& scan;
        ImportFilesPort& importer;
    };
    void connectPeers(const Peers& peers);

    // Sets the items of the context menu for the selection.
    void PopupMenu1Popup();
    // The keys go to the tree.
    void focusView();

    // DocTreePort (log is TreeUi's as well)
    workspace::TreeWorkspace& ws() override { return ws_; }
    void syncView() override;
    void addCaseNode(const std::string& caseNo) override;
    void RefreshCaseList() override;
    void TreeView1Click() override;
    void selectFirstCase() override;
    void selectRoot() override;
    void afterAddScan(const std::string& caseNo, const std::string& firstDocDir) override;
    void PM601Click() override;
    void PM602Click() override;

    // TreeUi
    void resetForRefresh() override;
    void clearViewers() override;
    void setCaseHelpVisible(bool visible) override;
    void applyClick(const workspace::TreeClickView& view) override;
    void showBusy(bool on, const std::string& text) override;
    void processEvents() override;
    void singleViewerFitWidth() override;
    void restoreViewerLayout() override;
    void treeChanged() override;
    std::string currentPageFile() const override;
    std::vector<std::string> markedPageFiles() const override;
    workspace::DocChoice chooseDoc(const std::vector<std::string>& rows, bool offerCustomDoc) override;
    bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    void log(const support::LogText& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QTreeWidget* view() const;
    workspace::NodeId nodeAt(const QPoint& viewportPos) const;
    // Runs one operation of the tree, reports an
    // unexpected failure and shows the tree afterwards.
    template <class F>
    void run(F&& op);
    void connectMenus();
    // Throws when asked before connectPeers.
    const Peers& peers() const;

    TreePort& form_;
    const Widgets w_;
    workspace::TreeWorkspace ws_;
    workspace::DocTreeWidgetFiller filler_;
    MenuItems menuItems_;
    bool syncQueued_ = false;
    std::optional<Peers> peers_;
};

}  // namespace dokarscan::form
