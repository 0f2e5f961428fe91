/*
 * Drives the whole application shell through a test harness and checks navigation, overlays and
 * drawing together. The tests act as a user would, with side menu choices, key presses and mouse
 * clicks, or emit a page's signal in its stead, and then read the shell's controller. Its history
 * holds integer locations: 0 is Home, 9 is Settings, and numbers from 100 up are places inside
 * Resources. Back and Forward walk that history after the shown web page's or document's own. The
 * remembered sub-destination and the web view cover outlive a single harness, so tests that depend
 * on their starting value set or check it first.
 */
#include "app/about/widgets/about_app_button.h"
#include "app/about/widgets/about_app_dialog.h"
#include "app/home/widgets/home_page.h"
#include "app/home/widgets/placeholder_page.h"
#include "app/reader/pdf_toolbar_history_tracker.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/resources_hub/resources_hub_session_state.h"
#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/resources_hub/widgets/resources_hub_rail.h"
#include "app/settings/widgets/settings_page.h"
#include "app/shell/destinations.h"
#include "app/shell/web_view_navigation_generation_tracker.h"
#include "app/shell/widgets/side_menu_quit_row.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog_rows.h"
#include "app/shortcuts/widgets/shortcut_recorder_dialog.h"
#include "app/web_pages/web_view_cover.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "app/widgets/active_root_destination_scope.h"
#include "app/widgets/app_bar.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overflow_navigation_rail.h"
#include "app/widgets/overflow_navigation_rail_entry.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/snack_message_host.h"
#include "engine/async.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/app_shell_harness.h"
#include "support/manual_gate.h"
#include "support/wait.h"

#include <QLabel>
#include <QStackedWidget>
#include <qcoro/qcorosignal.h>

using namespace veloran;
using veloran::test::ShellHarness;

namespace {

constexpr auto command = Qt::ControlModifier; // Command is the Ctrl key here
constexpr auto control = Qt::MetaModifier;

// Joins the texts of the labels at any depth below the page, hidden ones included, with a bar
// between them. A placeholder page with the title Scales therefore gives "Scales|This page is
// under construction.", and an extra label would break the comparison.
QString labelText(QWidget* page)
{
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    return texts.join('|');
}

TEST(AppShell, StartsOnHomeAndEverySideMenuEntryShowsItsPage)
{
    // The remembered sub-destination is static and survives from one harness to the next in the
    // same process. Without this reset, choosing Resources could open a place left behind by
    // another test instead of 103.
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(0);
    ShellHarness h;
    h.show();
    AppShell& shell = *h.shell;
    EXPECT_EQ(h.location(), 0);
    EXPECT_EQ(shell.controller().title(), "Veloran");
    EXPECT_EQ(shell.appBar()->title(), "Veloran");
    EXPECT_NE(qobject_cast<HomePage*>(shell.pageStack()->currentWidget()), nullptr);

    for (int i = 0; i < rootDestinationCount; ++i) {
        SCOPED_TRACE(i);
        const AppDestination& entry = appDestinations()[size_t(i)];
        const int before = h.location();
        h.chooseInSideMenu(i);
        if (entry.isToDo) {
            EXPECT_FALSE(h.shell->sideMenu()->destination(i)->isEnabled());
            EXPECT_EQ(h.location(), before) << "a TO DO entry leads nowhere";
            // The disabled entry caused no navigation that would close the drawer, so the test
            // closes it by hand before the next round.
            shell.closeDrawer();
            // Its page exists all the same, as a placeholder.
            auto* page = qobject_cast<PlaceholderPage*>(shell.page(i));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(labelText(page), entry.title + "|This page is under construction.");
            // The checks below are for entries that navigate, and the placeholder has been checked
            // directly through the shell's page list, without being shown.
            continue;
        }
        EXPECT_FALSE(shell.controller().isDrawerOpen());
        EXPECT_EQ(shell.controller().rootIndex(), i);
        EXPECT_EQ(shell.pageStack()->currentWidget(), shell.page(i));
        EXPECT_TRUE(shell.page(i)->isVisible());
        // Resources takes the title of the sub-destination it opens on, here 103, and not the
        // title of its own side menu entry.
        const QString title = i == resourcesDestinationIndex ? "The Lumenhall" : entry.title;
        EXPECT_EQ(shell.appBar()->title(), title);
    }
    // Choosing Home while on Home adds no second 0, the TO DO entries add nothing, and Resources
    // is recorded as its sub-destination 103 rather than as its root index 8.
    EXPECT_EQ(h.locations(), (QList<int> {0, 103, 9}));

    // The pages were built once, at start-up, and are kept.
    QWidget* settings = shell.page(9);
    h.chooseInSideMenu(0);
    // The same pointer after leaving and choosing Home shows that the page was kept and not built
    // anew.
    EXPECT_EQ(shell.page(9), settings);

    // The quit row closes the list, on a desktop always.
    shell.openDrawer();
    ASSERT_NE(shell.sideMenu()->quitRow(), nullptr);
    EXPECT_EQ(shell.sideMenu()->quitRow()->label(), "Quit Application");
    EXPECT_TRUE(ShellController::isDestinationVisible(quitDestinationIndex, true));
    EXPECT_FALSE(ShellController::isDestinationVisible(quitDestinationIndex, false));
}

TEST(AppShell, ToolShortcutsReachNothingWhileTheOthersNavigate)
{
    ShellHarness h;
    h.show();
    // The rows run in order in one shell, so the expected place can depend on the row before.
    // Comma moves to 9, the seven digit keys leave it at 9, H goes to 0, and Shift+H opens 106. R
    // then stays at 106 because Resources reopens its last sub-destination; put before the Shift+H
    // row it could land elsewhere.
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<int> location; // none: not handled
    } cases[] = {
        {Qt::Key_Comma, command, 9},
        {Qt::Key_1, control, std::nullopt},
        {Qt::Key_2, control, std::nullopt},
        {Qt::Key_3, control, std::nullopt},
        {Qt::Key_4, control, std::nullopt},
        {Qt::Key_5, control, std::nullopt},
        {Qt::Key_6, control, std::nullopt},
        {Qt::Key_0, control, std::nullopt},
        {Qt::Key_H, control, 0},
        {Qt::Key_H, control | Qt::ShiftModifier, 106},
        {Qt::Key_R, control, 106},
        {Qt::Key_U, control | Qt::ShiftModifier, 108},
        {Qt::Key_S, control | Qt::ShiftModifier, 107},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Taken before the key press, so that for a row without a location value_or compares
        // against the place where the shell already was, which proves that the key moved nothing.
        const int before = h.location();
        EXPECT_EQ(h.press(c.key, c.modifiers), c.location.has_value());
        EXPECT_EQ(h.location(), c.location.value_or(before));
    }
    // The keys above go unhandled because these actions have no entry in the shell's handler
    // table. Registering one of them would make its shortcut count as handled even if its page
    // stayed a placeholder.
    for (AppAction tool :
        {AppAction::scales, AppAction::rootCycles, AppAction::series, AppAction::equivalentIcs,
            AppAction::threePIcsAndScales, AppAction::threePIcsMatrices, AppAction::sketch})
        EXPECT_FALSE(h.shell->actionHandlers()->actions().contains(tool));
    EXPECT_FALSE(h.shell->actionHandlers()->actions().contains(AppAction::openLogsFolder));
}

