/*
 * Drives the Settings page and the Reset All button inside the complete application by typing and
 * clicking, then compares the page, the controllers and the preferences file. The fixture builds
 * the shell, borrows the application's controllers and opens Settings, so a test starts with the
 * page showing and the settings at their defaults. After a change the tests call refreshNow()
 * before they rely on the page's buttons or cards, and use waitFor for results that arrive through
 * the event loop. Undo is reached through the snack message, and Reset All through a confirmation
 * route.
 */
#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/reader/widgets/pdf_navigation_settings_scope.h"
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/resources_hub/widgets/resources_menu_settings_scope.h"
#include "app/settings/widgets/reset_all_settings_button.h"
#include "app/settings/widgets/settings_page.h"
#include "app/shell/destinations.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_resources_settings_controller.h"
#include "app/web_pages/widgets/web_resources_settings_scope.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/theme_controller_scope.h"
#include "platform/json_file_preferences_store.h"
#include "support/app_shell_harness.h"
#include "support/await.h"
#include "support/posted_calls.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;
using namespace veloran::test;
using veloran::test::ShellHarness;

namespace {

// The page and the Reset All button as the application composes them: the root application
// with its controllers over a preferences file, and the shell showing Settings.
class SettingsPageTest : public ::testing::Test
{
protected:
    // Only looks things up and leaves null where a lookup fails, because a fatal gtest assertion
    // cannot be used in a constructor. SetUp does the checking.
    SettingsPageTest()
        : harness({}, {}, ThemeMode::system)
    {
        MyApp& app = *harness.app;
        theme = app.themeController();
        // The application hands this controller out under another type, so it needs a cast, unlike
        // its neighbours.
        reader
            = qobject_cast<PdfNavigationSettingsController*>(app.pdfNavigationSettingsController());
        web = app.webResourcesSettingsController();
        menu = app.resourcesMenuSettingsController();
        keyboard = app.keyboardShortcutsController();
        navigator = app.navigator();
        harness.show();
        harness.chooseInSideMenu(settingsDestinationIndex);
        page = qobject_cast<SettingsPage*>(harness.shell->page(settingsDestinationIndex));
        resetAll = harness.shell->findChild<ResetAllSettingsButton*>();
        if (page)
            snacks = SnackMessageHost::maybeOf(page);
    }

    // A null page or button stops the test here, before its body can use the pointer.
    void SetUp() override
    {
        ASSERT_NE(page, nullptr);
        ASSERT_NE(resetAll, nullptr);
        page->refreshNow();
    }

    // Types the text as the user does.
    void search(const QString& text)
    {
        // The old text is removed with a separate Backspace, so the field is emptied by key events
        // whatever is typed next.
        QLineEdit* edit = page->searchField()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        page->refreshNow();
    }

