/*
 * Connects the shell to the host's application menu over one method channel, in both directions.
 * Incoming calls go to the handler given at construction; outgoing, a change of the shortcuts
 * controller leads to syncSettingsMenuShortcut(), which sends the Settings shortcut as a detached
 * task. dispose() ends both directions and may be called more than once.
 */
#include "app/shell/shell_app_menu.h"

#include "app/log/debug_print.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/mac_menu_shortcut.h"
#include "engine/async.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QCborMap>
#include <QCborValue>

namespace veloran {

namespace {

const QString appMenuChannelName = QStringLiteral("veloran/app_menu");

// Takes its arguments by value because it runs detached and may outlive the ShellAppMenu. An
// unsuccessful result and a thrown std::exception both end as one printed line.
QCoro::Task<> sendSettingsShortcut(QPointer<BinaryMessenger> messenger, QCborMap arguments)
{
    if (!messenger)
        co_return;
    MethodChannel channel(appMenuChannelName, messenger);
    QString failure;
    try {
        const MethodResult result = co_await channel.invokeMethod(
            QStringLiteral("setSettingsShortcut"), QCborValue(arguments));
        if (!result.isSuccess())
            failure = result.describe();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        debugPrint(QStringLiteral("Settings menu shortcut not updated: ") + failure);
}

} // namespace

ShellAppMenu::ShellAppMenu(BinaryMessenger* messenger, Handler handler, QObject* parent)
    : QObject(parent)
    , m_messenger(messenger)
{
    if (!m_messenger)
        return;
    MethodChannel(appMenuChannelName, m_messenger)
        .setMethodCallHandler(
            [self = QPointer<ShellAppMenu>(this), handler = std::move(handler)](MethodCall call) {
                // Covers a call that arrives after this object has gone; the host still gets an
                // answer.
                if (!self || !handler)
                    return readyTask(MethodResult::success());
                return handler(std::move(call));
            });
    m_handlerInstalled = true;
}

ShellAppMenu::~ShellAppMenu()
{
    dispose();
}

void ShellAppMenu::dispose()
{
    disconnect(m_shortcutsConnection);
    // Without a controller, syncSettingsMenuShortcut() returns at once.
    m_shortcutsController = nullptr;
    if (!m_handlerInstalled || !m_messenger)
        return;
    MethodChannel(appMenuChannelName, m_messenger).setMethodCallHandler({});
    m_handlerInstalled = false;
}

void ShellAppMenu::setShortcutsController(KeyboardShortcutsController* controller)
{
    if (controller == m_shortcutsController)
        return;
    // Cut first, so changes of the previous controller no longer reach this object.
    disconnect(m_shortcutsConnection);
    m_shortcutsController = controller;
    if (controller) {
        m_shortcutsConnection = connect(controller, &KeyboardShortcutsController::changed, this,
            &ShellAppMenu::syncSettingsMenuShortcut);
    }
    syncSettingsMenuShortcut();
}

void ShellAppMenu::syncSettingsMenuShortcut()
{
    if (!m_shortcutsController)
        return;
    std::optional<AppShortcut> shortcut;
    for (const AppShortcut& candidate :
        m_shortcutsController->allShortcutsFor(AppAction::settings)) {
        // The first shortcut with a Mac key equivalent wins; when there is none, the arguments are
        // built from an empty optional.
        if (macKeyEquivalent(candidate.key())) {
            shortcut = candidate;
            break;
        }
    }
    const QCborMap arguments = macMenuShortcutArguments(shortcut);
    const QString text = QCborValue(arguments).toDiagnosticNotation(QCborValue::Compact);
    // No text is remembered before the first sync, so that one is sent whatever it holds.
    if (text == m_lastSettingsMenuShortcutArguments)
        return;
    m_lastSettingsMenuShortcutArguments = text;
    detach(sendSettingsShortcut(m_messenger, arguments));
}

} // namespace veloran
