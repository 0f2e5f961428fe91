#pragma once

#include "app/app_export.h"
#include "app/widgets/navigator.h"
#include "app/widgets/route_context.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

class QWidget;

namespace veloran {

// One entry of a navigator's stack: its first screen, or a dialog or popover shown above it.
// Owned by the navigator; its widget is attached as the RouteContext of everything in it.
class VELORAN_APP_EXPORT Route : public QObject, public RouteContext
{
    Q_OBJECT

public:
    ~Route() override;

    Navigator* navigator() const { return m_navigator; }
    // The route's top widget (null until pushed).
    QWidget* widget() const { return m_widget; }

    // In the navigator's stack (false once popped, also while its exit transition runs).
    bool isActive() const { return m_active; }
    bool isCurrentRoute() const override;

    // Pop-up routes (dialogs, popovers, menus) are drawn over the first screen.
    virtual bool isPopup() const { return false; }
    // Modal routes block everything below them.
    virtual bool isModal() const { return false; }
    // Asked before a pop the user starts (Escape, a barrier click, maybePop); false keeps the
    // route.
    virtual bool willPop() { return true; }

signals:
    // The route left the stack with its result (an invalid QVariant when dismissed). Always
    // emitted once, before the route is deleted, also when its navigator goes.
    void completed(const QVariant& result);

protected:
    Route() = default;

private:
    friend class Navigator;

    QPointer<Navigator> m_navigator;
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_previousFocus;
    bool m_active = false;
    bool m_completed = false;
};

} // namespace veloran
