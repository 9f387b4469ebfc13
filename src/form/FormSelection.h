#pragma once

#include <string>
#include <utility>
#include <vector>

#include "workspace/tree/TreeUi.h"

namespace dokarscan::form {

// A view of the current selection: the strip, the viewers, the attachment
// list and the scan follow the selection through these calls instead of
// calling each other. Each call has a default that ignores it.
class SelectionObserver {
public:
    virtual ~SelectionObserver() = default;
    // The operator picked in the tree (a node or beside one).
    virtual void selectionPicked() {}
    // A node was picked: each view drops what it showed of the last one and
    // takes what `view` sets for it, before the pages are loaded.
    virtual void selectionShowing(const workspace::TreeClickView& view) { (void)view; }
    // The picked node is on screen; `caseNo` is its case ("" for none).
    virtual void selectionShown(const workspace::TreeClickView& view, const std::string& caseNo) {
        (void)view;
        (void)caseNo;
    }
    // The tree is rebuilt: what the views showed of its selection is dropped.
    virtual void selectionDropped() {}
    // The pages on screen are dropped (strip, viewers and their labels).
    virtual void pagesCleared() {}
    // The current page's file was written anew (turned, for example).
    virtual void currentPageRewritten() {}
};

// The form's current selection as the views share it: the page of the viewer
// clicked last, and the changes of the tree's selection. Observers are told
// in the order they were added, which is the order the screen fills in.
class FormSelection {
public:
    void addObserver(SelectionObserver& o);
    void removeObserver(SelectionObserver& o);

    // The file of the viewer clicked last (what a drop on the tree moves).
    const std::string& curPageFile() const { return FCurPageFile; }
    void setCurPageFile(std::string file) { FCurPageFile = std::move(file); }

    void pick();
    void showing(const workspace::TreeClickView& view);
    void show(const workspace::TreeClickView& view, const std::string& caseNo);
    void drop();
    void clearPages();
    void currentPageRewritten();

private:
    template <class F>
    void notify(F&& f);

    std::vector<SelectionObserver*> observers_;
    std::string FCurPageFile;
};

}  // namespace dokarscan::form
