#pragma once

class QCursor;
class QWidget;

namespace dokarscan::imaging {

class FileGraphic;
class ViewerDocument;
struct ViewGeometry;

// What a mouse handler may do with its viewer (TImageScrollBox): read the
// page and the layout, scroll, zoom and set the pointer. The handlers know the
// viewer only through it, so the viewer can make them without their knowing it.
class MouseHandlerPort {
public:
    virtual ViewerDocument& Document() = 0;
    virtual FileGraphic& Graphic() = 0;
    virtual const ViewGeometry& Geometry() const = 0;
    // The widget the page is drawn on (the viewport), for what the handler shows over it.
    virtual QWidget* PictureArea() const = 0;
    virtual int ViewWidth() const = 0;
    virtual int ViewHeight() const = 0;

    virtual int HorzPosition() const = 0;
    virtual int VertPosition() const = 0;
    virtual void SetScrollPositions(int x, int y) = 0;
    virtual void RepaintNow() = 0;
    virtual void SetPictureCursor(const QCursor& cursor) = 0;

    virtual float ZoomPercent() const = 0;
    virtual void SetZoomPercent(double value) = 0;
    virtual void SetAntiAliased(bool on) = 0;
    // Recomputes the zoom and lays the page out anew.
    virtual void UpdateView(bool notifyHandler) = 0;

protected:
    ~MouseHandlerPort() = default;
};

}  // namespace dokarscan::imaging
