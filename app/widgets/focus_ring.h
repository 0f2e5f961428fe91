#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QPainter;
class QPainterPath;
class QWidget;

namespace veloran {

class FocusRingFrame;

// Keyboard focus shows as one ring around the control that the keyboard reached: after Tab or
// Shift+Tab, after a shortcut, and after focus moved by program while the keyboard was the last
// thing used. A click gives the focus without a ring, and takes the ring off the focused control
// it lands on; an arrow, Home, End or page key that reaches the control puts it back, as the
// keyboard then moves a place inside it. Text fields, lists and document views mark their focus
// themselves; a control that draws its own mark (or holds the focus only to take keys) is
// excluded with `excludeFromFocusRing` and asks `showsFocusRing` when it paints.

// Whether `widget` has the focus and got it from the keyboard.
VELORAN_APP_EXPORT bool showsFocusRing(const QWidget* widget);
// No ring is laid over `widget`: it draws its own mark where `showsFocusRing` says so.
VELORAN_APP_EXPORT void excludeFromFocusRing(QWidget* widget);
// The corner radius of the control's outline, which the ring follows. Without it: half the
// height for push buttons and round icon buttons, else 4.
VELORAN_APP_EXPORT void setFocusRingRadius(QWidget* widget, qreal radius);
// Strokes the ring (2 px, the theme's secondary colour) along `shape`.
VELORAN_APP_EXPORT void paintFocusRing(
    QPainter& painter, const QPainterPath& shape, const QWidget* widget);

// Decides, for every focus change in the application, whether the ring shows, and lays one
// ring over the focused control when it does. Install once on the application.
class VELORAN_APP_EXPORT FocusRingTracker : public QObject
{
    Q_OBJECT

public:
    explicit FocusRingTracker(QObject* parent = nullptr);
    ~FocusRingTracker() override;

    // The control the laid ring surrounds now, or null.
    QWidget* ringTarget() const;
    // The widget that draws that ring (a sibling above the control), or null.
    QWidget* ringWidget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusIn(QWidget* widget, Qt::FocusReason reason);
    void focusOut(QWidget* widget, Qt::FocusReason reason);
    void pointerPressed(QWidget* widget);
    void movingKeyPressed(QWidget* widget, const QKeyEvent& event);

    bool m_keyboardLast = false;
    QPointer<FocusRingFrame> m_frame;
};

} // namespace veloran
