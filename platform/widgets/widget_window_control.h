/*
 * Implements the window control interface by forwarding to a widget that it neither owns nor keeps
 * alive, and by filtering that widget's events to emit the inherited signals. Bounds and states
 * are read from the widget at each call, so there is no cached copy to keep in step.
 */
#pragma once

#include "platform/widgets/platform_widgets_export.h"
#include "platform/window_control.h"

#include <QPointer>
#include <QWidget>

namespace veloran {

// WindowControl over a top-level QWidget. With the window gone, reads answer empty values,
// changes do nothing and the two tasks fail.
class VELORAN_PLATFORM_WIDGETS_EXPORT WidgetWindowControl : public WindowControl
{
    Q_OBJECT

public:
    explicit WidgetWindowControl(QWidget* window, QObject* parent = nullptr);

    QCoro::Task<> initialize() override;
    // `options` is taken by value, so it lives in the coroutine's frame across the wait.
    QCoro::Task<> waitUntilReadyToShow(ShowOptions options) override;

    void setSize(const QSizeF& size) override;
    void center() override;
    void setMinimumSize(const QSizeF& size) override;
    QRectF bounds() const override;
    void setBounds(const QRectF& bounds) override;
    QRectF normalBounds() const override;
    void setBoundsFrameFirst(const QRectF& bounds) override;
    QPointF position() const override;
    QSizeF size() const override;

    bool isMaximized() const override;
    void maximize() override;
    void unmaximize() override;
    bool isFullScreen() const override;
    void leaveFullScreen() override;
    bool isMinimized() const override;
    void restore() override;

    void show() override;
    void focus() override;
    void close() override;
    bool isVisible() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearState(Qt::WindowState state);

    // Turns null by itself when the widget is destroyed, which is how the methods notice that the
    // window is gone.
    QPointer<QWidget> m_window;
};

} // namespace veloran