// The About dialog opened from the app bar shows the version of the registry's package
// information that the shell was built with.
TEST(AppShell, AboutShowsTheRegisteredPackageVersion)
{
    test::ShellHarness h;
    h.show();
    auto* button = h.shell->findChild<AboutAppButton*>();
    ASSERT_NE(button, nullptr);
    // Looks the dialog up afresh on each call, since it does not exist before the click and is
    // gone after the pop. A missing dialog or label gives an empty string, which lets the wait
    // below poll without touching a null pointer.
    const auto shownVersion = [&]() -> QString {
        auto* dialog = h.app->findChild<AboutAppDialog*>();
        auto* version
            = dialog ? dialog->findChild<QLabel*>(QStringLiteral("versionText")) : nullptr;
        return version ? version->text() : QString();
    };
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return !shownVersion().isEmpty(); }));
    EXPECT_EQ(shownVersion(), QStringLiteral("Version 1.0.0 (build 1)"));
    h.app->navigator()->popUntilFirst();
    // The dialog may outlive the pop for a moment, for instance while its route closes, so its
    // disappearance is waited for rather than checked at once.
    ASSERT_TRUE(test::waitFor([&] { return !h.app->findChild<AboutAppDialog*>(); }));
}

// The hub's Open Logs Folder runs the opener the shell was built with, and a folder it could
// not open is reported in a snack message.
TEST(AppShell, TheHubOpensTheLogsFolderThroughTheShellsOpener)
{
    // Declared before the harness because the opener kept by the shell refers to it, and locals
    // are destroyed in reverse order.
    int opened = 0;
    test::ShellHarness h([&](AppShellOptions& options) {
        // The opener is a coroutine that reports failure by returning false. That result is what
        // leads to the snack message, so returning true here would leave the wait below to time
        // out.
        options.openLogsFolder = [&]() -> QCoro::Task<bool> {
            ++opened;
            co_return false;
        };
    });
    h.show();
    auto* hub = qobject_cast<ResourcesHubPage*>(h.shell->page(resourcesDestinationIndex));
    ASSERT_NE(hub, nullptr);
    // As the rail reports the user's pick of Open Logs Folder.
    emit hub->rail()->openLogsFolderRequested();
    ASSERT_TRUE(test::waitFor([&] {
        return h.shell->snackMessages()->currentText()
            == QStringLiteral("Unable to open the logs folder.");
    }));
    EXPECT_EQ(opened, 1);
}

