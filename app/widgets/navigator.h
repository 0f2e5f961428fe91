#pragma once

#include "app/app_export.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace veloran {

class NavigatorObserver;
class OverlayRoute;
class Route;

// One per main window: a stack of routes whose base is the first screen. Dialogs and
// popovers are overlay routes, child widgets of an overlay layer that lies above the first
// screen; so their widgets see the scopes attached above the navigator and none of the
// first screen's. Observers hear of every push, pop and finished exit.
class VELORAN_APP_EXPORT Navigator : public QWidget
{
    Q_OBJECT

public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator whose screens contain `context`, or null.
    static Navigator* maybeOf(const QWidget* context);

    // Makes `screen` (reparented, owned) the first screen, the base route.
    void setFirstScreen(QWidget* screen);
    QWidget* firstScreen() const;
    QWidget* overlayLayer() const { return m_overlayLayer; }

    Route* firstRoute() const;
    Route* currentRoute() const;
    // The routes in the stack, the first screen's first.
    QList<Route*> routes() const;

    // Shows the route above the current one and answers it.
    OverlayRoute* push(std::unique_ptr<OverlayRoute> route);
    // Pushes the route and completes with its result once it has left the stack (an invalid
    // QVariant when dismissed). Check what you touch afterwards: the screens may be gone.
    QCoro::Task<QVariant> pushAndWait(std::unique_ptr<OverlayRoute> route);

    // Pops the current overlay route if it allows it; false when there is none or it refused.
    bool maybePop(const QVariant& result = {});
    // The same, only when `route` is the current route.
    bool maybePopRoute(Route* route, const QVariant& result = {});
    // Pops the current overlay route without asking; false when there is none.
    bool pop(const QVariant& result = {});
    // Pops `route` without asking, only when it is the current route.
    bool popRoute(Route* route, const QVariant& result = {});
    // Pops every overlay route, the topmost first, back to the first screen.
    void popUntilFirst();

    // Makes `widget` a child of the navigator that stays above every route, dialogs' scrims
    // included (the messages the screens float over themselves). Its geometry is the caller's.
    void keepAboveRoutes(QWidget* widget);

    void addObserver(NavigatorObserver* observer);
    void removeObserver(NavigatorObserver* observer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void finishExit(Route* route);
    void focusInto(Route* route);
    void raiseKeptAbove();

    QWidget* m_overlayLayer;
    std::vector<std::unique_ptr<Route>> m_stack;
    std::vector<std::unique_ptr<Route>> m_exiting;
    QList<NavigatorObserver*> m_observers;
    QList<QPointer<QWidget>> m_keptAbove;
};

} // namespace veloran
