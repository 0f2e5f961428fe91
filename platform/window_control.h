#pragma once

#include "platform/platform_export.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

// Control of the application's one top-level window. Bounds are the window's client area
// (without the window manager's frame) in logical pixels in the desktop's coordinate space,
// the space of DisplayList; reading them back after setting them gives the same rectangle,
// so a stored placement does not drift from run to run.
class VELORAN_PLATFORM_EXPORT WindowControl : public QObject
{
    Q_OBJECT

public:
    // What waitUntilReadyToShow does once the native window exists.
    struct ShowOptions
    {
        std::optional<QSizeF> size;
        bool center = false;
    };

    using QObject::QObject;

    // Fails when the window is gone.
    virtual QCoro::Task<> initialize() = 0;
    // Completes once the native window exists; then, in this order, leaves full-screen,
    // unmaximises, restores from minimised, applies the size and centres. Fails when the
    // window is gone. Never shows the window.
    virtual QCoro::Task<> waitUntilReadyToShow(ShowOptions options) = 0;

    virtual void setSize(const QSizeF& size) = 0;
    // Centres the window on the visible area of the display it is on.
    virtual void center() = 0;
    virtual void setMinimumSize(const QSizeF& size) = 0;
    virtual QRectF bounds() const = 0;
    virtual void setBounds(const QRectF& bounds) = 0;
    // The client area the window has when not maximised (nor full screen): its bounds while
    // it is normal, and the bounds it returns to otherwise.
    virtual QRectF normalBounds() const { return bounds(); }
    // Places the window's frame, title bar included, with its top left corner at the top left
    // of `bounds`, the client area of `bounds`' size below it; for a placement that must keep
    // the title bar on the display. By default, setBounds.
    virtual void setBoundsFrameFirst(const QRectF& bounds) { setBounds(bounds); }
    virtual QPointF position() const = 0;
    virtual QSizeF size() const = 0;

    virtual bool isMaximized() const = 0;
    // On a hidden window both take effect when it is shown; neither shows it.
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual bool isFullScreen() const = 0;
    virtual void leaveFullScreen() = 0;
    virtual bool isMinimized() const = 0;
    // Leaves the minimised state.
    virtual void restore() = 0;

    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;

signals:
    void moved();
    void resized();
    void maximized();
    void unmaximized();
    // The window is about to close; listeners must not hold it open.
    void closeRequested();
};

} // namespace veloran
