/*
 * Implements the page viewer. Loading, clearing and every layout bump a generation counter.
 * UpdateView gets the zoom and a ViewGeometry from ViewerModel and sets the scroll bars from them.
 * paintEvent renders only the visible rectangle into cache_ and rebuilds it when the generation or
 * the rectangle changes. For a page held reduced, pictureFor reads a finer part through
 * ViewerDocument::ReadPart when the held pictures are too coarse. Mouse events are turned into
 * picture coordinates and go to the current TMouseHandler first, then to the owner's callbacks,
 * each inside Guard.
 */
#include "imaging/viewer/TImageScrollBox.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

#include "imaging/viewer/TAmplifierMouseHandler.h"
#include "imaging/viewer/TDragMouseHandler.h"
#include "imaging/viewer/TR180MouseHandler.h"
#include "imaging/viewer/TR270MouseHandler.h"
#include "imaging/viewer/TR90MouseHandler.h"
#include "imaging/viewer/TZoomSelectMouseHandler.h"
#include "imaging/viewer/ViewRenderer.h"

namespace dokarscan::imaging {

TImageScrollBox::TImageScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
    resize(100, 100);
    // The bars stay off until UpdateView turns them on from the computed geometry.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With tracking on, mouseMoveEvent reaches the handler and OnImageMouseMove with no button
    // held as well.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connectScrollBars();
    // Mode 0 matches the initial value of mouseMode_.
    handler_ = std::make_unique<TDragMouseHandler>(*this);
}

TImageScrollBox::~TImageScrollBox() = default;

void TImageScrollBox::connectScrollBars() {
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setTracking(true);
        connect(bar, &QScrollBar::sliderPressed, this, [this] {
            // A second slider press while a drag is open fires no second OnBeginScroll, so each
            // begin is paired with one end.
            if (scrolling_) return;
            scrolling_ = true;
            if (OnBeginScroll) Guard([&] { OnBeginScroll(*this); });
        });
        connect(bar, &QScrollBar::sliderReleased, this, [this] {
            if (!scrolling_) return;
            scrolling_ = false;
            if (OnEndScroll) Guard([&] { OnEndScroll(*this); });
        });
        // A step by arrow or page is a whole scroll of its own.
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
            // Slider drags are already framed by sliderPressed and sliderReleased, so only other
            // actions, such as arrow and page steps, get a begin and end pair here.
            if (action == QAbstractSlider::SliderMove || bar->isSliderDown()) return;
            if (OnBeginScroll) Guard([&] { OnBeginScroll(*this); });
            if (OnEndScroll) Guard([&] { OnEndScroll(*this); });
        });
    }
}

// The style's bar thickness is handed to the model so that it can leave room for any bar it
// decides to show.
int TImageScrollBox::barExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

void TImageScrollBox::ReportError(const std::string& text) {
    if (OnError)
        OnError(text);
    else
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(text));
}

// --- page ---

void TImageScrollBox::SetFileName(const std::filesystem::path& file) {
    if (file.empty())
        Clear();
    else
        LoadPageFile(file, 1);
}

void TImageScrollBox::LoadPageFile(const std::filesystem::path& file, int page) {
    try {
        doc_.LoadPageForView(file, page);
    } catch (...) {
        // If the failed load left the document empty, the view is laid out for no page; otherwise
        // the old layout stays. In both cases the exception is rethrown, and OnNewGraphic does not
        // fire.
        if (doc_.Empty()) UpdateView(true);  // a page that could not be read shows nothing
        throw;
    }
    // OnNewGraphic fires before the new page is laid out, so it still sees the previous geometry.
    newGraphicLoaded();
    UpdateView(true);
}

void TImageScrollBox::SavePageFile(const std::filesystem::path& file) { doc_.SavePageFile(file); }

void TImageScrollBox::Clear() {
    doc_.Clear();
    ClearFieldFrame();
    newGraphicLoaded();
    UpdateView(true);
}

void TImageScrollBox::newGraphicLoaded() {
    // A new generation makes the next paint rebuild cache_, and it also lets pictureFor try a part
    // read again after an earlier failure.
    ++generation_;
    if (OnNewGraphic) OnNewGraphic(*this);
}

// --- zoom ---

void TImageScrollBox::SetZoomMode(TZoomMode mode) {
    if (mode == model_.zoomMode) return;
    model_.zoomMode = mode;
    UpdateView(false);
}

