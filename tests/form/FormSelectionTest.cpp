/*
 * Checks how FormSelection fans its notifications out to observers. Every notification reaches
 * each registered observer once, in the order the observers were added, and adding an observer a
 * second time changes nothing. An observer that has been removed hears nothing more, even when
 * another observer removes and deletes it in the middle of a broadcast. Each Recorder appends
 * "name:event" to one shared log, so a single vector shows the order of calls across all
 * observers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "form/FormSelection.h"

namespace dokarscan::form::test {
namespace {

// Records what it was told, under its name.
struct Recorder : SelectionObserver {
    // The log is held by reference, so the vector must outlive every Recorder; each test declares
    // it before its recorders.
    Recorder(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    void selectionPicked() override { log.push_back(name + ":picked"); }
    void selectionShowing(const workspace::TreeClickView&) override { log.push_back(name + ":showing"); }
    void selectionDropped() override { log.push_back(name + ":dropped"); }
    void selectionShown(const workspace::TreeClickView&, const std::string& caseNo) override {
        log.push_back(name + ":shown " + caseNo);
        // onShown lets a test act in the middle of a show() broadcast; it is empty unless a test
        // sets it.
        if (onShown) onShown();
    }
    void pagesCleared() override { log.push_back(name + ":cleared"); }
    void currentPageRewritten() override { log.push_back(name + ":rewritten"); }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onShown;
};

using Lines = std::vector<std::string>;

TEST(FormSelectionTest, ObserversAreToldInTheOrderAddedAndOnce) {
    Lines log;
    Recorder strip("strip", log), attachments("attachments", log), scan("scan", log);
    FormSelection sel;
    sel.addObserver(strip);
    sel.addObserver(attachments);
    sel.addObserver(strip);  // a second add changes nothing
    sel.addObserver(scan);
    sel.pick();
    sel.showing({});
    sel.show({}, "C1");
    // Removing attachments here is why the expected log has no attachments entry after the shown
    // lines.
    sel.removeObserver(attachments);
    sel.clearPages();
    sel.currentPageRewritten();
    sel.drop();
    EXPECT_EQ(log, (Lines{"strip:picked", "attachments:picked", "scan:picked", "strip:showing", "attachments:showing",
                          "scan:showing", "strip:shown C1", "attachments:shown C1", "scan:shown C1", "strip:cleared",
                          "scan:cleared", "strip:rewritten", "scan:rewritten", "strip:dropped", "scan:dropped"}));

    // The current page file is a plain stored value, checked apart from any observer traffic.
    sel.setCurPageFile("/cases/C1/D1/001.tif");
    EXPECT_EQ(sel.curPageFile(), "/cases/C1/D1/001.tif");
}

TEST(FormSelectionTest, AnObserverRemovedWhileOthersAreToldIsNotToldAnyMore) {
    Lines log;
    FormSelection sel;
    Recorder first("first", log);
    // Made on the heap so first's callback can delete it during the broadcast; the callback nulls
    // the pointer, so on the second show it returns early instead of removing a deleted object.
    auto* second = new Recorder("second", log);
    first.onShown = [&] {
        // The first view drops the second (as a closing view would) and deletes it.
        if (!second) return;
        sel.removeObserver(*second);
        delete second;
        second = nullptr;
    };
    sel.addObserver(first);
    sel.addObserver(*second);
    // For C2, first is told first and removes and deletes second before second's turn, so second
    // logs nothing; for C3 only first remains.
    sel.show({}, "C2");
    sel.show({}, "C3");
    EXPECT_EQ(log, (Lines{"first:shown C2", "first:shown C3"}));
}

}  // namespace
}  // namespace dokarscan::form::test
