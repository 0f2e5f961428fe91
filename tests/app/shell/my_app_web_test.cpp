/*
 * Checks how the application object wires the desktop's appearance, the saved theme mode and its
 * controllers to the widgets beneath it. A private D-Bus bus plays the desktop portal where its
 * signals matter, and a disconnected monitor is used elsewhere. Widgets find controllers through
 * scopes attached to their ancestors, so a probe widget placed inside the shell or a dialog shows
 * what each can reach. Preferences live in a temporary JSON file and have to be written before the
 * configuration is built, as the initial mode is read at that point.
 */
#include "app/release_check/widgets/update_notice_scope.h"
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/resources_hub/widgets/resources_menu_settings_scope.h"
#include "app/settings/widgets/settings_resetter_scope.h"
#include "app/shell/widgets/my_app.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/theme/system_brightness_monitor.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_resources_settings_controller.h"
#include "app/web_pages/widgets/web_resources_settings_scope.h"
#include "app/widgets/active_root_destination_scope.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/theme_controller_scope.h"
#include "engine/async.h"
#include "platform/json_file_preferences_store.h"
#include "support/await.h"
#include "support/fake_desktop_portal.h"
#include "support/requirement.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

using test::PrivateDesktopBus;

TEST(SystemBrightnessMonitor, ReadsThePortalAndFollowsItsChanges)
{
    PrivateDesktopBus bus;
    VELORAN_REQUIRE(bus.ok(), "dbus-daemon");
    {
        // No portal on the bus: light.
        SystemBrightnessMonitor monitor(bus.client(), 300);
        EXPECT_EQ(monitor.brightness(), Brightness::light);
    }
    // In these tests scheme 1 means dark, while 2 and 0 both mean light.
    bus.startPortal(1);
    SystemBrightnessMonitor monitor(bus.client(), 2000);
    // There is no wait in between, so the first reading has to be complete when the constructor
    // returns.
    EXPECT_EQ(monitor.brightness(), Brightness::dark);

    // The spy is attached after construction and therefore sees later changes, not the initial
    // reading.
    QSignalSpy spy(&monitor, &SystemBrightnessMonitor::brightnessChanged);
    bus.setScheme(2);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(monitor.brightness(), Brightness::light);
    // The raw value goes from 2 to 0 but the brightness stays light, so the wait below has to time
    // out.
    bus.setScheme(0);
    EXPECT_FALSE(spy.wait(300)) << "no preference is light too: no change";
    bus.setScheme(1);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(monitor.brightness(), Brightness::dark);
}

// Stands in for the reader settings controller of the reader's own code.
class FakeReaderSettings : public QObject, public SettingsResetTarget
{
public:
    bool isAtFactoryDefaults() const override { return true; }
    // The restorer finishes at once and changes nothing, in line with settings that always report
    // their defaults.
    SettingsRestore restorerForCurrentValues() const override
    {
        return [] { return readyTask(); };
    }
    QCoro::Task<> resetToFactoryDefaults() override { return readyTask(); }
};

MyApp::ReaderSettingsFactory fakeReaderSettings()
{
    // Follows the contract MyApp expects of the factory: attach the reset scope to the first
    // screen and hand back the object that backs it. The preferences store is ignored.
    return [](PreferencesStore*, QWidget* firstScreen) -> std::unique_ptr<QObject> {
        auto settings = std::make_unique<FakeReaderSettings>();
        // The scope gets a plain pointer while ownership goes to the caller, which has to keep the
        // object alive for as long as the scope is used.
        PdfNavigationSettingsResetScope::attach(firstScreen, settings.get());
        return settings;
    };
}

std::unique_ptr<SystemBrightnessMonitor> noDesktop()
{
    // No connection is registered under this name, so the monitor gets a disconnected bus and the
    // appearance of the machine running the tests cannot leak in.
    return std::make_unique<SystemBrightnessMonitor>(QDBusConnection(QStringLiteral("none")));
}