TEST(AppShell, BackAndForwardWalkTheDestinationHistory)
{
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(0);
    ShellHarness h;
    h.show();
    AppShell& shell = *h.shell;
    AppBarButton* back = shell.appBar()->backButton();
    AppBarButton* forward = shell.appBar()->forwardButton();
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    // The press counts as handled although the history holds one location. Otherwise the key would
    // fall through to whatever else listens for it when there is nothing to go back to.
    EXPECT_TRUE(h.press(Qt::Key_Left, command)) << "the shell's key, even with nowhere to go";
    EXPECT_EQ(h.location(), 0);

    h.chooseInSideMenu(9);
    h.chooseInSideMenu(8);
    EXPECT_EQ(h.locations(), (QList<int> {0, 9, 103}));
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    QTest::mouseClick(back, Qt::LeftButton);
    // Back may have to await a web page's or a document's own navigation before it turns to the
    // destinations, so the event loop gets a chance to run before the location is read.
    h.settle();
    EXPECT_EQ(h.location(), 9);
    EXPECT_EQ(shell.appBar()->title(), "Settings");
    EXPECT_TRUE(forward->isEnabled());
    // The key and the button share one position in the history {0, 9, 103}: the button moved from
    // 103 to 9, this key moves on to 0, and the two Forward steps below return through 9 to 103.
    EXPECT_TRUE(h.press(Qt::Key_Left, command));
    h.settle();
    EXPECT_EQ(h.location(), 0);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(h.press(Qt::Key_Right, command));
    h.settle();
    EXPECT_EQ(h.location(), 9);
    QTest::mouseClick(forward, Qt::LeftButton);
    h.settle();
    EXPECT_EQ(h.location(), 103);
    EXPECT_FALSE(forward->isEnabled());

    // Going somewhere new drops what lay ahead.
    QTest::mouseClick(back, Qt::LeftButton);
    // Two clicks without settling in between must count as two steps, from 103 over 9 to 0.
    // Choosing Settings from there cuts off the old 9 and 103 and appends a new 9, which leaves
    // {0, 9}.
    QTest::mouseClick(back, Qt::LeftButton);
    h.settle();
    h.chooseInSideMenu(9);
    EXPECT_EQ(h.locations(), (QList<int> {0, 9}));
    EXPECT_FALSE(forward->isEnabled());
}

TEST(AppShell, SideMenuCoversTheWebViewsOnlyWhileOpen)
{
    // The program's own cover: the count of its holders.
    const WebViewCover& cover = WebViewCover::instance();
    ShellHarness h;
    h.show();
    AppShell& shell = *h.shell;
    // The cover is shared by the program, so the later counts mean something only if no other
    // holder is left at the start.
    ASSERT_EQ(cover.count(), 0);
    shell.openDrawer();
    EXPECT_TRUE(shell.controller().isDrawerOpen());
    EXPECT_EQ(cover.count(), 1);
    // Opening an open drawer must not take a second hold. The count would become 2, the single
    // close below would bring it back to 1, and the web views would stay covered.
    shell.openDrawer();
    EXPECT_EQ(cover.count(), 1) << "one hold while open";
    shell.closeDrawer();
    EXPECT_FALSE(shell.controller().isDrawerOpen());
    EXPECT_EQ(cover.count(), 0);

    // Escape and a click on the scrim close it too.
    shell.openDrawer();
    EXPECT_EQ(cover.count(), 1);
    QTest::keyClick(shell.sideMenu()->destination(0), Qt::Key_Escape);
    EXPECT_FALSE(shell.controller().isDrawerOpen());
    EXPECT_EQ(cover.count(), 0);
    shell.openDrawer();
    EXPECT_EQ(cover.count(), 1);
    // The panel lies at the left of the side menu widget, so a point 10 pixels from the right edge
    // at half height falls on the scrim beside it.
    QTest::mouseClick(shell.sideMenu(), Qt::LeftButton, {},
        QPoint(shell.sideMenu()->width() - 10, shell.sideMenu()->height() / 2));
    EXPECT_FALSE(shell.controller().isDrawerOpen());
    EXPECT_EQ(cover.count(), 0);

    // Disposed while open: released exactly once.
    shell.openDrawer();
    EXPECT_EQ(cover.count(), 1);
    // Destroys the application while the drawer still holds the cover. The local shell reference
    // must not be used after this; the cover belongs to the program and can still be read.
    h.app.reset();
    EXPECT_EQ(cover.count(), 0);
}

// The Resources rail's More menu lies over the web pages: they are covered while it is open.
TEST(AppShell, ResourcesRailMoreMenuCoversTheWebViewsWhileOpen)
{
    const WebViewCover& cover = WebViewCover::instance();
    ShellHarness h;
    h.app->resize(900, 420); // too low for the rail's ten entries
    h.show();
    h.chooseInSideMenu(8);
    h.settle();
    auto* rail = h.shell->page(8)->findChild<OverflowNavigationRail*>();
    ASSERT_NE(rail, nullptr);
    // Whether entries overflow is known once the rail has been laid out at its real height, and
    // the More button has something to open only then.
    ASSERT_TRUE(test::waitFor([&] { return rail->layoutState().hasOverflow; }));
    QWidget* more = rail->findChild<QWidget*>("overflow-navigation-rail-more");
    ASSERT_NE(more, nullptr);
    // The side menu used to get here must have released its own hold, or the count of 1 expected
    // below would not belong to the More menu.
    ASSERT_EQ(cover.count(), 0);

    QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    ASSERT_TRUE(test::waitFor([&] { return rail->isMenuOpen(); }));
    EXPECT_EQ(cover.count(), 1);
    rail->closeMenu();
    ASSERT_TRUE(test::waitFor([&] { return !rail->isMenuOpen(); }));
    EXPECT_EQ(cover.count(), 0);
}

