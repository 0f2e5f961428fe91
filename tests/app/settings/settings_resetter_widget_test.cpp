/*
 * Tests the resetter that puts settings groups back to their defaults, one by one or all together,
 * and hands out an undo for a single group. Real controllers work over a preferences file in a
 * temporary directory, while the reader's group is a fake that counts calls. The fixture's start()
 * rebuilds store and controllers from the file, which is how a test imitates a restart. An undo
 * carries the values from before its reset and applies them only if the group is at its defaults
 * when the undo runs.
 */
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/resources_hub/widgets/resources_menu_settings_scope.h"
#include "app/settings/widgets/settings_resetter_scope.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_resources_settings_controller.h"
#include "app/web_pages/widgets/web_resources_settings_scope.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/theme_controller_scope.h"
#include "engine/async.h"
#include "platform/json_file_preferences_store.h"
#include "support/await.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;

namespace {

// Stands in for the reader settings controller: one flag, with call counts.
class FakeReaderSettings : public SettingsResetTarget
{
public:
    bool overlayHidden = false;
    int resets = 0;
    int restores = 0;

    bool isAtFactoryDefaults() const override { return !overlayHidden; }
    // Takes a copy of the flag now and returns a function that puts it back later. The method is
    // const but the returned function has to write, hence the cast. It keeps a bare pointer, so
    // the fake must outlive every restorer.
    SettingsRestore restorerForCurrentValues() const override
    {
        auto* self = const_cast<FakeReaderSettings*>(this);
        const bool saved = overlayHidden;
        return [self, saved] {
            // Counted when the restorer runs, not when it is made, so a skipped undo leaves the
            // count alone.
            ++self->restores;
            self->overlayHidden = saved;
            return readyTask();
        };
    }
    // This is no coroutine: the count and the flag change during the call itself, before the
    // returned task is awaited.
    QCoro::Task<> resetToFactoryDefaults() override
    {
        ++resets;
        overlayHidden = false;
        return readyTask();
    }
};

class SettingsResetterTest : public ::testing::Test
{
protected:
    void SetUp() override { start(); }

    // Makes the controllers from what the file holds, as start-up does.
    void start()
    {
        // What the last run still held reaches the file before the next one reads it.
        if (store)
            store->flushNow();
        // The controllers of the last run still point to the store that is replaced here. Each of
        // them has to be rebuilt below before it is used again, so a controller added to the
        // fixture belongs in this method too.
        store = std::make_unique<JsonFilePreferencesStore>(path);
        theme = std::make_unique<ThemeController>(
            store.get(), ThemeController::readInitialMode(*store));
        web = std::make_unique<WebResourcesSettingsController>(
            store.get(), WebResourcesSettingsController::readInitialPlayVideosInFullScreen(*store));
        menu = std::make_unique<ResourcesMenuSettingsController>(
            store.get(), ResourcesMenuSettingsController::readInitialShowOpenLogsFolder(*store));
        keyboard = std::make_unique<KeyboardShortcutsController>(
            KeyboardShortcutsController::readInitialOverrides(*store), store.get());
    }

    // Builds a new resetter from the current controllers on each call, because start() replaces
    // them. The tests run an undo after the temporary resetter is gone, so an undo may not depend
    // on it.
    SettingsResetter resetter()
    {
        return SettingsResetter(theme.get(), &reader, web.get(), menu.get(), keyboard.get());
    }

