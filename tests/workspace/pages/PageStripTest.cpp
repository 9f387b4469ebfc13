// The strip's marking rules and the menus' tables, without widgets.
#include <gtest/gtest.h>

#include "workspace/pages/PageCommands.h"
#include "workspace/pages/PageMenuRules.h"
#include "workspace/pages/PageStrip.h"
#include "workspace/pages/PrintList.h"

namespace dokarscan::workspace::test {
namespace {

using Keys = PageStrip::Keys;
// By the cases below, the first field is shift and the second is ctrl; kPlain has neither.
constexpr Keys kPlain{}, kShift{true, false}, kCtrl{false, true};

struct Click {
    int row;
    Keys keys;
};
struct MarkCase {
    const char* name;
    std::vector<Click> clicks;
    // The expected marks, in the order they were made; current is the row expected to be current
    // afterwards.
    std::vector<int> marks;  // in marking order
    int current;
};

TEST(PageStripTest, ClicksMarkInMarkingOrder) {
    const MarkCase cases[] = {
        {"plain click leaves one mark", {{2, kPlain}, {4, kPlain}}, {4}, 4},
        {"shift after a click marks the range upwards", {{1, kPlain}, {4, kShift}}, {1, 2, 3, 4}, 4},
        {"shift marks the range downwards in ascending order", {{4, kPlain}, {1, kShift}}, {1, 2, 3, 4}, 1},
        {"shift without a current thumbnail marks only that one", {{3, kShift}}, {3}, 3},
        {"ctrl adds in the order clicked", {{4, kPlain}, {0, kCtrl}, {2, kCtrl}}, {4, 0, 2}, 2},
        {"ctrl on a marked one removes its mark and makes it current", {{1, kPlain}, {3, kCtrl}, {1, kCtrl}}, {3}, 1},
        {"shift replaces ctrl marks with the range", {{0, kPlain}, {4, kCtrl}, {2, kShift}}, {2, 3, 4}, 2},
        {"a click beyond the strip changes nothing", {{1, kPlain}, {7, kPlain}}, {1}, 1},
    };
    // Each case starts on a fresh strip of five pages, rows 0 to 4.
    for (const MarkCase& c : cases) {
        PageStrip s;
        s.setPages({"a", "b", "c", "d", "e"});
        for (const Click& k : c.clicks) s.click(k.row, k.keys);
        EXPECT_EQ(s.marks(), c.marks) << c.name;
        EXPECT_EQ(s.current(), c.current) << c.name;
    }
    PageStrip s;
    s.setPages({"a", "b", "c"});
    s.click(2, kPlain);
    // Ctrl-click makes row 0 current, so there is no previous row and the next one is 1.
    s.click(0, kCtrl);
    // Files come back in marking order, c then a, not in row order.
    EXPECT_EQ(s.markedFiles(), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(s.previous(), -1);
    EXPECT_EQ(s.next(), 1);
    s.clear();
    EXPECT_EQ(s.current(), -1) << "a cleared strip has no current thumbnail";
    EXPECT_EQ(s.next(), -1);
    EXPECT_EQ(s.previous(), -1);
    EXPECT_TRUE(s.markedFiles().empty());
}

TEST(PageStripTest, DropPositionsComeFromTheListNotFromTheNames) {
    // After a gap the number in a name is no longer its place.
    const std::vector<std::string> context = {"001_A.tif", "003_A.tif", "004_B.tif"};
    // The positions are 1-based and taken from the list: 004_B.tif is the third entry and
    // 001_A.tif the first, so the answer is 3 and 1.
    const auto pos = PageCommands::dropPositions(context, "/c/d/004_B.tif", "/c/d/001_A.tif");
    ASSERT_TRUE(pos);
    EXPECT_EQ(*pos, std::make_pair(3, 1));
    // A path missing from the list gives an empty result, not a position.
    EXPECT_FALSE(PageCommands::dropPositions(context, "/c/d/002_A.tif", "/c/d/001_A.tif")) << "not listed";
}

TEST(PageMenuRulesTest, ViewerMenuShowsTheZoomItemsOnlyOnAPage) {
    struct Row {
        const char* mode;
        bool page;
        bool zoomShown;
    } rows[] = {{"NSCAN", true, true}, {"NSCAN", false, false}, {"SAMPLESCAN", true, false}, {"ESCAN", true, true}};
    for (const Row& r : rows) {
        ViewerMenuInput in;
        in.mode = r.mode;
        in.viewerShowsPage = r.page;
        const TreeMenuState s = viewerMenuState(in);
        for (const char* item : {"PM501", "PM502", "PM503", "PM504"}) EXPECT_EQ(s.shows(item), r.zoomShown) << r.mode;
        for (const char* item : {"PM505", "PM506", "PM507", "PM508", "PM509", "PM510"})
            EXPECT_FALSE(s.shows(item)) << item << " is never offered";
    }
}

TEST(PageMenuRulesTest, ThumbnailMenuTable) {
    struct Row {
        const char* name;
        std::string doc, custDoc, modeName, imgDelete;
        bool oldCase;
        bool deskew, classifyOn, deleteOn;
    } rows[] = {
        {"plain document", "D1000001", "Y", "新件", "Y", false, false, true, true},
        {"S_Attach offers deskew", "S_Attach", "Y", "新件", "Y", false, true, true, true},
        {"Attach offers deskew", "Attach", "", "新件", "Y", false, true, true, true},
        {"no custom documents: no deskew", "S_Attach", "N", "新件", "Y", false, false, true, true},
        {"imgdelete N disables delete", "D1000001", "Y", "新件", "N", false, false, true, false},
        {"another imgdelete leaves delete on", "D1000001", "Y", "新件", "X", false, false, true, true},
        {"異動件 ignores imgdelete", "D1000001", "Y", "異動件", "N", false, false, true, true},
        {"old-case pages: no classify, no delete", "D1000001", "Y", "新件", "Y", true, false, false, false},
    };
    for (const Row& r : rows) {
        // The fourth field is the change-case name that modeName is compared with.
        ThumbMenuInput in{r.doc, r.custDoc, r.modeName, "異動件", r.imgDelete, r.oldCase};
        const TreeMenuState s = thumbMenuState(in);
        EXPECT_TRUE(s.shows("PM601") && s.shows("PM602") && s.shows("PM605")) << r.name;
        EXPECT_FALSE(s.shows("PM603") || s.shows("N1")) << r.name;
        EXPECT_EQ(s.shows("PM604"), r.deskew) << r.name;
        EXPECT_EQ(s.enabling("PM601"), r.classifyOn) << r.name;
        EXPECT_EQ(s.enabling("PM605"), r.deleteOn) << r.name;
    }
}

TEST(PrintListTest, JobsOfTwoPages) {
    using Jobs = std::vector<std::pair<int, int>>;
    // Pages go out two per job as 1-based ranges, and an odd last page goes alone: 5 pages give
    // {1,2}, {3,4} and {5,5}.
    EXPECT_EQ(PrintJobs(5), (Jobs{{1, 2}, {3, 4}, {5, 5}}));
    EXPECT_EQ(PrintJobs(4), (Jobs{{1, 2}, {3, 4}}));
    EXPECT_EQ(PrintJobs(1), (Jobs{{1, 1}}));
    // No pages give no jobs.
    EXPECT_TRUE(PrintJobs(0).empty());
}

}  // namespace
}  // namespace dokarscan::workspace::test