TEST(AppShell, ResourcesOpensTheRememberedSubDestination)
{
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(0);
    ShellHarness h;
    h.show();
    AppShell& shell = *h.shell;
    h.settle();
    auto* hub = qobject_cast<ResourcesHubPage*>(shell.page(8));
    ASSERT_NE(hub, nullptr);

    // A choice in the hub while Home is shown: remembered, no navigation.
    hub->selectSubDestination(6);
    EXPECT_EQ(shell.controller().activeResourcesSubDestinationIndex(), 6);
    EXPECT_EQ(ResourcesHubSessionState::lastSelectedSubDestinationIndex(), 6);
    EXPECT_EQ(h.location(), 0);

    h.chooseInSideMenu(8);
    EXPECT_EQ(h.location(), 106);
    EXPECT_EQ(shell.appBar()->title(), "Brindlebook");
    EXPECT_EQ(hub->selectedSubDestinationIndex(), 6);

    // While Resources is shown a click in the hub's rail moves the history.
    OverflowNavigationRailEntry* support = nullptr;
    for (auto* entry : hub->rail()->findChildren<OverflowNavigationRailEntry*>()) {
        // The rail can hold an entry that is not visible at the moment, and a click on a hidden
        // one would not stand for what a user can do. If none is visible the pointer stays null
        // and the assertion stops the test.
        if (entry->label() == QStringLiteral("Support") && entry->isVisible())
            support = entry;
    }
    ASSERT_NE(support, nullptr);
    QTest::mouseClick(support, Qt::LeftButton, {}, QPoint(40, support->height() - 22));
    EXPECT_EQ(h.location(), 107);
    EXPECT_EQ(shell.appBar()->title(), "Support");
    // A shortcut to another sub-destination is remembered from the history.
    EXPECT_TRUE(h.press(Qt::Key_L, control | Qt::ShiftModifier));
    EXPECT_EQ(h.location(), 100);
    EXPECT_EQ(shell.controller().activeResourcesSubDestinationIndex(), 1);
    EXPECT_EQ(hub->selectedSubDestinationIndex(), 1);
    // Leaves Resources and comes back through its general shortcut. It must reopen 100, the place
    // last reached by a shortcut, and not 107, the last one clicked in the rail.
    h.chooseInSideMenu(0);
    EXPECT_TRUE(h.press(Qt::Key_R, control));
    EXPECT_EQ(h.location(), 100);
}

// A hub that starts on a sub-destination of its own: the shell takes it, after its first build.
TEST(AppShell, HubsFirstSelectionIsAppliedAfterTheFirstBuild)
{
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(0);
    int builds = 0;
    ShellHarness h([&](AppShellOptions& options) {
        options.resourcesHubPageBuilder
            = [&](QWidget* parent, ResourcesHubPageConfig config, QWidget* current) -> QWidget* {
            // The builder is called again with the existing widget when the page is to be updated.
            // Such calls pass straight through, so the count covers first builds and the index 3
            // is forced in once, not put back on later updates.
            if (current)
                return ResourcesHubPage::build(parent, std::move(config), current);
            ++builds;
            config.initialSubDestinationIndex = 3;
            return ResourcesHubPage::build(parent, std::move(config), nullptr);
        };
    });
    EXPECT_EQ(builds, 1);
    // The hub already starts on 3, but the shell still holds the remembered 0. The change reaches
    // the controller when the event loop next runs, which the settle call below allows.
    EXPECT_EQ(h.shell->controller().activeResourcesSubDestinationIndex(), 0)
        << "not applied during the build";
    h.settle();
    EXPECT_EQ(h.shell->controller().activeResourcesSubDestinationIndex(), 3);
    EXPECT_EQ(h.location(), 0) << "Resources is not shown";
    EXPECT_EQ(h.shell->controller().title(), "Veloran");
}

// Makes the report of a web page that has history to go back to. Its callback counts the calls and
// finishes at once. The counter is held by pointer, so it has to stay alive for as long as the
// callback can still be called.
WebViewDestinationNavigationState webState(int destination, int generation, int* backs)
{
    WebViewDestinationNavigationState state;
    state.destination = destination;
    state.generation = generation;
    state.canGoBack = true;
    state.goBack = [backs] {
        ++*backs;
        return ShellHarness::done();
    };
    return state;
}

