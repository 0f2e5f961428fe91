#pragma once

#include "app/app_core_export.h"
#include "engine/method_result.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class BinaryMessenger;
class KeyboardShortcutsController;

// The shell's end of "veloran/app_menu": it answers the host's menu calls through `handler`
// while it lives, and mirrors the Settings action's shortcut into the host's Settings item,
// sending it only when it differs from what was sent last. Without a messenger it does
// nothing.
class VELORAN_APP_CORE_EXPORT ShellAppMenu : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<QCoro::Task<MethodResult>(MethodCall call)>;

    ShellAppMenu(BinaryMessenger* messenger, Handler handler, QObject* parent = nullptr);
    ~ShellAppMenu() override;

    // Follows `controller` (null: none); sends its Settings shortcut now and on every change.
    void setShortcutsController(KeyboardShortcutsController* controller);

    // Removes the handler; later calls find none.
    void dispose();

private:
    void syncSettingsMenuShortcut();

    QPointer<BinaryMessenger> m_messenger;
    bool m_handlerInstalled = false;
    QPointer<KeyboardShortcutsController> m_shortcutsController;
    QMetaObject::Connection m_shortcutsConnection;
    std::optional<QString> m_lastSettingsMenuShortcutArguments;
};

} // namespace veloran
