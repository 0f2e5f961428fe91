/*
 * Keeps a stack of routes: the first screen at the bottom, filling the widget, and overlay routes
 * above it in one shared layer. push() installs an overlay and animates it in; popRoute() moves it
 * from m_stack to m_exiting, where it lives until its exit animation ends and finishExit() deletes
 * it. setFirstScreen() must come before any push. Observers hear of each step through a copy of
 * their list, so they may add or remove observers while being called.
 */
#include "app/widgets/navigator.h"

#include "app/widgets/navigator_observer.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/route.h"
#include "app/widgets/shown_content_focus.h"

#include <QApplication>
#include <QFocusFrame>
#include <QResizeEvent>
#include <coroutine>
#include <utility>

namespace veloran {

namespace {

class FirstScreenRoute : public Route
{
};

// Waits for a route's result. The waiter resumes from the event loop, never inside the pop,
// and does not depend on the route still living then.
class RouteResult
{
public:
    // Shared by the awaiter and the signal handler, so whichever lasts longer still has a valid
    // state.
    struct State
    {
        bool done = false;
        QVariant result;
        std::coroutine_handle<> waiter;
    };

    explicit RouteResult(Route* route)
        : m_state(std::make_shared<State>())
    {
        std::shared_ptr<State> state = m_state;
        // The application object is the receiver, so the handler depends on neither the navigator
        // nor the waiting code.
        QObject::connect(route, &Route::completed, qApp, [state](const QVariant& result) {
            state->done = true;
            state->result = result;
            // Taking the handle out of the state ensures the waiter is resumed only once. If
            // nobody waits yet, `done` lets a later await continue without suspending.
            if (std::coroutine_handle<> waiter = std::exchange(state->waiter, {})) {
                QMetaObject::invokeMethod(
                    qApp, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
            }
        });
    }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    QVariant await_resume() const { return m_state->result; }

private:
    std::shared_ptr<State> m_state;
};

// Taken by value, so the awaiter lives in the coroutine's own frame for as long as the wait lasts.
QCoro::Task<QVariant> awaitCompletion(RouteResult result)
{
    co_return co_await result;
}

} // namespace

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
    , m_overlayLayer(new QWidget(this))
{
    m_overlayLayer->setObjectName(QStringLiteral("overlayLayer"));
    m_overlayLayer->setAttribute(Qt::WA_NoSystemBackground);
    // Hidden while there are no overlays, so it does not lie over the first screen and take its
    // mouse events.
    m_overlayLayer->hide();
}

Navigator::~Navigator()
{
    // Routes still shown end with no result; observers hear of their exit.
    while (m_stack.size() > 1) {
        std::unique_ptr<Route> route = std::move(m_stack.back());
        m_stack.pop_back();
        route->m_active = false;
        for (NavigatorObserver* observer : QList(m_observers))
            observer->didPop(route.get(), m_stack.back().get());
        m_exiting.push_back(std::move(route));
    }
    for (auto& route : m_exiting) {
        for (NavigatorObserver* observer : QList(m_observers))
            observer->didFinishExit(route.get());
        // Routes popped earlier have already given their result; only those ended here still have
        // to, so each completes once.
        if (!route->m_completed) {
            route->m_completed = true;
            emit route->completed(QVariant());
        }
    }
    // The widgets go before the routes they name as their context.
    delete m_overlayLayer;
    if (QWidget* screen = firstScreen())
        delete screen;
    m_exiting.clear();
    m_stack.clear();
}

Navigator* Navigator::maybeOf(const QWidget* context)
{
    // The search starts at the context itself, so a navigator passed in finds itself.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    return nullptr;
}

void Navigator::setFirstScreen(QWidget* screen)
{
    // Only the widget is exchanged; the first route object stays, so pointers from firstRoute()
    // remain valid.
    if (!m_stack.empty()) {
        if (QWidget* old = m_stack.front()->m_widget)
            old->deleteLater();
        m_stack.front()->m_widget = screen;
    } else {
        auto route = std::make_unique<FirstScreenRoute>();
        route->m_navigator = this;
        route->m_widget = screen;
        route->m_active = true;
        m_stack.insert(m_stack.begin(), std::move(route));
    }
    screen->setParent(this);
    screen->setGeometry(rect());
    RouteContextScope::attach(screen, m_stack.front().get());
    screen->show();
    // The new screen must end up below the overlays, and the overlays below the widgets kept above
    // them.
    m_overlayLayer->raise();
    raiseKeptAbove();
}

void Navigator::keepAboveRoutes(QWidget* widget)
{
    if (!widget)
        return;
    // Clears out entries whose widgets have been deleted since.
    m_keptAbove.removeAll(nullptr);
    if (!m_keptAbove.contains(widget))
        m_keptAbove.append(widget);
    if (widget->parentWidget() != this) {
        // setParent() hides a widget, so its visibility is read before and put back after.
        const bool shown = widget->isVisible();
        widget->setParent(this);
        widget->setVisible(shown);
    }
    widget->raise();
}

void Navigator::raiseKeptAbove()
{
    for (const QPointer<QWidget>& widget : std::as_const(m_keptAbove)) {
        if (widget && widget->parentWidget() == this)
            widget->raise();
    }
}

QWidget* Navigator::firstScreen() const
{
    return m_stack.empty() ? nullptr : m_stack.front()->widget();
}

Route* Navigator::firstRoute() const
{
    return m_stack.empty() ? nullptr : m_stack.front().get();
}

Route* Navigator::currentRoute() const
{
    return m_stack.empty() ? nullptr : m_stack.back().get();
}

QList<Route*> Navigator::routes() const
{
    QList<Route*> list;
    for (const auto& route : m_stack)
        list.append(route.get());
    return list;
}

OverlayRoute* Navigator::push(std::unique_ptr<OverlayRoute> route)
{
    Q_ASSERT(!m_stack.empty() && "the first screen comes first");
    OverlayRoute* raw = route.get();
    Route* previous = currentRoute();
    raw->m_navigator = this;
    raw->m_active = true;
    // Remembered before install() and focusInto() can move the focus; popRoute() gives it back.
    raw->m_previousFocus = QApplication::focusWidget();
    m_stack.push_back(std::move(route));

    m_overlayLayer->setGeometry(rect());
    m_overlayLayer->show();
    m_overlayLayer->raise();
    QWidget* container = raw->install(m_overlayLayer);
    raw->m_widget = container;
    // Attached before the focus moves in, so code reacting to the focus can already find its
    // route.
    RouteContextScope::attach(container, raw);
    container->raise();
    raiseKeptAbove();
    focusInto(raw);

    for (NavigatorObserver* observer : QList(m_observers))
        observer->didPush(raw, previous);
    raw->animateTo(1.0, nullptr);
    return raw;
}

QCoro::Task<QVariant> Navigator::pushAndWait(std::unique_ptr<OverlayRoute> route)
{
    return awaitCompletion(RouteResult(push(std::move(route))));
}

bool Navigator::maybePop(const QVariant& result)
{
    return maybePopRoute(currentRoute(), result);
}

bool Navigator::maybePopRoute(Route* route, const QVariant& result)
{
    // Only the topmost route can be popped, and never the first screen.
    if (!route || route != currentRoute() || m_stack.size() < 2)
        return false;
    // The route may refuse here; pop() and popRoute() do not ask it.
    if (!route->willPop())
        return false;
    return popRoute(route, result);
}

bool Navigator::pop(const QVariant& result)
{
    return popRoute(currentRoute(), result);
}

bool Navigator::popRoute(Route* route, const QVariant& result)
{
    if (!route || route != currentRoute() || m_stack.size() < 2)
        return false;
    std::unique_ptr<Route> owned = std::move(m_stack.back());
    m_stack.pop_back();
    // The cast holds because push() takes only overlay routes and the size check above rules out
    // the first one.
    auto* overlay = static_cast<OverlayRoute*>(owned.get());
    overlay->m_active = false;
    // A route on its way out no longer reacts to clicks while it is still visible.
    if (QWidget* widget = overlay->widget())
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<QWidget> restore = overlay->m_previousFocus;
    // The navigator goes on owning the route here, so `overlay` stays valid for the observers and
    // finishExit() can find it.
    m_exiting.push_back(std::move(owned));

    Route* current = currentRoute();
    for (NavigatorObserver* observer : QList(m_observers))
        observer->didPop(overlay, current);
    // The old focus is restored only if that widget still exists and belongs to the route now on
    // top; otherwise that route chooses a place itself.
    if (restore && current && current->widget() && current->widget()->isAncestorOf(restore))
        restore->setFocus(Qt::OtherFocusReason);
    else if (current)
        focusInto(current);

    // The animation's callback may run after the navigator is gone.
    QPointer<Navigator> self(this);
    overlay->animateTo(0.0, [self, overlay] {
        if (self)
            self->finishExit(overlay);
    });
    // Marked as completed so the destructor does not send a second, empty result if it runs during
    // the exit.
    overlay->m_completed = true;
    emit overlay->completed(result);
    return true;
}

void Navigator::popUntilFirst()
{
    // pop() does not ask willPop(), so each round removes one route and the loop ends.
    while (m_stack.size() > 1)
        pop();
}

void Navigator::finishExit(Route* route)
{
    const auto it = std::find_if(
        m_exiting.begin(), m_exiting.end(), [route](const auto& r) { return r.get() == route; });
    if (it == m_exiting.end())
        return;
    // Off the list before observers hear of it, yet still alive until this function returns. Its
    // widget is deleted first, as it names the route as its context.
    std::unique_ptr<Route> owned = std::move(*it);
    m_exiting.erase(it);
    for (NavigatorObserver* observer : QList(m_observers))
        observer->didFinishExit(owned.get());
    if (QWidget* widget = owned->widget())
        delete widget;
    // Other overlays may still be open or animating out, and they need the layer.
    if (m_stack.size() < 2 && m_exiting.empty())
        m_overlayLayer->hide();
}

void Navigator::focusInto(Route* route)
{
    QWidget* top = route->widget();
    if (!top)
        return;
    // Focus the route has already placed, for instance while being installed, is left alone.
    if (top->isAncestorOf(QApplication::focusWidget()))
        return;
    // The document or web page being read, where there is one.
    if (QWidget* content = shownContentFocus(top)) {
        content->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The widget the route last focused (one that placed its focus while showing, also while
    // the window is not active) gets it back.
    QWidget* last = top->focusWidget();
    // Visibility is judged relative to the route's widget, so this also works while the window
    // itself is hidden.
    if (last && top->isAncestorOf(last) && last->isVisibleTo(top) && last->isEnabled()) {
        last->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The focus chain is a ring, so the walk ends on returning to `top`. It passes through widgets
    // outside the route too, hence the ancestor check.
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
        if (top->isAncestorOf(w) && w->isVisibleTo(top) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // With nothing inside to take it, the route's own widget gets the focus, so it does not stay
    // in the route below.
    top->setFocus(Qt::OtherFocusReason);
}

void Navigator::addObserver(NavigatorObserver* observer)
{
    // Null is ignored and an observer is added only once, so it hears each event once.
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void Navigator::removeObserver(NavigatorObserver* observer)
{
    m_observers.removeAll(observer);
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    if (QWidget* screen = firstScreen())
        screen->setGeometry(QRect(QPoint(0, 0), event->size()));
    m_overlayLayer->setGeometry(QRect(QPoint(0, 0), event->size()));
    // The layer has no layout, so each route's container is stretched over it by hand.
    for (QWidget* child : m_overlayLayer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The laid focus ring is placed by itself.
        if (!qobject_cast<QFocusFrame*>(child))
            child->setGeometry(m_overlayLayer->rect());
    }
}

} // namespace veloran