TEST(AppShell, WebPageHistoryComesBeforeTheDestinationsAndDiesWithItsGeneration)
{
    ShellHarness h;
    h.show();
    AppShell& shell = *h.shell;
    int backs = 0;
    auto* hub = qobject_cast<ResourcesHubPage*>(shell.page(8));
    ASSERT_NE(hub, nullptr);
    // A web page's report, as the hub passes it on.
    const auto report = [hub](const WebViewDestinationNavigationState& state) {
        emit hub->webViewNavigationStateChanged(state);
    };
    EXPECT_TRUE(h.press(Qt::Key_L, control | Qt::ShiftModifier)); // the classroom, 100
    ASSERT_EQ(h.location(), 100);
    // On the first visit the place is still in generation 0, so a report carrying 0 is accepted
    // and stored under its location.
    report(webState(100, 0, &backs));
    ASSERT_TRUE(shell.controller().webViewNavigationStates().contains(100));

    // Back goes back inside the web page; the destinations stay.
    QTest::mouseClick(shell.appBar()->backButton(), Qt::LeftButton);
    h.settle();
    EXPECT_EQ(backs, 1);
    // The counter rose and the list kept its two entries: the step was spent inside the web page.
    // Without the stored report the same click would have moved to 0.
    EXPECT_EQ(h.locations(), (QList<int> {0, 100}));

    // Leaving the page drops its report and starts its next generation.
    h.chooseInSideMenu(0);
    EXPECT_FALSE(shell.controller().webViewNavigationStates().contains(100));
    // Leaving raised the generation from 0 to some higher number, and entering again does not
    // raise it further. A report that was still on its way from the first visit therefore carries
    // 0 and can be told from a new one.
    const int generation = shell.controller().webViewGenerationTracker().generationFor(100);
    EXPECT_GT(generation, 0);
    EXPECT_TRUE(h.press(Qt::Key_L, control | Qt::ShiftModifier));
    EXPECT_FALSE(shell.controller().webViewNavigationStates().contains(100));
    EXPECT_EQ(shell.controller().webViewGenerationTracker().generationFor(100), generation);
    // A late report of the old generation is ignored; the new one is kept.
    report(webState(100, 0, &backs));
    EXPECT_FALSE(shell.controller().webViewNavigationStates().contains(100));
    report(webState(100, generation, &backs));
    EXPECT_TRUE(shell.controller().webViewNavigationStates().contains(100));
    // Reports of places that are not web pages are ignored.
    report(webState(106, 0, &backs));
    EXPECT_FALSE(shell.controller().webViewNavigationStates().contains(106));
}

// A web page's "Go Back" (its message after it was left with media playing) shows that page
// again, wherever the user went.
TEST(AppShell, AWebPagesGoBackReturnsToIt)
{
    ShellHarness h;
    h.show();
    EmbeddedWebViewPage* lumenhall = nullptr;
    // The web pages exist from start-up, so the page for 103 is found although this test has not
    // visited it.
    for (auto* page : h.shell->findChildren<EmbeddedWebViewPage*>()) {
        if (page->arguments().destination == 103)
            lumenhall = page;
    }
    ASSERT_NE(lumenhall, nullptr);
    ASSERT_TRUE(lumenhall->arguments().offersReturnToPage);
    h.chooseInSideMenu(9);
    emit lumenhall->returnToPageRequested();
    h.settle();
    EXPECT_EQ(h.location(), 103);
    // Going back to the page is a new navigation: 103 is appended after 9, so Back would then lead
    // to Settings.
    EXPECT_EQ(h.locations(), (QList<int> {0, 9, 103}));
}

TEST(AppShell, BackAndForwardAreDisabledWhileADocumentNavigationRuns)
{
    ShellHarness h;
    h.show();
    AppShell& shell = *h.shell;
    h.chooseInSideMenu(9);
    EXPECT_TRUE(h.press(Qt::Key_H, control | Qt::ShiftModifier)); // the handbook, 106
    ASSERT_EQ(h.locations(), (QList<int> {0, 9, 106}));
    EXPECT_TRUE(shell.appBar()->backButton()->isEnabled());

    test::ManualGate gate;
    // The navigation stays in flight for as long as the gate is shut, which gives the test a
    // steady state to inspect. The gate is held by reference and must outlive the task.
    QCoro::Task<> navigation = h.handbook.runSerializedNavigation([&gate] { return gate.wait(); });
    h.settle();
    EXPECT_TRUE(h.handbook.navigationInFlight());
    EXPECT_FALSE(shell.appBar()->backButton()->isEnabled());
    EXPECT_FALSE(shell.controller().effectiveCanGoBack());
    EXPECT_TRUE(h.press(Qt::Key_Left, command)) << "the key is the shell's, which does nothing";
    EXPECT_EQ(h.location(), 106);

    // The gate has to open before the task is awaited; awaiting first would wait for a navigation
    // that nothing lets finish.
    gate.open();
    test::awaitTask(std::move(navigation));
    h.settle();
    EXPECT_TRUE(shell.appBar()->backButton()->isEnabled());
    // Another document's navigation does not matter here.
    test::ManualGate otherGate;
    // The location is still 106, the handbook, so a running navigation in the user manual must
    // leave the buttons alone. Disabling them for whichever document is busy would fail here.
    QCoro::Task<> other
        = h.userManual.runSerializedNavigation([&otherGate] { return otherGate.wait(); });
    h.settle();
    EXPECT_TRUE(shell.appBar()->backButton()->isEnabled());
    otherGate.open();
    test::awaitTask(std::move(other));
}

