#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace veloran {

class DisplayList;
class PreferencesStore;
class WindowControl;
class WindowStateService;

// The shell's window placement: saved a while after the window last moved, resized,
// maximised or unmaximised, and at once when it closes. Inactive unless the preferences store
// and the window are given.
class VELORAN_APP_CORE_EXPORT ShellWindowPersistence : public QObject
{
    Q_OBJECT

public:
    // `onWindowClosed` runs after the pending save has started, when the window closes.
    ShellWindowPersistence(PreferencesStore* preferences, std::shared_ptr<WindowControl> window,
        std::shared_ptr<DisplayList> displays, std::function<void()> onWindowClosed,
        QObject* parent = nullptr);
    ~ShellWindowPersistence() override;

    // Completes once a pending save is written; at once when there is none.
    QCoro::Task<> flushPendingSave();
    // Stops listening to the window and drops a pending save.
    void dispose();

private:
    std::unique_ptr<WindowStateService> m_service;
    std::function<void()> m_onWindowClosed;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace veloran
