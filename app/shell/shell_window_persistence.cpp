/*
 * Connects the window's signals to a WindowStateService that stores the placement. Moves and size
 * changes only schedule a save, while a close request flushes the pending one. The connections are
 * kept in a list so that dispose can cut them before it stops the service.
 */
#include "app/shell/shell_window_persistence.h"

#include "app/shell/window_state_service.h"
#include "engine/async.h"
#include "platform/window_control.h"

namespace veloran {

ShellWindowPersistence::ShellWindowPersistence(PreferencesStore* preferences,
    std::shared_ptr<WindowControl> window, std::shared_ptr<DisplayList> displays,
    std::function<void()> onWindowClosed, QObject* parent)
    : QObject(parent)
    , m_onWindowClosed(std::move(onWindowClosed))
{
    // Without either one no service is made and no signal is connected, so onWindowClosed does not
    // run either.
    if (!preferences || !window)
        return;
    m_service = std::make_unique<WindowStateService>(*preferences,
        std::make_shared<WindowControlStateAdapter>(window),
        std::make_shared<DisplayListBoundsProvider>(std::move(displays)));
    for (auto signal : {&WindowControl::moved, &WindowControl::resized, &WindowControl::maximized,
             &WindowControl::unmaximized}) {
        m_connections.append(connect(window.get(), signal, this, [this] {
            if (m_service)
                m_service->scheduleSave();
        }));
    }
    m_connections.append(connect(window.get(), &WindowControl::closeRequested, this, [this] {
        // Nothing here holds the window open; the exit listener runs once it has closed.
        if (m_service)
            detach(m_service->flushPendingSave());
        if (m_onWindowClosed)
            m_onWindowClosed();
    }));
}

ShellWindowPersistence::~ShellWindowPersistence()
{
    dispose();
}

QCoro::Task<> ShellWindowPersistence::flushPendingSave()
{
    // With no service the caller still gets a task it can await.
    return m_service ? m_service->flushPendingSave() : readyTask();
}

void ShellWindowPersistence::dispose()
{
    // The signals are cut first, so no late move can schedule a save on a disposed service. The
    // service object itself is kept, so its dispose() runs again when the destructor follows an
    // explicit call.
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    if (m_service)
        m_service->dispose();
}

} // namespace veloran