    // Flushes before reading. An empty result also stands for a file that was never created, which
    // the tests use to show that nothing was written.
    QString fileText() const
    {
        store->flushNow();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Gives the settings action the shortcut Meta+Alt+P. The key is passed as the character code
    // of the lower-case letter, 112 for 'p'.
    void customizeSettingsShortcut()
    {
        test::awaitTask(keyboard->setShortcuts(AppAction::settings,
            {AppShortcut(qint64(QLatin1Char('p').unicode()),
                ShortcutModifier::meta | ShortcutModifier::alt)}));
        ASSERT_FALSE(keyboard->isAtFactoryDefaults());
    }

    // The order of the members matters: path is computed from dir, and destruction runs backwards,
    // so the controllers go before the store and the store before the directory is deleted.
    QTemporaryDir dir;
    QString path = dir.filePath("preferences.json");
    std::unique_ptr<JsonFilePreferencesStore> store;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<WebResourcesSettingsController> web;
    std::unique_ptr<ResourcesMenuSettingsController> menu;
    std::unique_ptr<KeyboardShortcutsController> keyboard;
    FakeReaderSettings reader;
};

// Covers three cases: an undo straight after the reset, one blocked by a later change, and one
// that still acts because the later changes cancelled out.
TEST_F(SettingsResetterTest, UndoRestoresTheSavedValuesOnlyWhileTheGroupIsStillAtItsDefaults)
{
    test::awaitTask(theme->setDarkMode(true));
    test::awaitTask(menu->setShowOpenLogsFolder(true));
    customizeSettingsShortcut();
    // A copy, to compare with after the controller's own overrides have been reset and restored.
    const ShortcutOverrides customized = keyboard->overrides();

    // Undo right after the reset: the values come back, in memory and in the file.
    SettingsUndo undoTheme = test::awaitTask(resetter().reset(SettingsGroup::general));
    EXPECT_FALSE(fileText().contains("settings.darkMode"));
    test::awaitTask(undoTheme());
    EXPECT_EQ(theme->themeMode(), ThemeMode::dark);
    EXPECT_TRUE(fileText().contains("settings.darkMode"));

    SettingsUndo undoKeyboard = test::awaitTask(resetter().reset(SettingsGroup::keyboard));
    // The closing quote keeps longer keys with the same beginning from matching.
    EXPECT_FALSE(fileText().contains("settings.keyboardShortcuts\""));
    test::awaitTask(undoKeyboard());
    EXPECT_EQ(keyboard->overrides(), customized);
    EXPECT_TRUE(fileText().contains("settings.keyboardShortcuts\""));

    // A change made between the reset and the undo wins.
    SettingsUndo undoMenu = test::awaitTask(resetter().reset(SettingsGroup::resourcesMenu));
    EXPECT_FALSE(menu->showOpenLogsFolder());
    // On and off again: the group has been changed since its reset but ends at its default, which
    // prepares the last check.
    test::awaitTask(menu->setShowOpenLogsFolder(true));
    test::awaitTask(menu->setShowOpenLogsFolder(false));
    // The first undo left the theme dark, so it is put back to system first. The undo taken next
    // therefore holds system as its saved value.
    test::awaitTask(theme->resetToFactoryDefaults());
    SettingsUndo undoThemeAgain = test::awaitTask(resetter().reset(SettingsGroup::general));
    test::awaitTask(theme->setDarkMode(false));
    const QString before = fileText();
    // Had this undo acted, the mode would be system again. The group is at light, not at its
    // default, so it leaves memory and file alone.
    test::awaitTask(undoThemeAgain());
    EXPECT_EQ(theme->themeMode(), ThemeMode::light) << "the user's later choice stays";
    EXPECT_EQ(fileText(), before);

    // The menu group went back to its defaults by hand, so its undo still acts.
    test::awaitTask(undoMenu());
    // The saved value is the true from the start of the test, taken when the menu group was reset.
    EXPECT_TRUE(menu->showOpenLogsFolder());
}

// The group is at its default both times, so neither the reset nor the undo may leave an entry in
// the file.
TEST_F(SettingsResetterTest, ResettingTheGeneralGroupInSystemModeDoesNothingAndNeitherDoesItsUndo)
{
    ASSERT_EQ(theme->themeMode(), ThemeMode::system);
    SettingsUndo undo = test::awaitTask(resetter().reset(SettingsGroup::general));
    test::awaitTask(undo());
    EXPECT_EQ(theme->themeMode(), ThemeMode::system);
    EXPECT_EQ(fileText(), QString());
}

// Each group is judged by itself, and one already at its defaults is skipped.
TEST_F(SettingsResetterTest, ResetAllTouchesOnlyTheGroupsThatChanged)
{
    EXPECT_TRUE(resetter().isEverythingAtFactoryDefaults());
    test::awaitTask(resetter().resetAll());
    EXPECT_EQ(fileText(), QString()) << "nothing at all is written";
    // The fake counts even a reset that changes nothing, so zero means that its method was not
    // called at all.
    EXPECT_EQ(reader.resets, 0);

    // Only the keyboard group differs from its defaults.
    customizeSettingsShortcut();
    // The theme is changed and put back, so it has a past but is at its default again and must not
    // count as changed.
    test::awaitTask(theme->setDarkMode(true));
    test::awaitTask(theme->resetToFactoryDefaults());
    const QString before = fileText();
    ASSERT_TRUE(before.contains("settings.keyboardShortcuts\""));
    EXPECT_FALSE(resetter().isEverythingAtFactoryDefaults());

    test::awaitTask(resetter().resetAll());

    EXPECT_TRUE(resetter().isEverythingAtFactoryDefaults());
    EXPECT_EQ(reader.resets, 0);
    EXPECT_FALSE(fileText().contains("settings.keyboardShortcuts\""));
    EXPECT_FALSE(fileText().contains("settings.webResources"));
    EXPECT_FALSE(fileText().contains("settings.resourcesMenu"));
}

// Unlike the theme, where a reset removes the key, this group stores its default as an explicit
// false.
TEST_F(SettingsResetterTest, AStoredFullScreenChoiceMakesItsGroupResettableAndTheResetWritesFalse)
{
    // Written straight to the store, behind the controller's back, so the controller learns of it
    // only through the start() that follows.
    store->setBool(WebResourcesSettingsController::playVideosInFullScreenKey, true);
    start();
    EXPECT_FALSE(resetter().isAtFactoryDefaults(SettingsGroup::webResources));
    EXPECT_FALSE(resetter().isEverythingAtFactoryDefaults());

    test::awaitTask(resetter().resetAll());

    // Reads the file once more, so the value checked next comes from storage and not from the
    // controller that was reset.
    start();
    EXPECT_FALSE(web->playVideosInFullScreen());
    EXPECT_TRUE(fileText().contains("settings.webResources.playVideosInFullScreen"))
        << "written false, not removed";
}

// The resetter knows this group only as a SettingsResetTarget, which makes the fake's counters a
// record of its calls.
TEST_F(SettingsResetterTest, TheReaderGroupIsResetAndRestoredThroughItsTarget)
{
    reader.overlayHidden = true;
    EXPECT_FALSE(resetter().isAtFactoryDefaults(SettingsGroup::pdfNavigation));
    SettingsUndo undo = test::awaitTask(resetter().reset(SettingsGroup::pdfNavigation));
    EXPECT_EQ(reader.resets, 1);
    test::awaitTask(undo());
    // The first run hid the overlay again, so the group is no longer at its defaults and the
    // second run restores nothing.
    test::awaitTask(undo()); // each run checks the defaults again
    EXPECT_TRUE(reader.overlayHidden);
    EXPECT_EQ(reader.restores, 1);
}

// Scopes may sit at different heights: the keyboard's is on root and the others are on screen, and
// a lookup from leaf passes both.
TEST_F(SettingsResetterTest, OfFindsAllFiveScopesAndNamesTheFirstMissingOne)
{
    QWidget root;
    auto* screen = new QWidget(&root);
    auto* leaf = new QWidget(screen);
    KeyboardShortcutsScope::attach(&root, keyboard.get());
    ThemeControllerScope::attach(screen, theme.get());
    WebResourcesSettingsScope::attach(screen, web.get());
    ResourcesMenuSettingsScope::attach(screen, menu.get());

    try {
        // Four of the five scopes are attached, so the reader's is the one the message has to
        // name.
        settingsResetterOf(leaf);
        ADD_FAILURE() << "the reader settings scope is missing";
    } catch (const std::logic_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("PdfNavigationSettingsScope.of()"));
    }

    PdfNavigationSettingsResetScope::attach(screen, &reader);
    reader.overlayHidden = true;
    // The reader's group is the only one away from its defaults, so the count shows that the
    // lookup returned this very fake.
    test::awaitTask(settingsResetterOf(leaf).resetAll());
    EXPECT_EQ(reader.resets, 1);
}

} // namespace