    // Flushes the store first, since a change may still be waiting there. A file that cannot be
    // opened gives an empty string.
    QString fileText()
    {
        harness.store.flushNow();
        QFile file(harness.dir.filePath("preferences.json"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Finds a card by its title property and returns the switch in it. The result is null for an
    // unknown title and for a card that a search has hidden, so call it while the card is showing.
    QCheckBox* switchOf(const QString& title) const
    {
        for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("settingsCard"))) {
            if (card->property("settingTitle").toString() == title && card->isVisible())
                return card->findChild<QCheckBox*>();
        }
        return nullptr;
    }

    // Owns the application and the shell. The pointers below are borrowed from them and are valid
    // only as long as this member lives.
    ShellHarness harness;
    ThemeController* theme = nullptr;
    PdfNavigationSettingsController* reader = nullptr;
    WebResourcesSettingsController* web = nullptr;
    ResourcesMenuSettingsController* menu = nullptr;
    KeyboardShortcutsController* keyboard = nullptr;
    Navigator* navigator = nullptr;
    SettingsPage* page = nullptr;
    ResetAllSettingsButton* resetAll = nullptr;
    // Null when the page has no message host; the test that needs it asserts it first.
    SnackMessageHost* snacks = nullptr;
};

// A group disappears along with its last matching card.
TEST_F(SettingsPageTest, SearchFiltersCardsAndGroups)
{
    // SettingsGroup::webResources exists too, but the page does not list it.
    EXPECT_EQ(page->shownGroups(),
        (QList<SettingsGroup> {SettingsGroup::general, SettingsGroup::pdfNavigation,
            SettingsGroup::resourcesMenu, SettingsGroup::keyboard}));
    EXPECT_EQ(page->shownItemTitles().size(), 6);

    search(QStringLiteral("overlay"));
    EXPECT_EQ(page->shownGroups(), QList<SettingsGroup> {SettingsGroup::pdfNavigation});
    EXPECT_EQ(page->shownItemTitles(), QStringList {QStringLiteral("Page Number Overlay")});
    EXPECT_EQ(page->searchField()->counterText(), QStringLiteral("1"));
    EXPECT_TRUE(page->noMatchText().isEmpty());

    search(QStringLiteral("zzz"));
    EXPECT_TRUE(page->shownGroups().isEmpty());
    EXPECT_EQ(page->noMatchText(), QStringLiteral("No settings match your search."));
    // With no match the counter is empty and does not show "0".
    EXPECT_EQ(page->searchField()->counterText(), QString());

    // A search of nothing but spaces counts as no search, so the four groups return.
    search(QStringLiteral("   "));
    EXPECT_EQ(page->shownGroups().size(), 4);
}

// Follows three settings from the switch to the controller and into the file, then checks that a
// filter hides reset buttons without changing their state.
TEST_F(SettingsPageTest, ChangesReachTheFileAndResetButtonsIgnoreTheSearch)
{
    // At the defaults there is nothing to reset, so both kinds of reset button start disabled.
    EXPECT_FALSE(resetAll->isEnabled());
    EXPECT_FALSE(page->resetButton(SettingsGroup::pdfNavigation)->isEnabled());

    // Pressed where the user sees it: anywhere on the switch's track.
    QCheckBox* overlay = switchOf(QStringLiteral("Page Number Overlay"));
    ASSERT_TRUE(overlay);
    // On a switch 60 px wide this presses at x = 52, half way down.
    QTest::mouseClick(
        overlay, Qt::LeftButton, {}, QPoint(overlay->width() - 8, overlay->height() / 2));
    page->refreshNow();
    EXPECT_TRUE(fileText().contains(PdfNavigationSettingsController::pageNumberOverlayVisibleKey))
        << fileText().toStdString();
    // The overlay is visible by default, so one press turns it off.
    EXPECT_FALSE(reader->pageNumberOverlayVisible());
    EXPECT_TRUE(resetAll->isEnabled());

    switchOf(QStringLiteral("Show Open Logs Folder"))->click();
    EXPECT_TRUE(menu->showOpenLogsFolder());
    EXPECT_TRUE(fileText().contains(ResourcesMenuSettingsController::showOpenLogsFolderKey));

    // The start mode is system, and a single click from there has to give dark.
    switchOf(QStringLiteral("Dark Mode"))->click();
    EXPECT_EQ(theme->themeMode(), ThemeMode::dark);
    EXPECT_TRUE(fileText().contains(ThemeController::darkModeKey));

    // A search that shows only the reader's overlay card leaves the button's state alone.
    search(QStringLiteral("overlay"));
    ASSERT_TRUE(page->resetButton(SettingsGroup::pdfNavigation));
    EXPECT_TRUE(page->resetButton(SettingsGroup::pdfNavigation)->isEnabled());
    // The general group was changed by the Dark Mode click, but the filter hides it, so there is
    // no button to return.
    EXPECT_FALSE(page->resetButton(SettingsGroup::general));
}

// Undo checks the whole group when it is pressed: any setting of the group that has left its
// default cancels it.
TEST_F(SettingsPageTest, UndoRestoresOnlyWhileTheGroupIsStillAtDefaults)
{
    ASSERT_NE(snacks, nullptr) << "the window shows the page's snack messages";
    switchOf(QStringLiteral("Page Number Overlay"))->click();
    // The reset button was disabled at the defaults, and click() does nothing on a disabled
    // button, so the page has to catch up with the change first.
    page->refreshNow();
    page->resetButton(SettingsGroup::pdfNavigation)->click();
    ASSERT_TRUE(waitFor([this] { return snacks->isShowingMessage(); }));
    EXPECT_EQ(snacks->currentText(),
        QStringLiteral("PDF Navigation settings were reset to their default values."));
    EXPECT_TRUE(reader->pageNumberOverlayVisible());
    auto* undo = snacks->findChild<QPushButton*>();
    ASSERT_TRUE(undo);
    undo->click();
    ASSERT_TRUE(waitFor([this] { return !reader->pageNumberOverlayVisible(); }));

    // Reset again, then change the group before pressing Undo: nothing is restored.
    page->refreshNow();
    page->resetButton(SettingsGroup::pdfNavigation)->click();
    // The first message may still be up, so a visible message alone would not show that the second
    // reset ran. The setting is awaited first.
    ASSERT_TRUE(waitFor([this] { return reader->pageNumberOverlayVisible(); }));
    ASSERT_TRUE(waitFor([this] { return snacks->isShowingMessage(); }));
    // The overlay is at its default again, but this other setting of the same group no longer is,
    // which is enough to block the Undo.
    awaitTask(reader->setDefaultTab(PdfNavigationTabId::thumbnails));
    snacks->findChild<QPushButton*>()->click();
    // There is no condition to wait for when nothing should happen. Running the posted calls gives
    // an Undo that did act the chance to show before the checks.
    test::runPostedCalls();
    EXPECT_TRUE(reader->pageNumberOverlayVisible());
    EXPECT_EQ(reader->defaultTab(), PdfNavigationTabId::thumbnails);
}

// Changes two groups, keyboard and resources menu, so that one confirmation has more than one
// group to put back.
TEST_F(SettingsPageTest, ResetAllAsksFirstAndResetsEverything)
{
    awaitTask(keyboard->setShortcuts(AppAction::home, {}));
    awaitTask(menu->setShowOpenLogsFolder(true));
    ASSERT_TRUE(waitFor([this] { return resetAll->isEnabled(); }));
    resetAll->click();
    // The click above only opens the confirmation; the reset starts from the confirmButton inside
    // it.
    auto* route = dynamic_cast<OverlayRoute*>(navigator->currentRoute());
    ASSERT_TRUE(route && route->content());
    route->content()->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    ASSERT_TRUE(waitFor([this] { return keyboard->isAtFactoryDefaults(); }));
    EXPECT_FALSE(menu->showOpenLogsFolder());
    EXPECT_FALSE(resetAll->isEnabled());
    // The closing quote ends the match at the full key, so a longer key with the same beginning
    // would not count.
    EXPECT_FALSE(fileText().contains(KeyboardShortcutsController::overridesKey + "\""));
}

} // namespace
