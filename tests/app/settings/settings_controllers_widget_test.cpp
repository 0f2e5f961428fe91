/*
 * Checks three settings controllers (theme, resources menu and web resources) over a preferences
 * store: how they read a start value, announce and write a change, reset, and fail. The last test
 * covers the widget scopes that hand the controllers down a widget tree. A controller takes its
 * start value as a constructor argument, so a restart is imitated by reopening the file and
 * calling the static readInitial functions again. Setters and resets return tasks, and the tests
 * run each one to its end with awaitTask before they look at memory, signals or file text.
 */
#include "app/common/settings_preferences.h"
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/resources_hub/widgets/resources_menu_settings_scope.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_resources_settings_controller.h"
#include "app/web_pages/widgets/web_resources_settings_scope.h"
#include "app/widgets/theme_controller_scope.h"
#include "platform/json_file_preferences_store.h"
#include "support/await.h"
#include "support/memory_preferences_store.h"
#include "support/preferences_file.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;

namespace {

using veloran::test::PreferencesFile;

// An entry counts only if its type tag is the one the reader expects; otherwise it is treated as
// if the key were absent.
TEST(SettingsControllers, ReadersGiveTheFactoryDefaultForAbsentOrMistypedValues)
{
    struct Case
    {
        const char* json;
        ThemeMode mode;
        bool showOpenLogsFolder;
        bool playVideosInFullScreen;
    };
    // Dark mode is a three-way choice kept in one optional bool: no entry reads as system, true as
    // dark, false as light. In the last row all three keys carry a wrong type, so neither the
    // double 1 nor the string "true" may be converted to a true bool.
    const Case cases[] = {
        {"{}", ThemeMode::system, false, false},
        {R"({"settings.darkMode":{"type":"bool","value":true},
             "settings.resourcesMenu.showOpenLogsFolder":{"type":"bool","value":true},
             "settings.webResources.playVideosInFullScreen":{"type":"bool","value":true}})",
            ThemeMode::dark, true, true},
        {R"({"settings.darkMode":{"type":"bool","value":false}})", ThemeMode::light, false, false},
        {R"({"settings.darkMode":{"type":"string","value":"dark"},
             "settings.resourcesMenu.showOpenLogsFolder":{"type":"double","value":1},
             "settings.webResources.playVideosInFullScreen":{"type":"string","value":"true"}})",
            ThemeMode::system, false, false},
    };
    for (const Case& c : cases) {
        PreferencesFile file;
        file.write(c.json);
        EXPECT_EQ(ThemeController::readInitialMode(file.store()), c.mode) << c.json;
        EXPECT_EQ(ResourcesMenuSettingsController::readInitialShowOpenLogsFolder(file.store()),
            c.showOpenLogsFolder)
            << c.json;
        EXPECT_EQ(WebResourcesSettingsController::readInitialPlayVideosInFullScreen(file.store()),
            c.playVideosInFullScreen)
            << c.json;
    }
}

// A setter compares with the controller's current value first, and an equal value must stop it
// before both the signal and the store.
TEST(SettingsControllers, SettingTheCurrentValueNeitherNotifiesNorWrites)
{
    PreferencesFile file;
    // The constructor argument is the current value, whatever the file holds: nothing was written
    // to this file, yet dark and true already count as set.
    ThemeController theme(&file.store(), ThemeMode::dark);
    ResourcesMenuSettingsController menu(&file.store(), true);
    WebResourcesSettingsController web(&file.store(), false);
    QSignalSpy themeSpy(&theme, &ThemeController::changed);
    QSignalSpy menuSpy(&menu, &ResourcesMenuSettingsController::changed);
    QSignalSpy webSpy(&web, &WebResourcesSettingsController::changed);

    test::awaitTask(theme.setDarkMode(true));
    test::awaitTask(menu.setShowOpenLogsFolder(true));
    test::awaitTask(web.setPlayVideosInFullScreen(false));
    // False is the factory default here, so this reset has nothing to change either.
    test::awaitTask(web.resetToFactoryDefaults());

    EXPECT_EQ(themeSpy.count() + menuSpy.count() + webSpy.count(), 0);
    EXPECT_EQ(file.text(), QString()) << "nothing may reach the file";
}

// The order is memory, then signal, then file. The last part repeats the restart check with the
// menu controller.
TEST(SettingsControllers, AChangeNotifiesBeforeItIsWrittenAndSurvivesARestart)
{
    PreferencesFile file;
    ThemeController theme(&file.store(), ThemeMode::system);
    QString textSeenByListener = QStringLiteral("(not notified)");
    // The lambda runs directly within the emission, so it captures the file's text at the moment
    // of the notification and not after the write.
    QObject::connect(&theme, &ThemeController::changed, [&] { textSeenByListener = file.text(); });

    test::awaitTask(theme.setDarkMode(true));

    EXPECT_EQ(theme.themeMode(), ThemeMode::dark);
    EXPECT_FALSE(textSeenByListener.contains("settings.darkMode")) << "listeners come first";
    EXPECT_TRUE(file.text().contains("\"settings.darkMode\"")) << file.text().toStdString();
    // The controller still holds dark in memory, so only a read through the reopened file shows
    // that the value was stored.
    file.reopen();
    EXPECT_EQ(ThemeController::readInitialMode(file.store()), ThemeMode::dark);

    // A controller keeps the store pointer it was given, so this one asks for the store after the
    // reopen.
    ResourcesMenuSettingsController menu(&file.store(), false);
    test::awaitTask(menu.setShowOpenLogsFolder(true));
    file.reopen();
    EXPECT_TRUE(ResourcesMenuSettingsController::readInitialShowOpenLogsFolder(file.store()));
}

