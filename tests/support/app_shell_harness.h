#pragma once

// The shell inside the real root application, composed by the application's own builder
// (makeAppShellBuilder) over a real preferences file and the test's plug-ins (the package
// information, and whatever the test registers before the shell is built). Its stand-ins
// replace only the quit steps (recorded in `steps` instead of deleting the run's archive and
// closing the run's log). Everything else is the program's, the document holders included:
// the shell and the hub's pages share the process-wide ones, which each harness first returns
// to the state of a new run (no document, nothing published).

#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/pdf_navigation_settings_scope.h"
#include "app/shell/navigation_history_controller.h"
#include "app/shell/widgets/app_shell.h"
#include "app/shell/widgets/my_app.h"
#include "app/shell/widgets/side_menu.h"
#include "app/shell/widgets/side_menu_destination.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/startup/widgets/app_shell_composition.h"
#include "app/theme/system_brightness_monitor.h"
#include "app/web_pages/web_view_click_barrier.h"
#include "app/web_pages/web_view_cover.h"
#include "app/web_pages/widgets/popover_web_view_click_guard.h"
#include "app/web_pages/widgets/web_view_cover_observer.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "pdfview/pdf_viewer_controller.h"
#include "platform/json_file_preferences_store.h"
#include "platform/plugin_keys.h"
#include "platform/widgets/web_view_window_surface.h"
#include "support/await.h"
#include "support/fake_package_info.h"
#include "support/posted_calls.h"

#include <QDBusConnection>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace veloran::test {

// What the test's host gives the root: plug-ins registered beside the package information
// (the web-view factory, say) before the root reads the registry, and the far end of the
// host's channels (none: no host answers).
struct ShellHarnessHost
{
    std::function<void(PluginRegistry&)> plugins;
    BinaryMessenger* messenger = nullptr;
};

class ShellHarness
{
public:
    using Customize = std::function<void(AppShellOptions&)>;
    using Host = ShellHarnessHost;

    static MyApp::Config withThemeMode(MyApp::Config config, ThemeMode mode)
    {
        config.initialThemeMode = mode;
        return config;
    }

    // Starts in `initialThemeMode` with no desktop to follow (system mode then reads light).
    ShellHarness(
        Customize customize, MyApp::Config config, ThemeMode initialThemeMode, Host host = {})
        : ShellHarness(std::move(customize), withThemeMode(std::move(config), initialThemeMode),
            std::make_unique<SystemBrightnessMonitor>(QDBusConnection(QStringLiteral("none"))),
            std::move(host))
    { }

    // `desktop`: the desktop's brightness to follow, with the theme mode of `config`; without
    // one there is no desktop and the theme is light.
    explicit ShellHarness(Customize customize = {}, MyApp::Config config = {},
        std::unique_ptr<SystemBrightnessMonitor> desktop = {}, Host host = {})
        : m_customize(std::move(customize))
    {
        config.preferences = &store;
        if (!desktop) {
            config.initialThemeMode = ThemeMode::light;
            desktop = std::make_unique<SystemBrightnessMonitor>(
                QDBusConnection(QStringLiteral("none")));
        }
        MyApp::ReaderSettingsFactory readerSettings = [](PreferencesStore* preferences,
                                                          QWidget* firstScreen) {
            auto controller = std::make_unique<PdfNavigationSettingsController>(preferences,
                PdfNavigationTabId::tableOfContent, PdfPageDistribution::verticalSingle, true);
            PdfNavigationSettingsScope::attach(firstScreen, controller.get());
            return std::unique_ptr<QObject>(std::move(controller));
        };
        resetDocumentHolders();
        registry.registerPlugin(packageInfoPluginKey,
            std::shared_ptr<PackageInfo>(std::make_shared<FakePackageInfo>()));
        if (host.plugins)
            host.plugins(registry);
        const MyApp::ShellBuilder program
            = makeAppShellBuilder(registry, host.messenger, [this](AppShellOptions& options) {
                  options.deleteLogsArchive = [this] {
                      steps.append("deleteLogsArchive");
                      return done();
                  };
                  options.flushLog = [this] {
                      steps.append("flushLog");
                      return done();
                  };
                  if (m_customize)
                      m_customize(options);
              });
        MyApp::ShellBuilder shellBuilder
            = [this, program](QWidget* parent, const MyApp::Config& c) {
                  shell = qobject_cast<AppShell*>(program(parent, c));
                  return shell;
              };
        app = std::make_unique<MyApp>(config, std::move(readerSettings), std::move(shellBuilder),
            std::vector<NavigatorObserver*> {&webViewCoverObserver, &popoverClickGuard},
            std::move(desktop));
        app->resize(1024, 768);
        // As the host readies its window: the web pages' views arrive after the first frame.
        prepareWindowForWebViews(app.get());
    }

    static QCoro::Task<> done() { co_return; }

    // Closes what an earlier shell of the process left in the document holders.
    static void resetDocumentHolders()
    {
        for (SharedPdfViewerControllerHolder* holder :
            {&handbookPdfViewerControllerHolder(), &userManualPdfViewerControllerHolder()}) {
            holder->controller()->setDocument(nullptr);
            holder->replaceDocumentRef(nullptr);
            holder->replaceTextSearcher(nullptr);
            holder->replaceOutline(std::nullopt);
        }
    }

    void show()
    {
        app->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }

    // Runs the queued work (deferred shell changes, tasks that completed).
    static void settle() { runPostedCalls(); }

    // A key press as the application-wide dispatcher sees it; whether it was handled.
    bool press(int qtKey, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
        return app->dispatcher()->handleKeyEvent(event);
    }

    int location() const { return shell->controller().currentLocation(); }
    QList<int> locations() const { return shell->controller().history().locations(); }

    // Chooses a root destination in the side menu as the user does.
    void chooseInSideMenu(int index)
    {
        shell->openDrawer();
        SideMenuDestination* entry = shell->sideMenu()->destination(index);
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    }

    PluginRegistry registry;
    QTemporaryDir dir;
    JsonFilePreferencesStore store {dir.filePath(QStringLiteral("preferences.json"))};
    SharedPdfViewerControllerHolder& handbook = handbookPdfViewerControllerHolder();
    SharedPdfViewerControllerHolder& userManual = userManualPdfViewerControllerHolder();
    QStringList steps;
    // As the root attaches them; outlive the app.
    WebViewCoverObserver webViewCoverObserver {WebViewCover::instance()};
    PopoverWebViewClickGuard popoverClickGuard {WebViewClickBarrier::instance()};
    std::unique_ptr<MyApp> app;
    AppShell* shell = nullptr;

private:
    Customize m_customize;
};

} // namespace veloran::test