void TImageScrollBox::SetZoomPercent(double value) {
    // When the model reports no change, neither the handler nor OnZoomChange is told.
    if (!model_.SetZoomPercent(value, doc_.Empty())) return;
    if (handler_) handler_->BeforeViewChange();
    UpdateView(false);
    if (handler_) handler_->AfterViewChange();
    if (OnZoomChange) OnZoomChange(*this, model_.zoomPercent);
}

void TImageScrollBox::SetAntiAliased(bool on) {
    if (on == antiAliased_) return;
    antiAliased_ = on;
    // Anti-aliasing only affects how 1-bit pages are drawn (the hard flag in paintEvent and
    // pictureFor), so no other page is laid out again.
    if (!doc_.Empty() && doc_.PageInFile().format == PixelFormat::Bw1) UpdateView(false);
}

void TImageScrollBox::SetCentered(bool on) {
    // Centering changes only while the mouse mode is 0; every change also clears
    // annotationsShown_.
    if (on == model_.centered || mouseMode_ != 0) return;
    annotationsShown_ = false;
    model_.centered = on;
    if (handler_) handler_->BeforeViewChange();
    UpdateView(false);
    if (handler_) handler_->AfterViewChange();
}

void TImageScrollBox::SetMouseMode(int mode) {
    if (mode == mouseMode_ || mode < 0 || mode > 10) return;
    // SetCentered runs while mouseMode_ still holds the old mode, so centering is only turned off
    // when the old mode is 0.
    if ((mode == 1 || mode == 2 || mode == 3) && model_.centered) {
        SetCentered(false);
    }
    switch (mode) {
        case 0:
            handler_ = std::make_unique<TDragMouseHandler>(*this);
            break;
        case kNoTool:
            handler_.reset();
            break;
        case 5:
            handler_ = std::make_unique<TZoomSelectMouseHandler>(*this);
            break;
        case 6:
            handler_ = std::make_unique<TAmplifierMouseHandler>(*this);
            break;
        case 8:
            handler_ = std::make_unique<TR90MouseHandler>(*this);
            break;
        case 9:
            handler_ = std::make_unique<TR180MouseHandler>(*this);
            break;
        case 10:
            handler_ = std::make_unique<TR270MouseHandler>(*this);
            break;
        default:
            handler_ = std::make_unique<TMouseHandler>(*this);
            break;  // modes the workspace never selects
    }
    // The base handler (modes 1, 2, 3 and 7) and no handler (mode 4) get the arrow cursor; modes
    // 0, 5, 6 and 8 to 10 keep what their handler's constructor set.
    if (!handler_ || (mode != 0 && mode != 5 && mode != 6 && mode < 8)) SetPictureCursor(QCursor(Qt::ArrowCursor));
    mouseMode_ = mode;
}

