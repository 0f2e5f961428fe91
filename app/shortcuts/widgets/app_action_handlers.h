#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action_callbacks.h"

#include <QObject>

class QWidget;

namespace veloran {

class AppActionDispatcher;

// What a screen does for each action. It lives on `host` (as its child) and registers with
// the AppActionDispatcher above host as soon as host is placed under one; the newest
// registration is asked first. A map answers only while it is enabled, its route (if any) is
// the current one, and host is visible or `whenHidden` is set.
class VELORAN_APP_EXPORT AppActionHandlers : public QObject
{
    Q_OBJECT

public:
    AppActionHandlers(QWidget* host, AppActionCallbacks actions, bool enabled, bool whenHidden);
    ~AppActionHandlers() override;

    QWidget* host() const { return m_host; }
    const AppActionCallbacks& actions() const { return m_actions; }
    bool isEnabled() const { return m_enabled; }
    bool whenHidden() const { return m_whenHidden; }
    AppActionDispatcher* dispatcher() const { return m_dispatcher; }

    // Changing these keeps the registration where it is.
    void setActions(AppActionCallbacks actions);
    void setEnabled(bool enabled);
    void setWhenHidden(bool whenHidden);

    // The callback for the action when this map may answer now; empty otherwise.
    AppActionCallback callbackFor(AppAction action) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class AppActionDispatcher;

    // Moves the registration to the dispatcher now above host, if it differs.
    void updateRegistration();
    void setDispatcher(AppActionDispatcher* dispatcher);
    // Handlers whose host was not yet under a dispatcher look again.
    static void registerPending();

    QWidget* m_host;
    AppActionCallbacks m_actions;
    bool m_enabled;
    bool m_whenHidden;
    AppActionDispatcher* m_dispatcher = nullptr;
};

} // namespace veloran