TEST(AppShell, DocumentPageHistoryComesFirst)
{
    ShellHarness h;
    h.show();
    AppShell& shell = *h.shell;
    PdfViewerController* viewer = h.handbook.controller();
    const PdfOpenResult opened = test::awaitTask(
        PdfDocument::open(QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf")));
    ASSERT_TRUE(opened.document);
    viewer->setViewSize(QSizeF(600, 800));
    viewer->setDocument(opened.document);
    ASSERT_TRUE(test::waitFor([&] { return viewer->isReady(); }));

    // The page the viewer settles on is recorded once it has stayed a while.
    PdfToolbarHistoryTracker& pages = shell.controller().pdfHistory(PdfDocumentType::handbook);
    // Page 1 has to be in the history before the jumps below. If they came sooner it could be
    // missing, and the second Back would have no page 1 to return to.
    ASSERT_TRUE(test::waitFor([&] { return pages.history().pages() == QList<int> {1}; }));
    EXPECT_TRUE(h.press(Qt::Key_H, control | Qt::ShiftModifier)); // 106
    test::awaitTask(navigateToPageKeepingZoom(h.handbook, 3));
    test::awaitTask(navigateToPageKeepingZoom(h.handbook, 4));
    h.settle();
    EXPECT_EQ(pages.history().pages(), (QList<int> {1, 3, 4}));
    EXPECT_TRUE(shell.appBar()->backButton()->isEnabled());

    // With pages {1, 3, 4} the first Back goes from 4 to 3 and the second from 3 to 1. The
    // document then has nothing behind it, so the third Back moves the destinations from 106 to 0.
    QTest::mouseClick(shell.appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return viewer->currentPageNumber() == 3; }));
    QTest::mouseClick(shell.appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return viewer->currentPageNumber() == 1; }));
    EXPECT_EQ(h.location(), 106) << "the document's history is walked first";
    h.settle();
    // 106 is the last destination, so Forward is enabled here because of the document, which has
    // pages 3 and 4 ahead of it.
    EXPECT_TRUE(shell.appBar()->forwardButton()->isEnabled());
    QTest::mouseClick(shell.appBar()->backButton(), Qt::LeftButton);
    h.settle();
    EXPECT_EQ(h.location(), 0);
    // Forward on Home: the destinations, not the (hidden) document.
    QTest::mouseClick(shell.appBar()->forwardButton(), Qt::LeftButton);
    h.settle();
    EXPECT_EQ(h.location(), 106);
    // Forward from Home was spent on the destinations, so the document, though it had pages ahead,
    // did not move.
    EXPECT_EQ(viewer->currentPageNumber(), 1);
}

TEST(AppShell, PagesOfRootDestinations)
{
    DestinationPageArguments arguments;
    QWidget parent;
    // Just past the last root index, below the first, and 100, which is a good location in the
    // history but not a root destination. The page builder takes root indices and must refuse all
    // three.
    for (int index : {10, -1, 100}) {
        try {
            buildPageForDestination(index, arguments, &parent);
            // Reached when the call returns without throwing; otherwise a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no failure for " << index;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(
                std::string(error.what()), "Unknown destination index: " + std::to_string(index));
        }
    }
    auto* scales = qobject_cast<PlaceholderPage*>(buildPageForDestination(1, arguments, &parent));
    ASSERT_NE(scales, nullptr);
    EXPECT_EQ(scales->title(), "Scales");
    EXPECT_EQ(scales->icon(), appDestinations()[1].selectedIcon);
    EXPECT_NE(qobject_cast<HomePage*>(buildPageForDestination(0, arguments, &parent)), nullptr);
    // Resources: the real hub, with no web page generations and without Open Logs Folder.
    auto* hub = qobject_cast<ResourcesHubPage*>(buildPageForDestination(8, arguments, &parent));
    ASSERT_NE(hub, nullptr);
    EXPECT_FALSE(hub->rail()->state().showOpenLogsFolder);
    EXPECT_FALSE(hub->rail()->indices().contains(8));
    EXPECT_EQ(hub->panels()->count(), 10);
    EXPECT_NE(qobject_cast<SettingsPage*>(buildPageForDestination(9, arguments, &parent)), nullptr);
}

TEST(AppShell, TheMousesBackButtonIsTheInAppBack)
{
    ShellHarness h;
    h.show();
    h.chooseInSideMenu(9);
    // The click lands on the page itself and not on the app bar, so the shell has to pick up the
    // back button from wherever the pointer is.
    QTest::mouseClick(h.shell->page(9), Qt::BackButton);
    h.settle();
    EXPECT_EQ(h.location(), 0);
    QTest::mouseClick(h.shell->page(0), Qt::BackButton); // nowhere to go
    h.settle();
    EXPECT_EQ(h.location(), 0);
}

