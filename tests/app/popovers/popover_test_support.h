/*
 * Shared pieces for the popover tests: a zoom target that a test sets and reads directly, a shown
 * and active window with a navigator and an anchor to open popovers from, and helpers to send
 * mouse events and read drawn pixels. A test passes the target and the window's anchor to the
 * popover under test, acts on the popover, then looks at what the target recorded or at what the
 * window shows. The target must outlive any popover that uses it.
 */
#pragma once

#include "app/web_pages/web_view_click_barrier.h"
#include "app/web_pages/widgets/popover_web_view_click_guard.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/zoom/zoom_target.h"
#include "engine/async.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace veloran::test {

// A zoom target the test steers: setZoom records the request and applies it clamped.
class FakeZoomTarget : public ZoomTarget
{
public:
    // Plain fields, so that a test can set any state, even a zoom beyond the limits. Writing them
    // tells nobody; call notify afterwards.
    bool ready = true;
    double current = 1;
    double min = 0.25;
    double max = 8;
    QList<ZoomFit> fitList;
    QList<double> requested;

    bool isReady() const override { return ready; }
    double zoom() const override { return current; }
    double minZoom() const override { return min; }
    double maxZoom() const override { return max; }
    const QList<ZoomFit>& fits() override { return fitList; }
    QCoro::Task<> setZoom(double zoom) override
    {
        // Recorded as asked, before clamping, so a test can tell a caller that clamps from one
        // that relies on the target. A request for 20 would be listed as 20 while `current`
        // becomes 8.
        requested << zoom;
        current = qBound(min, zoom, max);
        emit changed();
        return readyTask();
    }
    void notify() { emit changed(); }
};

// A window with a navigator whose first screen holds one anchor button, drawn in `theme`.
class PopoverWindow
{
public:
    explicit PopoverWindow(Brightness brightness = Brightness::light, QSize size = {800, 600})
        : theme(buildAppTheme(brightness))
    {
        attachAppTheme(&window, &theme);
        window.setPalette(theme.palette);
        window.setStyleSheet(theme.styleSheet);
        navigator = new Navigator(&window);
        // As the program's root does.
        navigator->addObserver(&clickGuard);
        auto* screen = new QWidget;
        screen->setObjectName(QStringLiteral("shell"));
        anchor = new QToolButton(screen);
        anchor->setObjectName(QStringLiteral("shellAnchor"));
        anchor->setText(QStringLiteral("Open"));
        anchor->setFocusPolicy(Qt::TabFocus);
        anchor->setGeometry(360, 400, 40, 40);
        navigator->setFirstScreen(screen);
        window.resize(size);
        navigator->resize(size);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        // Waited for because QApplication::focusWidget is null without an active window. EXPECT,
        // since ASSERT cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    ~PopoverWindow()
    {
        // Popovers leave while the theme is still attached; only then is it taken off.
        navigator->popUntilFirst();
        attachAppTheme(&window, nullptr);
    }

    // The theme and the guard are declared before the window and so outlive it: the window points
    // to the one, the navigator inside it to the other.
    AppTheme theme;
    PopoverWebViewClickGuard clickGuard {WebViewClickBarrier::instance()};
    QWidget window;
    Navigator* navigator;
    QToolButton* anchor;
};

inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF pos,
    Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // As in Qt's own events, a release reports no button still held, and a move names no button
    // but reports the left one as held, whatever `button` says.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
        : type == QEvent::MouseMove ? Qt::MouseButtons(Qt::LeftButton)
                                    : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos),
        type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// The pixel of `window` at `point` (window coordinates).
inline QColor pixelAt(QWidget& window, QPoint point)
{
    const QImage image = window.grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2, point (10, 20) is pixel (20, 40).
    return image.pixelColor(point * image.devicePixelRatio());
}

} // namespace veloran::test
