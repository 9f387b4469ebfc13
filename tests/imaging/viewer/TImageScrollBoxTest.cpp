/*
 * Exercises TImageScrollBox as a live Qt widget: each test loads a generated page through the
 * fixture and reads back zoom, scroll positions, bar visibility or grabbed pixels. Mouse tools are
 * chosen by number with SetMouseMode, and input arrives either through QTest or as hand-built
 * events sent to the viewport. The fixture keeps one 600 x 400 frameless viewer per test, with
 * page files in a temporary directory. The huge-page test checks that a page over ViewerDocument's
 * pixel bound is held reduced, yet still draws the exact page at 100 % and in the magnifier.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <fstream>

#include "imaging/TTiffGraphic.h"
#include "imaging/viewer/TAmplifierMouseHandler.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "imaging/viewer/TRotationMouseHandler.h"
#include "imaging/viewer/ZoomToRect.h"
#include "testsupport/SparseG4Page.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
using namespace imaging;

// Creates the single QApplication only once per process and never deletes it, so every later test
// reuses it. The argument count and vector are static because QApplication requires them to stay
// valid for its whole lifetime.
void ensureApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "viewer_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

class ViewerTest : public ::testing::Test {
protected:
    // With no frame the viewport gets the full 600 x 400, which the zoom and bar expectations
    // below rely on. kNoTool keeps mouse input inert until a test picks a tool.
    void SetUp() override {
        ensureApplication();
        viewer = std::make_unique<TImageScrollBox>();
        viewer->setFrameShape(QFrame::NoFrame);
        viewer->resize(600, 400);
        viewer->show();
        viewer->SetMouseMode(TImageScrollBox::kNoTool);
    }
    // A 1-bit page of w x h with a black top row, saved and shown.
    void show(int w, int h, int page = 1) {
        TTiffGraphic p;
        p.NewImage(w, h, PixelFormat::Bw1, {}, 200, 200);
        // Filling every byte, row padding included, with 0xFF starts the page white before its top
        // row is blackened.
        std::fill(p.data(), p.data() + p.stride() * static_cast<std::size_t>(h), 0xFF);
        for (int x = 0; x < w; ++x) p.setBlack(x, 0, true);
        // Putting the page number in the name lets a second show in one test write a separate
        // file.
        file = tmp / ("page" + std::to_string(page) + ".tif");
        p.SaveToFile(file);
        viewer->LoadPageFile(file, 1);
    }
    QWidget* vp() { return viewer->viewport(); }

    TempDir tmp;
    fs::path file;
    std::unique_ptr<TImageScrollBox> viewer;
};

TEST_F(ViewerTest, ZoomModesFollowTheViewerSize) {
    struct Case {
        TZoomMode mode;
        QSize size;
        float zoom;
        bool horzBar, vertBar;
    };
    // The bar width comes from the current style, so the fit-width case matches whatever platform
    // runs the test.
    const int bar = viewer->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    show(1000, 2000);
    // For the 1000 x 2000 page: at 600 x 400 the full page is min(0.6, 0.2), which is 20 %. At 800
    // x 1000 it is min(0.8, 0.5), which is 50 %. Fit width loses the vertical bar's width because
    // the page is taller than the view. At 3000 x 3000 fit-to-page stays at 100 % and does not
    // enlarge.
    const Case cases[] = {
        {TZoomMode::zmFullPage, {600, 400}, 20, false, false},
        {TZoomMode::zmFitHeight, {600, 400}, 20, false, false},
        {TZoomMode::zmFullPage, {800, 1000}, 50, false, false},
        {TZoomMode::zmFitWidth, {600, 400}, 100.0f * (600 - bar) / 1000, false, true},
        {TZoomMode::zmFitToPage, {3000, 3000}, 100, false, false},
        {TZoomMode::zmOriginalSize, {600, 400}, 100, true, true},
    };
    for (const Case& c : cases) {
        viewer->SetZoomMode(c.mode);
        viewer->resize(c.size);
        viewer->UpdateView(false);
        EXPECT_FLOAT_EQ(viewer->ZoomPercent(), c.zoom) << int(c.mode) << " at " << c.size.width();
        EXPECT_EQ(viewer->HorzBarVisible(), c.horzBar) << int(c.mode);
        EXPECT_EQ(viewer->VertBarVisible(), c.vertBar) << int(c.mode);
    }
    // 5000 % is held to the 1000 % maximum, and an explicit percent switches the mode to
    // zmPercent.
    viewer->SetZoomPercent(5000);
    EXPECT_FLOAT_EQ(viewer->ZoomPercent(), 1000);
    EXPECT_EQ(viewer->ZoomMode(), TZoomMode::zmPercent);
}

// A page far over the view's bound is held reduced at every zoom, with the
// part in view read at full detail when the zoom asks for it; what is drawn
// at 100 % is the page itself.
TEST_F(ViewerTest, AHugePageIsHeldBoundedAndDrawnAsThePageAt100Percent) {
    // 20000 x 20000 is 400 million pixels, far over kViewPagePixels. The 400-high viewer gives a
    // fit zoom of 400 / 20000, which is 2 %.
    constexpr int kSide = 20000, kLineX = 12345, kLineY = 15000;
    file = SparseG4Page(tmp / "huge.tif", kSide, kSide, kLineX, kLineY);
    viewer->SetZoomMode(TZoomMode::zmFullPage);
    viewer->LoadPageFile(file, 1);
    const ViewerDocument& doc = viewer->Document();
    ASSERT_TRUE(doc.Reduced());
    EXPECT_LE(doc.HeldPixels(), ViewerDocument::kViewPagePixels);
    // The layout is the page's own, as for a page held whole.
    EXPECT_FLOAT_EQ(viewer->ZoomPercent(), 100.0f * 400 / kSide);
    EXPECT_EQ(viewer->Geometry().renderedWidth, 400);
    const QImage fit = vp()->grab().toImage();
    ASSERT_FALSE(fit.isNull());
    EXPECT_LE(doc.HeldPixels(), ViewerDocument::kViewPagePixels) << "the fit view needs no part";
    // The page's one-pixel row shows across the whole width at fit, however
    // much the held picture is shrunk: no line falls between samples.
    const int fitRow = kLineY * 400 / kSide;
    int lost = 0;
    for (int x = 0; x < 400; ++x)
        if (qGray(fit.pixel(x, fitRow)) == 255) ++lost;
    EXPECT_EQ(lost, 0);

    viewer->SetZoomPercent(100);
    // Scrolling to these positions puts the crossing of the row and column at viewport point (100,
    // 150).
    const int scrollX = kLineX - 100, scrollY = kLineY - 150;
    viewer->SetScrollPositions(scrollX, scrollY);
    const QImage shot = vp()->grab().toImage();
    EXPECT_TRUE(doc.Reduced());
    // Showing 100 % reads a full-detail part beside the reduced copy, so up to twice the bound may
    // be held.
    EXPECT_LE(doc.HeldPixels(), 2 * ViewerDocument::kViewPagePixels);
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int px = scrollX + x, py = scrollY + y;
            // This models the sparse page: the full-width row at kLineY, and the column at kLineX
            // within 1000 rows of it.
            const bool black = py == kLineY || (px == kLineX && std::abs(py - kLineY) < 1000);
            if ((qGray(shot.pixel(x, y)) < 128) != black) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(qGray(shot.pixel(100, 150)), 0);

    // The magnifier shows the page at its own resolution from the part held.
    viewer->SetMouseMode(6);
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(100, 150));
    TAmplifierWindow* window = nullptr;
    // The magnifier window is a separate top-level widget, so it is found among the visible
    // top-levels.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = dynamic_cast<TAmplifierWindow*>(w); a && a->isVisible()) window = a;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PagePoint(), QPoint(kLineX, kLineY));
    const QImage magnified = window->grab().toImage();
    const int cx = window->width() / 2, cy = window->width() / 2;
    // The pixels 40 out along the column and the row are black, while their neighbours one pixel
    // aside are white. This shows each line one window pixel wide.
    EXPECT_EQ(qGray(magnified.pixel(cx, cy + 40)), 0) << "the column";
    EXPECT_EQ(qGray(magnified.pixel(cx + 40, cy)), 0) << "the row";
    EXPECT_EQ(qGray(magnified.pixel(cx + 1, cy + 40)), 255);
    EXPECT_EQ(qGray(magnified.pixel(cx + 40, cy + 1)), 255);
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(100, 150));

    // A normal page is held whole, as before.
    show(2000, 2000);
    EXPECT_FALSE(doc.Reduced());
    EXPECT_EQ(doc.HeldPixels(), 2000LL * 2000);
}

// 8 pixels wide at fit width would far exceed 1000 %, so the zoom is held there. The rendered
// height is 600000, and 300000 scrolls to its middle.
TEST_F(ViewerTest, ThinTallPageAtFitWidthDrawsOnlyTheView) {
    show(8, 60000);
    viewer->SetZoomMode(TZoomMode::zmFitWidth);
    EXPECT_FLOAT_EQ(viewer->ZoomPercent(), 1000);
    viewer->SetScrollPositions(0, 300000);
    const QImage shot = viewer->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The bound is the viewport's area at 4 bytes per pixel.
    const auto viewBytes = static_cast<std::size_t>(vp()->width()) * static_cast<std::size_t>(vp()->height()) * 4;
    EXPECT_GT(viewer->ViewBufferBytes(), 0u);
    EXPECT_LE(viewer->ViewBufferBytes(), viewBytes);
}

TEST_F(ViewerTest, DragScrollsOnlyAPageLargerThanTheView) {
    // 400 x 300 fits inside 600 x 400 at 100 %, so a drag has nothing to scroll.
    show(400, 300);  // fits at 100 %
    viewer->SetZoomMode(TZoomMode::zmOriginalSize);
    viewer->SetMouseMode(0);
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(vp(), QPoint(50, 50));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(viewer->VertPosition(), 0);
    EXPECT_FALSE(viewer->MouseHandler()->ButtonDown());

    show(2000, 2000, 2);
    // Dragging from (200, 200) to (150, 170) moves the view by (50, 30), so 100 becomes 150 and
    // 130. This happens with the middle and left buttons but not the right.
    for (auto [button, scrolls] :
         {std::pair{Qt::RightButton, false}, std::pair{Qt::MiddleButton, true}, std::pair{Qt::LeftButton, true}}) {
        viewer->SetScrollPositions(100, 100);
        QTest::mousePress(vp(), button, {}, QPoint(200, 200));
        // The move is sent by hand so the event carries the held button in its buttons state.
        QMouseEvent move(QEvent::MouseMove, QPointF(150, 170), vp()->mapToGlobal(QPointF(150, 170)), Qt::NoButton,
                         button, {});
        QApplication::sendEvent(vp(), &move);
        QTest::mouseRelease(vp(), button, {}, QPoint(150, 170));
        EXPECT_EQ(viewer->HorzPosition(), scrolls ? 150 : 100) << button;
        EXPECT_EQ(viewer->VertPosition(), scrolls ? 130 : 100) << button;
    }
}

TEST_F(ViewerTest, RotationToolsTurnOnLeftClicksOnly) {
    show(64, 32);
    int ups = 0;
    int widthSeenByOwner = 0;
    viewer->OnImageMouseUp = [&](TImageScrollBox& v, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        ++ups;
        widthSeenByOwner = v.Graphic().width();
    };
    // Mode 8 is the rotation tool. The right click still reaches OnImageMouseUp, so 1 right click
    // plus 3 left clicks make 4 ups. After the odd number of turns, the 64 x 32 page is 32 wide.
    viewer->SetMouseMode(8);
    ASSERT_NE(dynamic_cast<TRotationMouseHandler*>(viewer->MouseHandler()), nullptr);
    QTest::mouseClick(vp(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(viewer->Graphic().width(), 64) << "a right click does not turn";
    for (int i = 0; i < 3; ++i) QTest::mouseClick(vp(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ups, 4);
    EXPECT_EQ(widthSeenByOwner, 32) << "the owner's mouse-up sees the turned page";
    // Three quarter turns right: the top bar is now on the left edge.
    EXPECT_TRUE(viewer->Graphic().isBlack(0, 20));
    // A press released outside the picture still turns.
    viewer->SetMouseMode(9);
    // The release at (590, 390) lies outside the 32 x 64 picture. The check then expects the bar
    // on the right edge.
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(590, 390));
    EXPECT_TRUE(viewer->Graphic().isBlack(viewer->Graphic().width() - 1, 20));
}

TEST_F(ViewerTest, MagnifierShowsThePageAtItsOwnResolutionWhileHeld) {
    // At 50 % a viewport point maps to twice its coordinates on the page, so (100, 60) becomes
    // (200, 120) and (150, 80) becomes (300, 160). A right click opens no window, a move outside
    // the picture is ignored, and the release closes the window.
    show(2000, 2000);
    viewer->SetZoomPercent(50);
    viewer->SetMouseMode(6);
    auto* h = dynamic_cast<TAmplifierMouseHandler*>(viewer->MouseHandler());
    ASSERT_NE(h, nullptr);
    QTest::mouseClick(vp(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(h->Window(), nullptr);
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(100, 60));
    ASSERT_NE(h->Window(), nullptr);
    EXPECT_TRUE(h->Window()->isVisible());
    EXPECT_EQ(h->Window()->PagePoint(), QPoint(200, 120));
    // Only inside the rendered picture (1000 x 1000 here) does it follow.
    QMouseEvent inside(QEvent::MouseMove, QPointF(150, 80), vp()->mapToGlobal(QPointF(150, 80)), Qt::NoButton,
                       Qt::LeftButton, {});
    QApplication::sendEvent(vp(), &inside);
    EXPECT_EQ(h->Window()->PagePoint(), QPoint(300, 160));
    QMouseEvent outside(QEvent::MouseMove, QPointF(-5, 80), vp()->mapToGlobal(QPointF(-5, 80)), Qt::NoButton,
                        Qt::LeftButton, {});
    QApplication::sendEvent(vp(), &outside);
    EXPECT_EQ(h->Window()->PagePoint(), QPoint(300, 160));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(h->Window(), nullptr);
}

TEST_F(ViewerTest, ZoomRectangleZoomsAtMostTo200Percent) {
    show(2000, 2000);
    viewer->SetZoomPercent(20);
    // Mode 5 draws a zoom rectangle. After the zoom to 80 %, the rectangle's corner (100, 100) is
    // page point (500, 500) at 20 % and lands at scroll 400. A later 10-pixel drag would ask far
    // more than 200 %, so it is held at 200 %.
    viewer->SetMouseMode(5);
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(250, 200), vp()->mapToGlobal(QPointF(250, 200)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(vp(), &move);
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(250, 200));
    // min(600 / 150, 400 / 100) x 20 = 80.
    EXPECT_FLOAT_EQ(viewer->ZoomPercent(), 80);
    EXPECT_TRUE(viewer->AntiAliased());
    EXPECT_EQ(viewer->HorzPosition(), 400);
    EXPECT_EQ(viewer->VertPosition(), 400);
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FLOAT_EQ(viewer->ZoomPercent(), 200);
    EXPECT_FALSE(viewer->AntiAliased());
}

TEST_F(ViewerTest, ZoomToFieldScrollsAfterTheRenderAndFramesIt) {
    show(1700, 2200);
    viewer->SetZoomMode(TZoomMode::zmFullPage);
    // 2 x 1 cm at 200 dpi in a 600 x 400 viewer is shown at 100 %.
    ZoomToRect(*viewer, "5,10,7,11", {100, 50});
    EXPECT_FLOAT_EQ(viewer->ZoomPercent(), 100);
    EXPECT_FALSE(viewer->AntiAliased());
    const int left = 100 + 394, top = 50 + 787;  // 5 and 10 cm at 200 dpi, rounded
    // The frame's corner sits 60 and 40 view pixels in from the viewport's corner.
    EXPECT_EQ(viewer->HorzPosition(), left - 60);
    EXPECT_EQ(viewer->VertPosition(), top - 40);
    ASSERT_TRUE(viewer->FieldFrame().has_value());
    EXPECT_EQ(viewer->FieldFrame()->topLeft(), QPoint(left, top));
    EXPECT_EQ(viewer->FieldFrame()->width(), 157);
    // A viewer without a page stays as it is.
    TImageScrollBox empty;
    ZoomToRect(empty, "1,1,2,2", {0, 0});
    EXPECT_FALSE(empty.FieldFrame().has_value());
}

TEST_F(ViewerTest, ErrorsOfEventsAreReportedAndTheViewerGoesOn) {
    show(64, 32);
    std::vector<std::string> errors;
    // An exception thrown from OnImageMouseUp reaches OnError with its message. OnClick still runs
    // afterwards.
    viewer->OnError = [&](const std::string& e) { errors.push_back(e); };
    viewer->OnImageMouseUp = [](TImageScrollBox&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        throw std::runtime_error("write-back failed");
    };
    int clicks = 0;
    viewer->OnClick = [&](TImageScrollBox&) { ++clicks; };
    QTest::mouseClick(vp(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "write-back failed");
    EXPECT_EQ(clicks, 1);
    // A page that cannot be read: empty viewer, no file name.
    { std::ofstream(tmp / "bad.tif") << "garbage"; }
    // A file that cannot be decoded throws and leaves the viewer with no page and no file name.
    EXPECT_ANY_THROW(viewer->LoadPageFile(tmp / "bad.tif", 1));
    EXPECT_TRUE(viewer->Document().Empty());
    EXPECT_TRUE(viewer->FileName().empty());
}

}  // namespace
}  // namespace dokarscan::test