TEST(AppShell, AppBarHintsFollowTheShortcuts)
{
    ShellHarness h;
    h.show();
    KeyboardShortcutsController& shortcuts = *h.app->keyboardShortcutsController();
    AppBarButton* back = h.shell->appBar()->backButton();
    EXPECT_EQ(back->toolTip(), shortcuts.hintFor(AppAction::back, "Back"));
    // Makes sure that the hint carries something beyond the bare label; if it did not, the check
    // after the shortcuts are removed would prove nothing.
    EXPECT_NE(back->toolTip(), "Back");
    EXPECT_EQ(h.shell->appBar()->menuButton()->toolTip(), "Main Menu");
    // An empty list takes the action's shortcuts away, and the tooltip must follow without the
    // window being rebuilt. Forward keeps its own hint, so the change stays with the one action.
    test::awaitTask(shortcuts.setShortcuts(AppAction::back, {}));
    EXPECT_EQ(back->toolTip(), "Back");
    EXPECT_EQ(h.shell->appBar()->forwardButton()->toolTip(),
        shortcuts.hintFor(AppAction::forward, "Forward"));
}

} // namespace

namespace {

// Gives the content of the topmost route, or null if there is no navigator, no current route or a
// route of another kind. A dynamic_cast of null is null, so the steps need no separate checks, and
// callers assert on the result after casting it.
QWidget* currentRouteContent(QWidget* context)
{
    Navigator* navigator = Navigator::maybeOf(context);
    auto* route = navigator ? dynamic_cast<OverlayRoute*>(navigator->currentRoute()) : nullptr;
    return route ? route->content() : nullptr;
}

// The shortcut recorder grows with what it shows: the instruction, the combination pressed in
// its framed box and the verdict are drawn whole inside the dialog.
TEST(AppShell, TheShortcutRecorderShowsTheCombinationPressedWhole)
{
    ShellHarness h;
    h.show();
    h.app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.app.get()));
    // Detached and not awaited, because the test has to go on working while the dialog is open.
    detach(showKeyboardShortcutsDialog(h.shell, {AppActionSection::general}));
    auto* dialog = qobject_cast<KeyboardShortcutsDialog*>(currentRouteContent(h.shell));
    ASSERT_NE(dialog, nullptr);
    KeyboardShortcutsActionRow* home = nullptr;
    for (auto* row : dialog->listContent()->findChildren<KeyboardShortcutsActionRow*>()) {
        if (row->action() == AppAction::home)
            home = row;
    }
    ASSERT_TRUE(home && home->addButton());
    home->addButton()->click();
    // The recorder now lies on top of the shortcuts dialog, so the same helper returns it. If the
    // click had opened nothing, the cast would give null.
    auto* recorder = qobject_cast<ShortcutRecorderDialog*>(currentRouteContent(h.shell));
    ASSERT_NE(recorder, nullptr);
    auto* recorded = recorder->findChild<QLabel*>(QStringLiteral("recorded"));
    auto* message = recorder->findChild<QLabel*>(QStringLiteral("message"));
    QLabel* instruction = nullptr;
    for (QLabel* label : recorder->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Press the new key combination")))
            instruction = label;
    }
    ASSERT_TRUE(recorded && message && instruction);
    QWidget* box = recorded->parentWidget();

    // Whether the widget has the height its content asks for and lies inside the dialog.
    const auto drawnWhole = [&](const QWidget* w) {
        const QRect inDialog(w->mapTo(recorder, QPoint(0, 0)), w->size());
        const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width())
                                                  : w->minimumSizeHint().height();
        return w->isVisible() && recorder->rect().contains(inDialog) && w->height() >= needed;
    };
    // The message is left out because it may be hidden; the loop below checks it when it is
    // visible. The dialog's own height is compared too, since it must have grown with its content.
    const auto whole = [&] {
        return drawnWhole(instruction) && drawnWhole(box) && drawnWhole(recorded)
            && recorder->height() >= recorder->heightForWidth(recorder->width());
    };
    EXPECT_TRUE(test::waitFor(whole)) << "waiting for keys";

    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString message;
    };
    // The first combination has no expected message, so just the layout is checked. The second
    // belongs to another action and brings up a long verdict, which makes the recorder grow while
    // it is already open.
    const Case cases[] = {
        {Qt::Key_K, command | Qt::AltModifier, {}},
        {Qt::Key_T, command,
            QStringLiteral("Used by Toggle Dark Mode: it will be removed from there.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Sent to the window and not to a widget, so the key takes the same way through the
        // application as a real one.
        QTest::keyClick(h.app->windowHandle(), c.key, c.modifiers);
        ASSERT_NE(recorded->text(), QStringLiteral("Waiting for keys…"));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(message->text(), c.message);
        }
        EXPECT_TRUE(test::waitFor([&] {
            return whole() && (!message->isVisible() || drawnWhole(message));
        })) << "recorder "
            << recorder->width() << "x" << recorder->height() << ", box " << box->height() << " of "
            << box->minimumSizeHint().height() << ", instruction " << instruction->height()
            << " of " << instruction->heightForWidth(instruction->width());
    }
    QTest::keyClick(h.app->windowHandle(), Qt::Key_Escape);
}