// A stored false would read back as light after a restart. Only a missing key reads back as
// system, which is the default.
TEST(SettingsControllers, ThemeResetRemovesTheKeyInsteadOfWritingFalse)
{
    PreferencesFile file;
    ThemeController theme(&file.store(), ThemeController::readInitialMode(file.store()));
    EXPECT_EQ(theme.themeMode(), ThemeMode::system);

    test::awaitTask(theme.setDarkMode(true));
    // This leaves the mode at light with false stored, which still differs from the default, so
    // the reset below has something to do.
    test::awaitTask(theme.setDarkMode(false));
    // Created after the two changes above, so it counts the resets alone.
    QSignalSpy spy(&theme, &ThemeController::changed);
    test::awaitTask(theme.resetToFactoryDefaults());

    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(theme.themeMode(), ThemeMode::system);
    EXPECT_FALSE(file.text().contains("settings.darkMode")) << file.text().toStdString();
    file.reopen();
    EXPECT_EQ(ThemeController::readInitialMode(file.store()), ThemeMode::system);

    test::awaitTask(theme.resetToFactoryDefaults());
    EXPECT_EQ(spy.count(), 1) << "a reset at the default does nothing";
}

// Turns the outcome of a setter into a value: true for a PreferenceWriteError, false when the task
// ends normally. Other exceptions pass on to the caller. The task is taken by value, so it lives
// in this coroutine's own frame while it is awaited.
QCoro::Task<bool> failsWithWriteError(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const PreferenceWriteError&) {
        co_return true;
    }
    co_return false;
}

// The new value is not rolled back when the write fails: memory and listeners keep the change, and
// only the task reports the error.
TEST(SettingsControllers, AFailedWriteFailsTheSetterAfterTheChangeWasAnnounced)
{
    test::MemoryPreferencesStore store;
    store.failWrites = true;
    WebResourcesSettingsController web(&store, false);
    QSignalSpy spy(&web, &WebResourcesSettingsController::changed);

    EXPECT_TRUE(test::awaitTask(failsWithWriteError(web.setPlayVideosInFullScreen(true))));
    EXPECT_TRUE(web.playVideosInFullScreen());
    EXPECT_FALSE(web.initialPlayVideosInFullScreen()) << "the start-up value never changes";
    EXPECT_EQ(spy.count(), 1);
}

// A lookup walks from the given widget up through its parents, and finding no scope is an
// exception, not a null result.
TEST(SettingsControllers, ScopesHandTheirControllerDownAndNameThemselvesWhenMissing)
{
    test::MemoryPreferencesStore store;
    ThemeController theme(&store, ThemeMode::system);
    WebResourcesSettingsController web(&store, false);
    ResourcesMenuSettingsController menu(&store, false);

    // The scopes go on the middle widget: leaf lies below them and finds them, root lies above
    // them and does not. The controllers are declared before root, so they outlive the widgets.
    QWidget root;
    auto* screen = new QWidget(&root);
    auto* leaf = new QWidget(screen);
    ThemeControllerScope::attach(screen, &theme);
    WebResourcesSettingsScope::attach(screen, &web);
    ResourcesMenuSettingsScope::attach(screen, &menu);

    EXPECT_EQ(&ThemeControllerScope::of(leaf), &theme);
    EXPECT_EQ(&WebResourcesSettingsScope::of(leaf), &web);
    EXPECT_EQ(&ResourcesMenuSettingsScope::of(leaf), &menu);

    struct Case
    {
        const char* name;
        std::function<void()> lookUp;
    };
    const Case cases[] = {
        {"ThemeControllerScope", [&] { ThemeControllerScope::of(&root); }},
        {"WebResourcesSettingsScope", [&] { WebResourcesSettingsScope::of(&root); }},
        {"ResourcesMenuSettingsScope", [&] { ResourcesMenuSettingsScope::of(&root); }},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // The whole message is compared, so a change to its wording has to be made here too.
        const QString expected = name + ".of() called with a context that does not contain a "
            + name + ".\nNo " + name
            + " ancestor could be found starting from the context that was passed to " + name
            + ".of(). This usually happens when the widget requesting the controller is not a "
              "descendant of the "
            + name + " installed in main.";
        try {
            c.lookUp();
            ADD_FAILURE() << c.name << " was found above the root";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), expected);
        }
    }
}

} // namespace
