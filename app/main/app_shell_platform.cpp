// The shell's side of the host and the window: the application menu, the Settings shortcut
// mirrored into it, the window placement, the start-up notices and the quit sequence.

#include "app/controllers/keyboard_shortcuts_controller.h"
#include "app/controllers/keyboard_shortcuts_scope.h"
#include "app/controllers/update_notice_controller.h"
#include "app/controls/about_app_dialog.h"
#include "app/controls/app_bar.h"
#include "app/main/app_shell.h"
#include "app/navigation/destinations.h"
#include "app/navigation/navigator.h"
#include "app/services/app_log_service.h"
#include "app/services/support_email_service.h"
#include "app/services/window_state_service.h"
#include "app/shortcuts/mac_menu_shortcut.h"
#include "app/util/debug_print.h"
#include "engine/async.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"
#include "platform/window_control.h"

#include <QCborMap>
#include <QCborValue>
#include <QTimer>

namespace veloran {

namespace {

const QString appMenuChannelName = QStringLiteral("veloran/app_menu");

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

QCoro::Task<MethodResult> appMenuCall(QPointer<AppShell> shell, MethodCall call)
{
    if (!shell)
        co_return MethodResult::success();
    if (call.method == QLatin1String("showAbout")) {
        detach(showAboutAppDialog(shell));
    } else if (call.method == QLatin1String("showSettings")) {
        if (Navigator* navigator = Navigator::maybeOf(shell))
            navigator->popUntilFirst();
        shell->navigateFromShortcut(settingsDestinationIndex);
    } else if (call.method == QLatin1String("showUserManual")) {
        if (Navigator* navigator = Navigator::maybeOf(shell))
            navigator->popUntilFirst();
        if (const AppActionCallback handler
            = shell->actionHandlers()->actions().at(AppAction::userManual))
            handler();
    }
    co_return MethodResult::success();
}

QCoro::Task<> showStartupNotices(
    QPointer<AppShell> shell, std::function<QCoro::Task<>(QWidget*)> showShortcutNotices)
{
    // The release check never opens over the shortcut notice.
    if (shell && showShortcutNotices)
        co_await showShortcutNotices(shell);
    if (!shell)
        co_return;
    if (UpdateNoticeController* notices = UpdateNoticeScope::maybeOf(shell))
        co_await notices->check();
}

// Each step runs whatever happened to the one before: the window must close even when the
// placement, the archive or the log cannot be finished.
QCoro::Task<> runQuitSequence(
    QCoro::Task<> savePlacement, std::vector<std::function<QCoro::Task<>()>> steps)
{
    const auto report = [](const std::exception_ptr& error) {
        debugPrint(QStringLiteral("Quit flow error: ") + describeException(error));
    };
    try {
        co_await std::move(savePlacement);
    } catch (...) {
        report(std::current_exception());
    }
    for (const auto& step : steps) {
        try {
            co_await step();
        } catch (...) {
            report(std::current_exception());
        }
    }
}

QCoro::Task<> deleteArchiveThenFlushLog(
    std::function<QCoro::Task<>()> deleteLogsArchive, std::function<QCoro::Task<>()> flushLog)
{
    co_await deleteLogsArchive();
    co_await flushLog();
}

} // namespace

// --- application menu -----------------------------------------------------------------------

void AppShell::installAppMenuHandler()
{
    if (!messenger_)
        return;
    MethodChannel channel(appMenuChannelName, messenger_);
    channel.setMethodCallHandler([self = QPointer<AppShell>(this)](MethodCall call) {
        return appMenuCall(self, std::move(call));
    });
    appMenuHandlerInstalled_ = true;
}

void AppShell::removeAppMenuHandler()
{
    if (!appMenuHandlerInstalled_ || !messenger_)
        return;
    MethodChannel(appMenuChannelName, messenger_).setMethodCallHandler({});
    appMenuHandlerInstalled_ = false;
}

QCoro::Task<MethodResult> AppShell::handleAppMenuCall(MethodCall call)
{
    return appMenuCall(QPointer<AppShell>(this), std::move(call));
}

void AppShell::lookUpShortcutsController()
{
    KeyboardShortcutsController* controller = KeyboardShortcutsScope::maybeOf(this);
    if (controller == shortcutsController_)
        return;
    disconnect(shortcutsConnection_);
    shortcutsController_ = controller;
    if (controller) {
        shortcutsConnection_
            = connect(controller, &KeyboardShortcutsController::changed, this, [this] {
                  syncSettingsMenuShortcut();
                  if (appBar_)
                      appBar_->refreshHints();
              });
    }
    syncSettingsMenuShortcut();
    if (appBar_)
        appBar_->refreshHints();
}

void AppShell::syncSettingsMenuShortcut()
{
    if (!shortcutsController_)
        return;
    std::optional<AppShortcut> shortcut;
    for (const AppShortcut& candidate :
        shortcutsController_->allShortcutsFor(AppAction::settings)) {
        if (macKeyEquivalent(candidate.key())) {
            shortcut = candidate;
            break;
        }
    }
    const QCborMap arguments = macMenuShortcutArguments(shortcut);
    const QString text = QCborValue(arguments).toDiagnosticNotation(QCborValue::Compact);
    if (text == lastSettingsMenuShortcutArguments_)
        return;
    lastSettingsMenuShortcutArguments_ = text;
    detach(sendSettingsShortcut(messenger_, arguments));
}

// --- window ---------------------------------------------------------------------------------

void AppShell::initializeDesktopWindowPersistence()
{
    if (!options_.preferences || !options_.windowControl)
        return;
    windowStateService_ = std::make_unique<WindowStateService>(*options_.preferences,
        std::make_shared<WindowControlStateAdapter>(options_.windowControl),
        std::make_shared<DisplayListBoundsProvider>(options_.displays));
    WindowControl* window = options_.windowControl.get();
    for (auto signal : {&WindowControl::moved, &WindowControl::resized, &WindowControl::maximized,
             &WindowControl::unmaximized}) {
        windowConnections_.push_back(connect(window, signal, this, [this] {
            if (windowStateService_)
                windowStateService_->scheduleSave();
        }));
    }
    windowConnections_.push_back(
        connect(window, &WindowControl::closeRequested, this, &AppShell::handleWindowClosed));
}

void AppShell::disposeDesktopWindowPersistence()
{
    for (const QMetaObject::Connection& connection : windowConnections_)
        disconnect(connection);
    windowConnections_.clear();
    if (windowStateService_)
        windowStateService_->dispose();
}

void AppShell::handleWindowClosed()
{
    // Nothing here holds the window open; the exit listener runs once it has closed.
    if (windowStateService_)
        detach(windowStateService_->flushPendingSave());
    detach(deleteArchiveThenFlushLog(deleteLogsArchiveStep(), flushLogStep()));
}

std::function<QCoro::Task<>()> AppShell::deleteLogsArchiveStep() const
{
    if (options_.deleteLogsArchive)
        return options_.deleteLogsArchive;
    return [] { return SupportEmailService::instance().deleteLogsArchive(); };
}

std::function<QCoro::Task<>()> AppShell::flushLogStep() const
{
    if (options_.flushLog)
        return options_.flushLog;
    return [] { return AppLogService::instance().flushAndClose(); };
}

QCoro::Task<> AppShell::quitApplication()
{
    QCoro::Task<> savePlacement
        = windowStateService_ ? windowStateService_->flushPendingSave() : readyTask();
    std::vector<std::function<QCoro::Task<>()>> steps {deleteLogsArchiveStep(), flushLogStep()};
    if (std::shared_ptr<WindowControl> window = options_.windowControl) {
        steps.push_back([window]() -> QCoro::Task<> {
            window->close();
            return readyTask();
        });
    }
    return runQuitSequence(std::move(savePlacement), std::move(steps));
}

// --- first frame ----------------------------------------------------------------------------

void AppShell::runStartupNoticesAfterFirstFrame()
{
    if (startupNoticesDone_)
        return;
    startupNoticesDone_ = true;
    QTimer::singleShot(0, this, [this] {
        detach(showStartupNotices(QPointer<AppShell>(this), options_.showShortcutUpdateNotices));
    });
}

// --- the run's shell ------------------------------------------------------------------------

MyApp::ShellBuilder makeAppShellBuilder(const PluginRegistry& registry, BinaryMessenger* messenger)
{
    std::shared_ptr<WindowControl> window = registry.plugin(windowControlPluginKey);
    std::shared_ptr<DisplayList> displays = registry.plugin(displayListPluginKey);
    QPointer<BinaryMessenger> appMessenger(messenger);
    return [window, displays, appMessenger](QWidget* parent, const MyApp::Config& config) {
        AppShellOptions options;
        options.handbookPdfDownloadService = config.handbookPdfDownloadService;
        options.userManualPdfDownloadService = config.userManualPdfDownloadService;
        options.messenger = appMessenger;
        options.preferences = config.preferences;
        options.windowControl = window;
        options.displays = displays;
        return new AppShell(std::move(options), parent);
    };
}

} // namespace veloran
