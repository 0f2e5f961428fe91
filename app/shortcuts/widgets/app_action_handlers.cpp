/*
 * Keeps a handler map in one list at a time: the pending list, or `m_handlers` of the dispatcher
 * above its host. Creating the map or reparenting its host looks the dispatcher up again. Moving
 * an ancestor sends the host no ParentChange, so `registerPending` retries the maps still waiting.
 */
#include "app/shortcuts/widgets/app_action_handlers.h"

#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/widgets/route_context.h"

#include <QEvent>
#include <QList>
#include <QWidget>

namespace veloran {

namespace {

// Handlers not registered with any dispatcher, in creation order.
QList<AppActionHandlers*>& pendingHandlers()
{
    static QList<AppActionHandlers*> pending;
    return pending;
}

} // namespace

AppActionHandlers::AppActionHandlers(
    QWidget* host, AppActionCallbacks actions, bool enabled, bool whenHidden)
    : QObject(host)
    , m_host(host)
    , m_actions(std::move(actions))
    , m_enabled(enabled)
    , m_whenHidden(whenHidden)
{
    // Must come before `updateRegistration`: when no dispatcher is found, `setDispatcher` sees
    // null equal to null and returns without touching any list.
    pendingHandlers().append(this);
    host->installEventFilter(this);
    updateRegistration();
}

AppActionHandlers::~AppActionHandlers()
{
    // Leaving a dispatcher puts the map on the pending list, so the removal below has to come
    // second.
    setDispatcher(nullptr);
    pendingHandlers().removeOne(this);
}

void AppActionHandlers::setActions(AppActionCallbacks actions)
{
    m_actions = std::move(actions);
}

void AppActionHandlers::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

void AppActionHandlers::setWhenHidden(bool whenHidden)
{
    m_whenHidden = whenHidden;
}

AppActionCallback AppActionHandlers::callbackFor(AppAction action) const
{
    if (!m_enabled)
        return {};
    const auto it = m_actions.find(action);
    if (it == m_actions.end())
        return {};
    if (!m_whenHidden && !m_host->isVisible())
        return {};
    if (const RouteContext* route = RouteContextScope::find(m_host);
        route && !route->isCurrentRoute())
        return {};
    return it->second;
}

bool AppActionHandlers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::ParentChange)
        updateRegistration();
    return false;
}

void AppActionHandlers::updateRegistration()
{
    setDispatcher(AppActionDispatcher::maybeOf(m_host));
}

void AppActionHandlers::setDispatcher(AppActionDispatcher* dispatcher)
{
    if (dispatcher == m_dispatcher)
        return;
    if (m_dispatcher)
        m_dispatcher->m_handlers.removeOne(this);
    else
        pendingHandlers().removeOne(this);
    m_dispatcher = dispatcher;
    // Appending makes a moved map the newest one of its dispatcher, hence the first asked.
    if (m_dispatcher)
        m_dispatcher->m_handlers.append(this);
    else
        pendingHandlers().append(this);
}

void AppActionHandlers::registerPending()
{
    // Copy: registering removes entries from the pending list.
    const QList<AppActionHandlers*> pending = pendingHandlers();
    for (AppActionHandlers* handlers : pending)
        handlers->updateRegistration();
}

} // namespace veloran
