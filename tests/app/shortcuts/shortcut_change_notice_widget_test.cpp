/*
 * Runs the start-up step that tells users about custom shortcuts which a reserved one has
 * displaced, against a real preferences file in a temporary directory. Tests that need a notice
 * seed an override into that file first, then start() builds store, controller and window on it,
 * and showNotices() runs the step. What was shown is remembered in the same file, which lets a
 * test simulate a second start by tearing the objects down and calling start() again. The
 * remaining tests follow the button to the shortcuts dialog and compare rendered pixels.
 */
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog.h"
#include "app/shortcuts/widgets/shortcut_change_notice_dialog.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "platform/json_file_preferences_store.h"
#include "support/route_exits.h"
#include "support/wait.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;

namespace {

// A window as the shell has it: the shortcuts scope above the navigator.
class ShortcutChangeNoticeTest : public ::testing::Test
{
protected:
    // Builds from the bottom up, because the controller takes its overrides from the store and the
    // scope takes the controller. The directory outlives a teardown, so a later call reads what
    // the earlier run saved. Before calling it again, reset window, controller and store in that
    // order.
    void start()
    {
        store = std::make_unique<JsonFilePreferencesStore>(dir.filePath("preferences.json"));
        controller = std::make_unique<KeyboardShortcutsController>(
            KeyboardShortcutsController::readInitialOverrides(*store), store.get());
        window = std::make_unique<QWidget>();
        KeyboardShortcutsScope::attach(window.get(), controller.get());
        navigator = new Navigator(window.get());
        shell = new QWidget;
        navigator->setFirstScreen(shell);
        window->resize(900, 760);
        navigator->resize(900, 760);
        window->show();
    }

    // Runs the start-up step; `done` tells when it finished.
    void showNotices()
    {
        done = false;
        showNewShortcutUpdateNotices(shell).then([this] { done = true; });
    }

    // Null when the current route is no overlay or holds some other dialog, so the tests also use
    // it to ask whether a notice is showing.
    ShortcutUpdateNoticeDialog* noticeDialog() const
    {
        auto* route = dynamic_cast<OverlayRoute*>(navigator->currentRoute());
        return route ? dynamic_cast<ShortcutUpdateNoticeDialog*>(route->content()) : nullptr;
    }

    QStringList paragraphs() const
    {
        QStringList texts;
        if (ShortcutUpdateNoticeDialog* dialog = noticeDialog()) {
            for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("notice")))
                texts.append(label->text());
        }
        return texts;
    }

    // Members are destroyed in reverse order: the window goes before the controller attached to
    // it, the controller before the store it points to, and the directory last.
    QTemporaryDir dir;
    std::unique_ptr<JsonFilePreferencesStore> store;
    std::unique_ptr<KeyboardShortcutsController> controller;
    std::unique_ptr<QWidget> window;
    // A child of the window, so this pointer dangles after window.reset() until start() sets it
    // again.
    Navigator* navigator = nullptr;
    QWidget* shell = nullptr;
    bool done = false;
};

TEST_F(ShortcutChangeNoticeTest, NothingShowsWithoutOverrides)
{
    start();
    showNotices();
    // With nothing to show, the continuation has already run when showNotices() returns, so no
    // wait is needed.
    EXPECT_TRUE(done);
    EXPECT_EQ(navigator->currentRoute(), navigator->firstRoute());
}

TEST_F(ShortcutChangeNoticeTest, ShownOnceAndRememberedAcrossStarts)
{
    {
        // The inner block destroys this store before start() opens another one on the same file.
        // Key 61 is '=', and meta is displayed as Ctrl here, hence the "Ctrl+=" in the notice
        // text.
        JsonFilePreferencesStore seed(dir.filePath("preferences.json"));
        ASSERT_TRUE(seed.setString(KeyboardShortcutsController::overridesKey,
            R"({"general.toggleDarkMode":[{"key":61,"meta":true}]})"));
    }
    start();
    showNotices();
    ASSERT_TRUE(noticeDialog());
    // The step stays unfinished while the notice is open; clicking OK lets it end.
    EXPECT_FALSE(done);
    const QStringList texts = paragraphs();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(),
        QStringLiteral("•  Ctrl+= is now reserved for Zoom In, so it no longer runs Toggle Dark "
                       "Mode."));
    auto* ok = noticeDialog()->findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_TRUE(ok);
    ok->click();
    ASSERT_TRUE(test::waitFor([this] { return done; }));
    EXPECT_EQ(navigator->currentRoute(), navigator->firstRoute());

    // The next start: the ids are in the file and no dialog comes.
    window.reset();
    // The window is already gone, so nothing attached to the controller is left. The store goes
    // last because the controller holds a plain pointer to it.
    controller.reset();
    store.reset();
    start();
    const std::optional<QStringList> notified
        = store->getStringList(KeyboardShortcutsController::notifiedKey);
    ASSERT_TRUE(notified);
    // An id joins three parts with '|': the action that lost the shortcut, the action that now
    // reserves it, and the shortcut as JSON. Here Toggle Dark Mode lost key 61 with meta to the
    // PDF viewer's Zoom In.
    EXPECT_TRUE(notified->contains(
        QStringLiteral(R"(general.toggleDarkMode|pdfViewer.zoomIn|{"key":61,"meta":true})")));
    // One id is stored for each paragraph shown, so a notice that was displayed but not remembered
    // would fail here.
    EXPECT_EQ(notified->size(), texts.size());
    showNotices();
    EXPECT_TRUE(done);
    EXPECT_EQ(navigator->currentRoute(), navigator->firstRoute());
}

