#pragma once

#include <QWidget>

namespace veloran {

class OverlayRoute;

// The full-window widget of an overlay route: paints the barrier, takes the clicks that miss
// the content, pops the route on Escape and keeps Tab focus inside the route. It lays the
// content out again whenever the content's size hint changes (a dialog whose text grows). The wheel
// over the barrier still scrolls a web page below it: a covered page keeps scrolling, while its
// clicks stay with the barrier.
class RouteContainer : public QWidget
{
    Q_OBJECT

public:
    RouteContainer(OverlayRoute* route, QWidget* overlayLayer);

    void relayout();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    OverlayRoute* m_route;
};

} // namespace veloran