void TImageScrollBox::UpdateView(bool notifyHandler) {
    // updating_ blocks nested calls, for example from resizeEvent while the bars are switched, or
    // from a handler's callbacks.
    if (updating_) return;
    updating_ = true;
    // Reset clears updating_ on every exit, including the early return for an empty document and
    // exceptions thrown by the model or a handler.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating_};
    ++generation_;
    // The client area with no scroll bar, whatever the bars show now.
    const QSize area = contentsRect().size();
    const int bar = barExtent();
    if (doc_.Empty()) {
        // With no page the geometry is zeroed except for the viewport size, and the cache is
        // dropped so that no old picture stays held.
        geometry_ = ViewGeometry{};
        geometry_.viewportWidth = area.width();
        geometry_.viewportHeight = area.height();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        cache_ = QImage();
        viewport()->update();
        return;
    }
    // Zoom and layout go by the page in its file, whatever picture of it is held.
    const FileGraphic::Size page = doc_.PageInFile().size;
    // Recompute reports whether the zoom changed; only then is OnZoomChange fired from here.
    const bool changed = model_.Recompute(page.width, page.height, area.width(), area.height(), bar);
    if (changed && OnZoomChange) OnZoomChange(*this, model_.zoomPercent);
    // The handler hears of the relayout when the caller asks for it or when the zoom itself
    // changed.
    if ((notifyHandler || changed) && handler_) handler_->BeforeViewChange();
    geometry_ = model_.Layout(page.width, page.height, area.width(), area.height(), bar);
    setHorizontalScrollBarPolicy(geometry_.horzBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(geometry_.vertBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setRange(0, geometry_.horzMax);
    // The page step is the visible extent, kept at 1 or more so that an empty viewport still gives
    // a positive step.
    horizontalScrollBar()->setPageStep(std::max(1, geometry_.viewportWidth));
    verticalScrollBar()->setRange(0, geometry_.vertMax);
    verticalScrollBar()->setPageStep(std::max(1, geometry_.viewportHeight));
    // Every layout scrolls back to the top left; callers that want another spot set it afterwards,
    // as TZoomSelectMouseHandler does.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if ((notifyHandler || changed) && handler_) handler_->AfterViewChange();
}

// --- scrolling ---

int TImageScrollBox::HorzPosition() const { return horizontalScrollBar()->value(); }
int TImageScrollBox::VertPosition() const { return verticalScrollBar()->value(); }

void TImageScrollBox::SetScrollPositions(int x, int y) {
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

QPoint TImageScrollBox::PicturePoint(QPoint p) const {
    // Viewport point plus scroll offset minus the picture's margin: with the page 40 pixels in and
    // no scroll, viewport x 50 is picture x 10, and points in the margin come out negative.
    return {p.x() + HorzPosition() - geometry_.pictureLeft, p.y() + VertPosition() - geometry_.pictureTop};
}

void TImageScrollBox::SetPictureCursor(const QCursor& cursor) { viewport()->setCursor(cursor); }

void TImageScrollBox::RepaintNow() { viewport()->repaint(); }

// Painting reads the scroll bar values directly, so a scroll only asks for a repaint instead of
// letting Qt shift the viewport contents.
void TImageScrollBox::scrollContentsBy(int, int) { viewport()->update(); }

void TImageScrollBox::SetFieldFrame(const QRect& pictureRect) {
    frame_ = pictureRect;
    viewport()->update();
}

void TImageScrollBox::ClearFieldFrame() {
    frame_.reset();
    viewport()->update();
}

// --- Qt events ---

void TImageScrollBox::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Guard keeps a failing layout from leaving the Qt event handler; the updating_ test skips
    // resizes raised by UpdateView itself.
    if (!updating_) Guard([&] { UpdateView(false); });
}

void TImageScrollBox::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    // The first layout with the real widget size happens when the viewer is shown.
    Guard([&] { UpdateView(false); });
}

void TImageScrollBox::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    // The dark fill shows in the margins around a small page and across the whole view when there
    // is no page.
    p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (doc_.Empty()) return;
    // The rendered picture's rectangle in viewport coordinates, moved by the scroll positions.
    const QRect picture(geometry_.pictureLeft - HorzPosition(), geometry_.pictureTop - VertPosition(),
                        geometry_.renderedWidth, geometry_.renderedHeight);
    const QRect visible = picture.intersected(viewport()->rect());
    if (visible.isEmpty()) return;
    // Source rectangle in picture coordinates; only it is drawn.
    const QRect source = visible.translated(-picture.topLeft());
    // The cache holds one rectangle only, so any scroll renders again, while a repaint with the
    // same scroll and generation reuses it.
    if (cacheGeneration_ != generation_ || cacheRect_ != source) {
        cache_ = QImage();  // the old view goes before the new one is made
        const FileGraphic::Whole page = doc_.PageInFile();
        std::vector<std::uint32_t> pixels =
            RenderPictureRect(pictureFor(source), model_.zoomPercent, page.format == PixelFormat::Bw1 && !antiAliased_,
                              source.x(), source.y(), source.width(), source.height());
        QImage view(source.width(), source.height(), QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y)
            std::copy_n(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width()),
                        source.width(), reinterpret_cast<std::uint32_t*>(view.scanLine(y)));
        cache_ = std::move(view);
        cacheRect_ = source;
        cacheGeneration_ = generation_;
    }
    p.drawImage(visible.topLeft(), cache_);
    if (frame_) {
        // Masking keeps dark pixels dark and tints the white ones.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        const QRect r = frame_->translated(picture.topLeft());
        p.fillRect(r, QColor(173, 250, 254));
    }
}

