/*
 * Keeps a list of observers without duplicates and fans each selection change out to them in the
 * order they were added.
 */
#include "form/FormSelection.h"

#include <algorithm>

namespace dokarscan::form {

// Adding an observer twice keeps one entry, so it is told once per change.
void FormSelection::addObserver(SelectionObserver& o) {
    if (std::find(observers_.begin(), observers_.end(), &o) == observers_.end()) observers_.push_back(&o);
}

void FormSelection::removeObserver(SelectionObserver& o) { std::erase(observers_, &o); }

template <class F>
void FormSelection::notify(F&& f) {
    // An observer may add or remove observers while it is told.
    const std::vector<SelectionObserver*> now = observers_;
    // The loop walks a copy and skips any observer removed meanwhile. An observer added during a
    // notification is told only from the next one.
    for (SelectionObserver* o : now)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) f(*o);
}

void FormSelection::pick() {
    notify([](SelectionObserver& o) { o.selectionPicked(); });
}

void FormSelection::show(const workspace::TreeClickView& view, const std::string& caseNo) {
    notify([&](SelectionObserver& o) { o.selectionShown(view, caseNo); });
}

void FormSelection::showing(const workspace::TreeClickView& view) {
    notify([&](SelectionObserver& o) { o.selectionShowing(view); });
}

void FormSelection::drop() {
    notify([](SelectionObserver& o) { o.selectionDropped(); });
}

void FormSelection::clearPages() {
    notify([](SelectionObserver& o) { o.pagesCleared(); });
}

void FormSelection::currentPageRewritten() {
    notify([](SelectionObserver& o) { o.currentPageRewritten(); });
}

}  // namespace dokarscan::form