TEST_F(ShortcutChangeNoticeTest, KeyboardShortcutsOpensTheDialogOnTheSectionsConcerned)
{
    {
        JsonFilePreferencesStore seed(dir.filePath("preferences.json"));
        ASSERT_TRUE(seed.setString(KeyboardShortcutsController::overridesKey,
            R"({"general.toggleDarkMode":[{"key":61,"meta":true}]})"));
    }
    start();
    showNotices();
    ASSERT_TRUE(noticeDialog());
    noticeDialog()->findChild<QPushButton*>(QStringLiteral("keyboardShortcutsButton"))->click();
    // The step ends while the shortcuts dialog is still open.
    ASSERT_TRUE(test::waitFor([this] { return done; }));
    // The finished step says nothing about which route is on top, so the dialog that replaced the
    // notice is waited for separately.
    ASSERT_TRUE(test::waitFor([this] {
        auto* route = dynamic_cast<OverlayRoute*>(navigator->currentRoute());
        return route && dynamic_cast<KeyboardShortcutsDialog*>(route->content());
    }));
    // The expanded sections are read without a dialog instance, as state shared across the
    // session. General contains the action that lost its shortcut, and the viewer sections are
    // those of the reserved ones.
    const QSet<AppActionSection> expanded = KeyboardShortcutsDialogSessionState::expandedSections();
    EXPECT_TRUE(expanded.contains(AppActionSection::general));
    EXPECT_TRUE(expanded.contains(AppActionSection::pdfViewer));
    EXPECT_TRUE(expanded.contains(AppActionSection::webViewer));
}

TEST_F(ShortcutChangeNoticeTest, TheTextColumnShowsTheDialogSurface)
{
    {
        JsonFilePreferencesStore seed(dir.filePath("preferences.json"));
        ASSERT_TRUE(seed.setString(KeyboardShortcutsController::overridesKey,
            R"({"general.toggleDarkMode":[{"key":61,"meta":true}]})"));
    }
    start();
    const AppTheme appTheme = buildAppTheme(Brightness::light);
    // The window receives the address of a local theme, yet it is a fixture member and outlives
    // this test body. The theme must therefore be detached again before the body ends.
    attachAppTheme(window.get(), &appTheme);
    window->setPalette(appTheme.palette);
    window->setStyleSheet(appTheme.styleSheet);
    showNotices();
    QWidget* dialog = noticeDialog();
    ASSERT_TRUE(dialog);
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // Below the last notice and beside the column: the same colour, not the window's.
    ASSERT_TRUE(test::waitFor([&] {
        // A value of 1.0 means the entrance has finished; pixels grabbed earlier could still be in
        // the middle of the animation.
        auto* route = qobject_cast<OverlayRoute*>(navigator->currentRoute());
        return route && route->animationValue() == 1.0;
    })) << "the route's entrance ends";
    const QImage image = window->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // One sample lies 4 pixels inside the bottom right corner of the scroll area, the other 8
    // pixels left of its edge at the same height.
    const QPoint inColumn
        = scroll->mapTo(window.get(), QPoint(scroll->width() - 4, scroll->height() - 4));
    const QPoint besideIt = scroll->mapTo(window.get(), QPoint(-8, scroll->height() - 4));
    // mapTo() gives logical coordinates while the grabbed image is in device pixels, hence the
    // scaling: at a ratio of 2, the point (300, 200) is read at (600, 400).
    EXPECT_EQ(image.pixelColor(inColumn * ratio), image.pixelColor(besideIt * ratio));
    // Closes the dialog and waits until its route is gone, so that no overlay is left when the
    // theme is detached.
    navigator->popUntilFirst();
    EXPECT_TRUE(test::waitUntilOnlyFirstScreen(navigator));
    attachAppTheme(window.get(), nullptr);
}

} // namespace