QRect TImageScrollBox::pageRectOf(const QRect& source) const {
    // step is the number of page pixels per shown pixel: at 50 percent it is 2, so shown x 10 to
    // 30 covers page x 20 to 60. Floor and ceil widen the rectangle to whole page pixels, it is
    // cut at the page's right and bottom, and it is never smaller than 1 x 1.
    const double step = 100.0 / model_.zoomPercent;
    const FileGraphic::Size size = doc_.PageInFile().size;
    const int left = static_cast<int>(std::floor(source.x() * step));
    const int top = static_cast<int>(std::floor(source.y() * step));
    const int right = std::min(size.width, static_cast<int>(std::ceil((source.x() + source.width()) * step)));
    const int bottom = std::min(size.height, static_cast<int>(std::ceil((source.y() + source.height()) * step)));
    return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

PagePicture TImageScrollBox::pictureFor(const QRect& source) {
    const QRect page = pageRectOf(source);
    const double scale = model_.zoomPercent / 100.0;  // shown pixels per page pixel
    const FileGraphic::Whole whole = doc_.PageInFile();
    // 1-bit pages shown hard keep every page pixel, as the page itself shows them.
    const bool hardBw = whole.format == PixelFormat::Bw1 && !antiAliased_;
    // Other pages need a picture with at least the zoom's scale, and never more than scale 1: at
    // 25 percent a quarter-scale picture is enough.
    const double needed = hardBw ? 1.0 : std::min(1.0, scale);
    const auto heldFor = [&](double least) {
        return doc_.PictureFor(page.x(), page.y(), page.x() + page.width(), page.y() + page.height(), least);
    };
    PagePicture held = heldFor(needed);
    // The held picture is used as is when the page is not held reduced, when it already has enough
    // detail, or when a part read already failed in this generation.
    if (!doc_.Reduced() || held.scale >= std::min(needed, scale) || partFailed_ == generation_) return held;
    // The held pictures have less detail than the view asks for: the part in
    // view and half a view around it is read, as fine as the bound allows.
    int factor = hardBw ? 1 : std::max(1, static_cast<int>(std::floor(1.0 / scale)));
    const QRect pageBounds(0, 0, whole.size.width, whole.size.height);
    QRect part = page.adjusted(-page.width() / 2, -page.height() / 2, page.width() / 2, page.height() / 2)
                     .intersected(pageBounds);
    const auto pixels = [](const QRect& r, int k) {
        return ((static_cast<long long>(r.width()) + k - 1) / k) * ((static_cast<long long>(r.height()) + k - 1) / k);
    };
    // If the widened part exceeds the budget, only the view's own page rectangle is read, and the
    // factor then grows until it fits. The pixel count rounds up per side: 4000 x 3000 at factor 2
    // is 2000 x 1500.
    if (pixels(part, factor) > ViewerDocument::kViewPagePixels) part = page.intersected(pageBounds);
    while (pixels(part, factor) > ViewerDocument::kViewPagePixels) ++factor;
    bool read = false;
    try {
        read = doc_.ReadPart({part.x(), part.y(), part.width(), part.height(), factor});
    } catch (const std::exception& e) {
        partFailed_ = generation_;  // told once, not at every repaint
        // Told after the paint: a message box does not open inside one.
        QMetaObject::invokeMethod(
            this, [this, text = std::string(e.what())] { ReportError(text); }, Qt::QueuedConnection);
    }
    // If nothing was read, the coarse held picture is drawn; otherwise the picture is asked for
    // again at the read part's scale of 1 / factor.
    if (!read) return held;
    return heldFor(1.0 / factor);
}

void TImageScrollBox::mousePressEvent(QMouseEvent* e) {
    // pressed_ ties the click on release to a press received by this widget.
    pressed_ = true;
    const QPoint pt = PicturePoint(e->position().toPoint());
    Guard([&] {
        if (handler_) handler_->MouseDown(e->button(), e->modifiers(), pt.x(), pt.y());
    });
    if (OnImageMouseDown) Guard([&] { OnImageMouseDown(*this, e->button(), e->modifiers(), pt.x(), pt.y()); });
}

void TImageScrollBox::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = PicturePoint(e->position().toPoint());
    Guard([&] {
        if (handler_) handler_->MouseMove(e->buttons(), e->modifiers(), pt.x(), pt.y());
    });
    if (OnImageMouseMove) Guard([&] { OnImageMouseMove(*this, e->buttons(), e->modifiers(), pt.x(), pt.y()); });
}

void TImageScrollBox::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = PicturePoint(e->position().toPoint());
    Guard([&] {
        if (handler_) handler_->MouseUp(e->button(), e->modifiers(), pt.x(), pt.y());
    });
    if (OnImageMouseUp) Guard([&] { OnImageMouseUp(*this, e->button(), e->modifiers(), pt.x(), pt.y()); });
    // Click and OnClick follow every release that comes after a press here, however far the
    // pointer moved in between.
    if (!pressed_) return;
    pressed_ = false;
    Guard([&] {
        if (handler_) handler_->Click();
    });
    if (OnClick) Guard([&] { OnClick(*this); });
}

void TImageScrollBox::mouseDoubleClickEvent(QMouseEvent* e) {
    Guard([&] {
        if (handler_) handler_->DblClick();
    });
    if (OnImageDblClick) Guard([&] { OnImageDblClick(*this); });
    // Qt sends a double click in place of the second press, so it is also passed on as a press;
    // the following release then counts as a click.
    mousePressEvent(e);
}

}  // namespace dokarscan::imaging