// Compares red, green and blue separately and ignores alpha. With the default tolerance of 3,
// channel values 250 and 253 match while 250 and 254 do not.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The window's pixel at `point` of `widget`.
QColor pixelOf(ShellHarness& h, const QWidget* widget, QPoint point)
{
    // Grabs the whole window, so that whatever is drawn over the widget is in the picture.
    // Grabbing the widget alone would miss a scrim on top of it.
    const QImage shot = h.app->grab().toImage();
    // The image is in device pixels and the point in logical ones: at a ratio of 2, window point
    // (6, 20) is read at (12, 40).
    return shot.pixelColor(widget->mapTo(h.app.get(), point) * shot.devicePixelRatio());
}

// A message raised while a dialog is open shows above the dialog's scrim, undimmed.
TEST(AppShell, SnackMessagesShowAboveAnOpenDialog)
{
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(int(mode));
        ShellHarness h({}, {}, mode);
        h.show();
        auto* about = h.shell->findChild<AboutAppButton*>();
        ASSERT_NE(about, nullptr);
        QTest::mouseClick(about, Qt::LeftButton);
        auto* route = dynamic_cast<OverlayRoute*>(Navigator::maybeOf(h.shell)->currentRoute());
        ASSERT_NE(route, nullptr);
        // The scrim must have reached its full strength first, or a message lying beneath it could
        // still look nearly undimmed.
        ASSERT_TRUE(test::waitFor([&] { return route->animationValue() == 1.0; }));
        SnackMessageHost* host = SnackMessageHost::maybeOf(h.shell->page(0));
        ASSERT_NE(host, nullptr);
        host->showMessage({QStringLiteral("Copied the address"), {}, {}, 4000, false});
        ASSERT_TRUE(host->isShowingMessage());
        const QPoint inside(6, host->height() / 2);
        // Asks the window which widget is topmost at that point. This covers stacking for input,
        // while the pixel comparison below covers what is seen; a transparent overlay would pass
        // that one and fail here.
        EXPECT_EQ(h.app->childAt(host->mapTo(h.app.get(), inside)), host) << "nothing covers it";
        const QColor surface = h.app->theme().colorScheme.inverseSurface;
        QColor seen;
        EXPECT_TRUE(test::waitFor([&] {
            // Kept outside the lambda so that a timeout can print the last colour found.
            seen = pixelOf(h, host, inside);
            return sameColour(seen, surface);
        })) << seen.name().toStdString()
            << " instead of " << surface.name().toStdString();
        // Its text is drawn, in the colour for that surface.
        auto* label = host->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        const QImage text = label->grab().toImage();
        const QColor ink = h.app->theme().colorScheme.inverseOnSurface;
        bool inked = false;
        // Stops at the first pixel close to the text colour. The tolerance is a wide 40 because
        // smoothed glyph edges blend with the surface, and thin strokes may hold no pixel of the
        // pure colour.
        for (int y = 0; y < text.height() && !inked; ++y) {
            for (int x = 0; x < text.width() && !inked; ++x)
                inked = sameColour(text.pixelColor(x, y), ink, 40);
        }
        EXPECT_TRUE(inked) << "the message's text shows";
        host->clearMessages();
    }
}

// The Resources rail's More menu is drawn in the theme in force and closes on Escape.
TEST(AppShell, ResourcesRailMoreMenuFollowsTheThemeAndClosesOnEscape)
{
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(int(mode));
        ShellHarness h({}, {}, mode);
        h.app->resize(900, 420); // too low for the rail's ten entries
        h.show();
        // Escape is sent to the window further down and needs an active window with focus to reach
        // the open menu.
        h.app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(h.app.get()));
        h.chooseInSideMenu(8);
        h.settle();
        auto* rail = h.shell->page(8)->findChild<OverflowNavigationRail*>();
        ASSERT_NE(rail, nullptr);
        ASSERT_TRUE(test::waitFor([&] { return rail->layoutState().hasOverflow; }));
        QWidget* more = rail->findChild<QWidget*>("overflow-navigation-rail-more");
        ASSERT_NE(more, nullptr);
        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
        ASSERT_TRUE(test::waitFor([&] { return rail->isMenuOpen(); }));
        auto* menu = h.app->findChild<QWidget*>("overflow-navigation-rail-menu");
        ASSERT_NE(menu, nullptr);
        // The menu's own padding above its first entry.
        const QPoint padding(menu->width() / 2, 3);
        const QColor surface = h.app->theme().colorScheme.surfaceContainer;
        QColor seen;
        EXPECT_TRUE(test::waitFor([&] {
            seen = pixelOf(h, menu, padding);
            return sameColour(seen, surface);
        })) << seen.name().toStdString()
            << " instead of " << surface.name().toStdString();

        QTest::keyClick(h.app->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(test::waitFor([&] { return !rail->isMenuOpen(); }));
    }
}

} // namespace
