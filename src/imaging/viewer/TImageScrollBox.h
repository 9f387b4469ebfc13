#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "imaging/viewer/MouseHandlerPort.h"
#include "imaging/viewer/TMouseHandler.h"
#include "imaging/viewer/ViewerDocument.h"
#include "imaging/viewer/ViewerModel.h"

namespace dokarscan::imaging {

// The page viewer: shows one page scaled by a zoom mode and hands the mouse to
// the handler of its mouse mode. Only the visible part of the page is drawn,
// so the zoom costs no memory beyond the view; a page too large to be held
// whole is held reduced, with the part in view read at the detail the zoom
// needs (ViewerDocument). Errors of a handler or an event never leave the Qt
// event handler: they go to OnError (a message box when none is set) and the
// viewer goes on.
class TImageScrollBox : public QAbstractScrollArea, public MouseHandlerPort {
public:
    // Mouse modes: 0 drag, 4 no tool, 5 zoom rectangle, 6 magnifier, 8/9/10
    // turn by 90/180/270 degrees; 1, 2, 3 and 7 keep the base behaviour.
    static constexpr int kNoTool = 4;

    explicit TImageScrollBox(QWidget* parent = nullptr);
    ~TImageScrollBox() override;

    ViewerDocument& Document() override { return doc_; }
    const ViewerDocument& Document() const { return doc_; }
    FileGraphic& Graphic() override { return doc_.Graphic(); }
    const std::filesystem::path& FileName() const { return doc_.FileName(); }
    // Empty: Clear; else the first page of the file.
    void SetFileName(const std::filesystem::path& file);
    void LoadPageFile(const std::filesystem::path& file, int page);
    void SavePageFile(const std::filesystem::path& file);
    void Clear();
    const std::string& AnnotationText() const { return doc_.AnnotationText(); }
    static int FilePageCount(const std::filesystem::path& file) { return ViewerDocument::FilePageCount(file); }

    TZoomMode ZoomMode() const { return model_.zoomMode; }
    void SetZoomMode(TZoomMode mode);
    float ZoomPercent() const override { return model_.zoomPercent; }
    void SetZoomPercent(double value) override;
    bool AntiAliased() const { return antiAliased_; }
    void SetAntiAliased(bool on) override;
    bool Centered() const { return model_.centered; }
    void SetCentered(bool on);
    int MouseMode() const { return mouseMode_; }
    void SetMouseMode(int mode);
    TMouseHandler* MouseHandler() const { return handler_.get(); }
    bool AnnotationsShown() const { return annotationsShown_; }
    void ShowAnnotations(bool on) { annotationsShown_ = on; }

    // Recomputes the zoom and lays the page out (scrolled to the top left).
    void UpdateView(bool notifyHandler) override;

    const ViewGeometry& Geometry() const override { return geometry_; }
    QWidget* PictureArea() const override { return viewport(); }
    int ViewWidth() const override { return width(); }
    int ViewHeight() const override { return height(); }
    int HorzPosition() const override;
    int VertPosition() const override;
    void SetScrollPositions(int x, int y) override;
    bool HorzBarVisible() const { return geometry_.horzBar; }
    bool VertBarVisible() const { return geometry_.vertBar; }
    // Picture coordinates of a viewport point.
    QPoint PicturePoint(QPoint viewportPoint) const;
    void SetPictureCursor(const QCursor& cursor) override;
    void RepaintNow() override;

    // A field's frame over the page, in picture coordinates; drawn masked in
    // light cyan so the field's text stays readable.
    void SetFieldFrame(const QRect& pictureRect);
    void ClearFieldFrame();
    std::optional<QRect> FieldFrame() const { return frame_; }

    // Bytes held for drawing the view (the visible part only).
    std::size_t ViewBufferBytes() const { return static_cast<std::size_t>(cache_.sizeInBytes()); }

    // Runs `op` and reports what it throws.
    template <class F>
    void Guard(F&& op) {
        try {
            op();
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    }
    void ReportError(const std::string& text);

    using MouseEvent = std::function<void(TImageScrollBox&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>;
    MouseEvent OnImageMouseDown, OnImageMouseUp;
    std::function<void(TImageScrollBox&, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y)> OnImageMouseMove;
    std::function<void(TImageScrollBox&)> OnClick, OnImageDblClick, OnBeginScroll, OnEndScroll, OnNewGraphic;
    std::function<void(TImageScrollBox&, float zoom)> OnZoomChange;
    std::function<void(const std::string&)> OnError;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void newGraphicLoaded();
    void connectScrollBars();
    // Page pixels under a rectangle of the rendered picture.
    QRect pageRectOf(const QRect& source) const;
    // The held picture to draw `source` of the rendered picture from; for a
    // page held reduced, the part in view is read when the view needs more
    // detail than the held pictures have.
    PagePicture pictureFor(const QRect& source);
    int barExtent() const;

    ViewerDocument doc_;
    ViewerModel model_;
    ViewGeometry geometry_;
    std::unique_ptr<TMouseHandler> handler_;
    int mouseMode_ = 0;
    bool antiAliased_ = false;
    bool annotationsShown_ = false;
    bool updating_ = false;
    bool scrolling_ = false;
    bool pressed_ = false;
    std::optional<QRect> frame_;
    QImage cache_;
    QRect cacheRect_;
    unsigned generation_ = 0, cacheGeneration_ = ~0u, partFailed_ = ~0u;
};

}  // namespace dokarscan::imaging
