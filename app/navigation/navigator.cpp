/*
 * Keeps a stack of routes: the first screen at the bottom and overlays above it, drawn in a layer
 * that covers the whole widget. A pushed route is installed, given focus, announced to observers
 * and faded in. A popped route leaves the stack at once and delivers its result, but stays owned
 * in a second list until its fade-out ends; only then are its widget and the route deleted. The
 * first screen must be set before anything is pushed, and popping does not remove it.
 */
#include "app/navigation/navigator.h"

#include "app/navigation/navigator_observer.h"
#include "app/navigation/overlay_route.h"
#include "app/navigation/route.h"

#include <QApplication>
#include <QResizeEvent>

#include <coroutine>
#include <utility>

namespace veloran {

namespace {

// Stands for the first screen at the bottom of the stack. It is not an OverlayRoute, so the pop
// code must never reach it.
class FirstScreenRoute : public Route
{
};

// Waits for a route's result. The waiter resumes from the event loop, never inside the pop,
// and does not depend on the route still living then.
class RouteResult
{
public:
    // Shared by the awaiter and the signal handler, so either may go first. The waiter stays empty
    // until a coroutine really suspends.
    struct State
    {
        bool done = false;
        QVariant result;
        std::coroutine_handle<> waiter;
    };

    explicit RouteResult(Route* route) : state_(std::make_shared<State>())
    {
        std::shared_ptr<State> state = state_;
        // The context object is qApp rather than the route or the navigator, so the connection
        // does not depend on any widget.
        QObject::connect(route, &Route::completed, qApp, [state](const QVariant& result) {
            state->done = true;
            state->result = result;
            // The exchange empties the waiter, so a coroutine is resumed at most once.
            if (std::coroutine_handle<> waiter = std::exchange(state->waiter, {})) {
                QMetaObject::invokeMethod(qApp, [waiter] { waiter.resume(); },
                                          Qt::QueuedConnection);
            }
        });
    }

    // If the route has already completed, the coroutine does not suspend and reads the stored
    // result straight away.
    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state_->waiter = waiter; }
    QVariant await_resume() const { return state_->result; }

private:
    std::shared_ptr<State> state_;
};

// The awaiter is taken by value, so the coroutine itself keeps the shared state alive while it
// waits.
QCoro::Task<QVariant> awaitCompletion(RouteResult result)
{
    co_return co_await result;
}

} // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent), overlayLayer_(new QWidget(this))
{
    overlayLayer_->setObjectName(QStringLiteral("overlayLayer"));
    overlayLayer_->setAttribute(Qt::WA_NoSystemBackground);
    overlayLayer_->hide();
}

Navigator::~Navigator()
{
    // Routes still shown end with no result; observers hear of their exit.
    while (stack_.size() > 1) {
        // Routes leave from the top down, so each observer call names the route directly beneath
        // as the new current one.
        std::unique_ptr<Route> route = std::move(stack_.back());
        stack_.pop_back();
        route->active_ = false;
        // The loop runs over a copy, so an observer may add or remove observers during the call
        // without disturbing it.
        for (NavigatorObserver* observer : QList(observers_))
            observer->didPop(route.get(), stack_.back().get());
        exiting_.push_back(std::move(route));
    }
    for (auto& route : exiting_) {
        for (NavigatorObserver* observer : QList(observers_))
            observer->didFinishExit(route.get());
        // A route popped earlier and still fading out has already delivered its result; the flag
        // keeps it from completing twice.
        if (!route->completed_) {
            route->completed_ = true;
            emit route->completed(QVariant());
        }
    }
    // The widgets go before the routes they name as their context.
    delete overlayLayer_;
    if (QWidget* screen = firstScreen())
        delete screen;
    exiting_.clear();
    stack_.clear();
}

Navigator* Navigator::maybeOf(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    return nullptr;
}

void Navigator::setFirstScreen(QWidget* screen)
{
    // A later call swaps the widget but keeps the same bottom route, so open overlays and pointers
    // from firstRoute() stay valid. The old screen is deleted later because the call may come from
    // one of its own event handlers.
    if (!stack_.empty()) {
        if (QWidget* old = stack_.front()->widget_)
            old->deleteLater();
        stack_.front()->widget_ = screen;
    } else {
        auto route = std::make_unique<FirstScreenRoute>();
        route->navigator_ = this;
        route->widget_ = screen;
        route->active_ = true;
        stack_.insert(stack_.begin(), std::move(route));
    }
    screen->setParent(this);
    screen->setGeometry(rect());
    RouteContextScope::attach(screen, stack_.front().get());
    screen->show();
    // A newly parented child lands on top of its siblings, so the overlay layer has to be raised
    // above it again.
    overlayLayer_->raise();
}

QWidget* Navigator::firstScreen() const
{
    return stack_.empty() ? nullptr : stack_.front()->widget();
}

Route* Navigator::firstRoute() const
{
    return stack_.empty() ? nullptr : stack_.front().get();
}

Route* Navigator::currentRoute() const
{
    return stack_.empty() ? nullptr : stack_.back().get();
}

QList<Route*> Navigator::routes() const
{
    QList<Route*> list;
    for (const auto& route : stack_)
        list.append(route.get());
    return list;
}