class MyAppTest : public ::testing::Test
{
protected:
    // The initial mode is read from the store on this call, so a test that wants a saved mode has
    // to write it first.
    MyApp::Config config()
    {
        MyApp::Config c;
        c.preferences = &store;
        c.initialThemeMode = ThemeController::readInitialMode(store);
        return c;
    }

    QString fileText() const
    {
        QFile file(path);
        // A file that does not exist yet reads as an empty string, which is how a test can tell
        // that nothing was written.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The order of these members matters: path is built from dir and store from path, and on
    // destruction the store goes before the directory is removed.
    QTemporaryDir dir;
    QString path = dir.filePath("preferences.json");
    JsonFilePreferencesStore store {path};
};

TEST_F(MyAppTest, InSystemModeTheDesktopsAppearanceDrivesTheThemeWithoutAWrite)
{
    PrivateDesktopBus bus;
    VELORAN_REQUIRE(bus.ok(), "dbus-daemon");
    // The portal starts out light, so the later switch to scheme 1 is a real change.
    bus.startPortal(2);
    MyApp app(config(), fakeReaderSettings(), {}, {},
        std::make_unique<SystemBrightnessMonitor>(bus.client(), 2000));
    EXPECT_EQ(app.brightness(), Brightness::light);

    QSignalSpy spy(&app, &MyApp::themeChanged);
    bus.setScheme(1);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(app.brightness(), Brightness::dark);
    // The new theme has to reach the widgets too, not just the value that MyApp reports.
    EXPECT_EQ(app.firstScreen()->palette().color(QPalette::Window),
        buildAppTheme(Brightness::dark).colorScheme.surface);
    EXPECT_EQ(fileText(), QString()) << "following the desktop writes nothing";

    // A chosen mode wins over the desktop until the reset.
    test::awaitTask(app.themeController()->setDarkMode(false));
    // The desktop still reports dark from the step above, so light can only come from the chosen
    // mode.
    EXPECT_EQ(app.brightness(), Brightness::light);
    bus.setScheme(1);
    // A themeChanged signal alone does not fail this check; it fails when a signal arrives and
    // dark is in force.
    EXPECT_FALSE(spy.wait(300) && app.brightness() == Brightness::dark);
    // The reset drops the chosen mode. The desktop still reports scheme 1, so dark returns without
    // a new portal signal.
    test::awaitTask(app.themeController()->resetToFactoryDefaults());
    EXPECT_EQ(app.brightness(), Brightness::dark);
}

TEST_F(MyAppTest, DialogsSeeTheShortcutAndReleaseScopesAndTheDispatcherOnly)
{
    // Filled in by the shell builder, which MyApp runs inside its constructor. The probe stands
    // where the real shell would be.
    QWidget* shellProbe = nullptr;
    MyApp app(
        config(), fakeReaderSettings(),
        [&](QWidget* parent, const MyApp::Config&) {
            shellProbe = new QWidget(parent);
            return shellProbe;
        },
        {}, noDesktop());

    ASSERT_NE(shellProbe, nullptr);
    EXPECT_EQ(&ThemeControllerScope::of(shellProbe), app.themeController());
    // The scope deals in the SettingsResetTarget base, so the controller is cast to that base
    // before the two addresses are compared.
    EXPECT_EQ(&PdfNavigationSettingsResetScope::of(shellProbe),
        dynamic_cast<SettingsResetTarget*>(app.pdfNavigationSettingsController()));
    EXPECT_EQ(&WebResourcesSettingsScope::of(shellProbe), app.webResourcesSettingsController());
    EXPECT_EQ(&ResourcesMenuSettingsScope::of(shellProbe), app.resourcesMenuSettingsController());
    EXPECT_EQ(KeyboardShortcutsScope::maybeOf(shellProbe), app.keyboardShortcutsController());
    EXPECT_EQ(UpdateNoticeScope::maybeOf(shellProbe), app.updateNoticeController());
    EXPECT_EQ(AppActionDispatcher::maybeOf(shellProbe), app.dispatcher());
    EXPECT_NO_THROW(settingsResetterOf(shellProbe));

    QWidget* dialogContent = nullptr;
    // The dialog's content is built during push, which is why the pointer can be checked right
    // afterwards. It does not sit below the first screen, so scopes attached there are out of its
    // reach.
    app.navigator()->push(std::make_unique<DialogRoute>([&](DialogRoute*, QWidget* parent) {
        dialogContent = new QWidget(parent);
        return dialogContent;
    }));
    ASSERT_NE(dialogContent, nullptr);
    EXPECT_EQ(KeyboardShortcutsScope::maybeOf(dialogContent), app.keyboardShortcutsController());
    EXPECT_EQ(UpdateNoticeScope::maybeOf(dialogContent), app.updateNoticeController());
    EXPECT_EQ(AppActionDispatcher::maybeOf(dialogContent), app.dispatcher());
    // Here of() throws when no scope is found above the widget, whereas maybeOf() returns null.
    EXPECT_THROW(ThemeControllerScope::of(dialogContent), std::logic_error);
    EXPECT_THROW(settingsResetterOf(dialogContent), std::logic_error);
    // Addresses are compared, so an equal copy of the theme would not pass.
    EXPECT_EQ(&appThemeOf(dialogContent), &app.theme()) << "dialogs share the theme";
}

TEST_F(MyAppTest, TheChosenModeSetsTheThemeAndControllersGoInOrder)
{
    // Has to come before config(), which reads the saved mode.
    store.setBool(ThemeController::darkModeKey, true);
    // Declared outside the block because the names are added while app is being destroyed at the
    // end of it.
    QStringList disposed;
    {
        MyApp app(config(), fakeReaderSettings(), {}, {}, noDesktop());
        EXPECT_EQ(app.brightness(), Brightness::dark);
        EXPECT_EQ(app.windowTitle(), "Veloran");
        // Listed in the order in which the controllers are expected to be destroyed.
        const std::pair<QObject*, QString> controllers[] = {
            {app.themeController(), "theme"},
            {app.pdfNavigationSettingsController(), "pdfNavigation"},
            {app.webResourcesSettingsController(), "webResources"},
            {app.resourcesMenuSettingsController(), "resourcesMenu"},
            {app.keyboardShortcutsController(), "keyboard"},
            {app.updateNoticeController(), "releaseNotice"},
        };
        for (const auto& [controller, name] : controllers) {
            // The name is copied into the lambda. The array it comes from is declared after app
            // and so is gone by the time app's destructor triggers these callbacks.
            QObject::connect(
                controller, &QObject::destroyed, [&disposed, name = name] { disposed << name; });
        }
        QSignalSpy spy(&app, &MyApp::themeChanged);
        test::awaitTask(app.themeController()->setDarkMode(false));
        // One change of mode gives one signal, not one for each widget or setting touched.
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(app.brightness(), Brightness::light);
    }
    EXPECT_EQ(disposed,
        (QStringList {"theme", "pdfNavigation", "webResources", "resourcesMenu", "keyboard",
            "releaseNotice"}));
}

TEST(ActiveRootDestinationScope, TellsListenersOnlyOfRealChanges)
{
    QWidget shell;
    auto* page = new QWidget(&shell);
    ActiveRootDestinationScope scope(0);
    EXPECT_EQ(ActiveRootDestinationScope::maybeOf(page), nullptr);
    ActiveRootDestinationScope::attach(&shell, &scope);
    ASSERT_EQ(ActiveRootDestinationScope::maybeOf(page), &scope);
    QSignalSpy spy(&scope, &ActiveRootDestinationScope::activeDestinationIndexChanged);
    // Setting 0 again matches the initial value and stays silent. The step from 0 to 9 signals,
    // and the second 9 does not, which leaves a count of 1.
    scope.setActiveDestinationIndex(0);
    scope.setActiveDestinationIndex(9);
    scope.setActiveDestinationIndex(9);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scope.activeDestinationIndex(), 9);
}

} // namespace
