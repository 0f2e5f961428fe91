#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace veloran {

// The zoom popover's slider: a 240 × 48 box whose track runs 216 from x = 12. It draws the
// value and reports the pointer and the arrow keys; the popover decides what they do. A press
// and release without moving is a tap; a move beyond the drag distance starts a drag, whose
// updates carry the pointer's height and its horizontal movement since the last one.
class VELORAN_APP_EXPORT ZoomPopoverSlider : public QWidget
{
    Q_OBJECT

public:
    static constexpr int boxWidth = 240;
    static constexpr int boxHeight = 48;
    static constexpr int padding = 12;
    static constexpr int trackLength = boxWidth - 2 * padding;

    explicit ZoomPopoverSlider(QWidget* parent = nullptr);

    // 0 … 1.
    double value() const { return m_value; }
    void setValue(double value);
    // While inactive, pointer input is taken and dropped.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    QSize sizeHint() const override { return {boxWidth, boxHeight}; }

    // What screen readers are told: the zoom in percent, between the target's limits.
    void setAccessibleZoom(int percent, int minPercent, int maxPercent);
    int accessibleZoom() const { return m_percent; }
    int accessibleMinimum() const { return m_minPercent; }
    int accessibleMaximum() const { return m_maxPercent; }

signals:
    void tapped(qreal x, Qt::KeyboardModifiers modifiers);
    void dragStarted(qreal x, Qt::KeyboardModifiers modifiers);
    void dragUpdated(qreal y, qreal dx, Qt::KeyboardModifiers modifiers);
    // Right or Up (`up`), Left or Down; on every press and repeat.
    void arrowPressed(bool up, Qt::KeyboardModifiers modifiers);
    // A screen reader's increment (`up`) or decrement, and the zoom in percent it sets.
    void accessibleStepRequested(bool up);
    void accessibleZoomRequested(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double m_value = 0;
    bool m_active = true;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    int m_percent = 0;
    int m_minPercent = 0;
    int m_maxPercent = 0;
};

} // namespace veloran