OverlayRoute* Navigator::push(std::unique_ptr<OverlayRoute> route)
{
    Q_ASSERT(!stack_.empty() && "the first screen comes first");
    OverlayRoute* raw = route.get();
    Route* previous = currentRoute();
    raw->navigator_ = this;
    raw->active_ = true;
    // Saved before the new route takes the focus; popRoute uses it to put the focus back.
    raw->previousFocus_ = QApplication::focusWidget();
    stack_.push_back(std::move(route));

    overlayLayer_->setGeometry(rect());
    overlayLayer_->show();
    overlayLayer_->raise();
    QWidget* container = raw->install(overlayLayer_);
    raw->widget_ = container;
    RouteContextScope::attach(container, raw);
    container->raise();
    focusInto(raw);

    for (NavigatorObserver* observer : QList(observers_))
        observer->didPush(raw, previous);
    raw->animateTo(1.0, nullptr);
    return raw;
}

QCoro::Task<QVariant> Navigator::pushAndWait(std::unique_ptr<OverlayRoute> route)
{
    // The push happens during this call, so the route is already showing when the caller receives
    // the task.
    return awaitCompletion(RouteResult(push(std::move(route))));
}

bool Navigator::maybePop(const QVariant& result)
{
    return maybePopRoute(currentRoute(), result);
}

bool Navigator::maybePopRoute(Route* route, const QVariant& result)
{
    if (!route || route != currentRoute() || stack_.size() < 2)
        return false;
    // The route may refuse here. pop() and popUntilFirst() do not ask this question.
    if (!route->willPop())
        return false;
    return popRoute(route, result);
}

bool Navigator::pop(const QVariant& result)
{
    return popRoute(currentRoute(), result);
}

// Only the top route can be popped, and never the first one. The stack is updated before anyone is
// told, so observers and completion listeners already see the route beneath as current.
bool Navigator::popRoute(Route* route, const QVariant& result)
{
    if (!route || route != currentRoute() || stack_.size() < 2)
        return false;
    std::unique_ptr<Route> owned = std::move(stack_.back());
    stack_.pop_back();
    // The cast is valid because push() accepts only OverlayRoute and the size check has ruled out
    // the first screen.
    auto* overlay = static_cast<OverlayRoute*>(owned.get());
    overlay->active_ = false;
    // A route that is fading out takes no more mouse input, so a second click cannot press its
    // buttons again.
    if (QWidget* widget = overlay->widget())
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<QWidget> restore = overlay->previousFocus_;
    exiting_.push_back(std::move(owned));

    Route* current = currentRoute();
    for (NavigatorObserver* observer : QList(observers_))
        observer->didPop(overlay, current);
    // The old focus widget may have been deleted, or may belong to another route; then the current
    // route chooses its own focus.
    if (restore && current && current->widget() && current->widget()->isAncestorOf(restore))
        restore->setFocus(Qt::OtherFocusReason);
    else if (current)
        focusInto(current);

    // animateTo reports the end later, not during the call, so overlay is still alive for the
    // lines below. By then the navigator may be gone, hence the guarded pointer.
    QPointer<Navigator> self(this);
    overlay->animateTo(0.0, [self, overlay] {
        if (self)
            self->finishExit(overlay);
    });
    overlay->completed_ = true;
    emit overlay->completed(result);
    return true;
}

void Navigator::popUntilFirst()
{
    while (stack_.size() > 1)
        pop();
}

void Navigator::finishExit(Route* route)
{
    const auto it = std::find_if(exiting_.begin(), exiting_.end(),
                                 [route](const auto& r) { return r.get() == route; });
    if (it == exiting_.end())
        return;
    // Taken out of the list before the observers are called, yet kept alive to the end of the
    // function, so the widget is deleted before its route.
    std::unique_ptr<Route> owned = std::move(*it);
    exiting_.erase(it);
    for (NavigatorObserver* observer : QList(observers_))
        observer->didFinishExit(owned.get());
    if (QWidget* widget = owned->widget())
        delete widget;
    // When two dialogs close in quick succession, the first to finish leaves the layer visible for
    // the other.
    if (stack_.size() < 2 && exiting_.empty())
        overlayLayer_->hide();
}

void Navigator::focusInto(Route* route)
{
    QWidget* top = route->widget();
    if (!top)
        return;
    // Focus that the content has already set for itself is kept.
    if (top->isAncestorOf(QApplication::focusWidget()))
        return;
    // The focus chain is a ring through the whole window, so the walk skips widgets outside this
    // route and stops on returning to top.
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
        if (top->isAncestorOf(w) && w->isVisibleTo(top) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // With no widget to tab to, the route's own widget takes the focus, so it does not stay in the
    // route beneath.
    top->setFocus(Qt::OtherFocusReason);
}

void Navigator::addObserver(NavigatorObserver* observer)
{
    // Null and repeated registrations are ignored, so an observer hears each event once. Observers
    // are not owned and must be removed before they are deleted.
    if (observer && !observers_.contains(observer))
        observers_.append(observer);
}

void Navigator::removeObserver(NavigatorObserver* observer)
{
    observers_.removeAll(observer);
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    if (QWidget* screen = firstScreen())
        screen->setGeometry(QRect(QPoint(0, 0), event->size()));
    overlayLayer_->setGeometry(QRect(QPoint(0, 0), event->size()));
    // Open and fading containers are both children of the layer, so both keep covering it.
    for (QWidget* child : overlayLayer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setGeometry(overlayLayer_->rect());
}

} // namespace veloran
