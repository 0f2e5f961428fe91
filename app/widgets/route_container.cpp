#include "app/widgets/route_container.h"

#include "app/widgets/focus_ring.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace veloran {

namespace {

// The widget of an embedded web page at `point` of `screen` (the page's own input widget),
// or null when no web page lies there.
QWidget* webPageAt(QWidget* screen, QPoint point)
{
    QWidget* hit = screen->childAt(point);
    for (QWidget* w = hit; w && w != screen; w = w->parentWidget()) {
        if (w->inherits("QWebEngineView"))
            return hit;
    }
    return nullptr;
}

} // namespace

RouteContainer::RouteContainer(OverlayRoute* route, QWidget* overlayLayer)
    : QWidget(overlayLayer)
    , m_route(route)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    // It holds the focus for its route; it is no control to ring.
    excludeFromFocusRing(this);
}

void RouteContainer::relayout()
{
    if (m_route->content())
        m_route->layoutContent(m_route->content(), rect());
}

bool RouteContainer::event(QEvent* event)
{
    // Posted by the content's updateGeometry(): its size hint may have changed.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
        return true;
    }
    return QWidget::event(event);
}

void RouteContainer::paintEvent(QPaintEvent*)
{
    QColor barrier = m_route->barrierColor();
    if (barrier.alpha() == 0)
        return;
    barrier.setAlphaF(barrier.alphaF() * float(m_route->animationValue()));
    QPainter(this).fillRect(rect(), barrier);
}

void RouteContainer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Presses that the content leaves unhandled bubble up here; only the barrier dismisses.
    QWidget* content = m_route->content();
    if (content && content->isVisible()
        && content->geometry().contains(event->position().toPoint())) {
        return;
    }
    if (m_route->barrierDismissible() && m_route->isCurrentRoute() && m_route->navigator())
        m_route->navigator()->maybePopRoute(m_route);
}

void RouteContainer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_route->isCurrentRoute() && m_route->navigator())
            m_route->navigator()->maybePopRoute(m_route);
        return;
    }
    QWidget::keyPressEvent(event);
}

void RouteContainer::wheelEvent(QWheelEvent* event)
{
    event->accept();
    Navigator* navigator = m_route->navigator();
    QWidget* screen = navigator ? navigator->firstScreen() : nullptr;
    if (!screen)
        return;
    // Only where no route's content lies over the page: the panels scroll themselves.
    const QPointF global = mapToGlobal(event->position());
    for (Route* route : navigator->routes()) {
        auto* overlay = qobject_cast<OverlayRoute*>(route);
        QWidget* content = overlay ? overlay->content() : nullptr;
        if (content && content->isVisible()
            && content->rect().contains(content->mapFromGlobal(global).toPoint())) {
            return;
        }
    }
    QWidget* page = webPageAt(screen, screen->mapFromGlobal(global).toPoint());
    if (!page)
        return;
    QWheelEvent forwarded(page->mapFromGlobal(global), event->globalPosition(), event->pixelDelta(),
        event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
        event->inverted(), event->source(), event->pointingDevice());
    QApplication::sendEvent(page, &forwarded);
}

void RouteContainer::resizeEvent(QResizeEvent*)
{
    relayout();
}

bool RouteContainer::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab cycle through this route's widgets only.
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy()) {
            chain.append(w);
        }
    }
    if (chain.isEmpty())
        return true;
    const qsizetype current = chain.indexOf(focusWidget());
    qsizetype target = 0;
    if (current < 0)
        target = next ? 0 : chain.size() - 1;
    else
        target = (current + (next ? 1 : chain.size() - 1)) % chain.size();
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace veloran
