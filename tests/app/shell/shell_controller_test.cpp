// The shell's rules without a widget: the controller over its real histories and holders, with
// a recording stand-in for the screen and the window.

#include "app/reader/pdf_toolbar_history_tracker.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/resources_hub/resources_hub_session_state.h"
#include "app/shell/destinations.h"
#include "app/shell/navigation_history_controller.h"
#include "app/shell/shell_controller.h"
#include "app/shell/shell_screen.h"
#include "app/shell/web_view_navigation_generation_tracker.h"
#include "app/web_pages/web_view_cover.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_viewer_controller.h"
#include "platform/window_control.h"
#include "support/await.h"
#include "support/cached_document.h"
#include "support/debug_print_capture.h"
#include "support/manual_gate.h"
#include "support/memory_preferences_store.h"
#include "support/posted_calls.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

using namespace veloran;

namespace {

QCoro::Task<> done()
{
    co_return;
}

// The screen as the controller sees it: what it was asked to do, in order.
class RecordingScreen : public ShellScreen
{
public:
    void closeSideMenu() override { calls << "closeSideMenu"; }
    void showAboutDialog() override { calls << "showAbout"; }
    void closeRoutesAboveFirst() override { calls << "closeRoutes"; }
    // There is no theme object to return a reference to, so code that asks for one fails loudly
    // instead of getting something made up.
    ThemeController& themeController() override { throw std::logic_error("no theme here"); }
    Brightness brightnessInForce() const override { return Brightness::light; }
    QCoro::Task<> showShortcutUpdateNotices() override
    {
        // Recorded before the gate is waited on, so a test can see that the notices have started
        // while they are still open.
        calls << "shortcutNotices";
        return noticesClosed ? noticesClosed->wait() : done();
    }
    QCoro::Task<> checkForNewerRelease() override
    {
        calls << "releaseCheck";
        return done();
    }

    QStringList calls;
    // Not owned. While it is null the notices finish at once; when set, they stay open until the
    // gate opens, so it has to be set before the start-up sequence begins.
    test::ManualGate* noticesClosed = nullptr;
};

// The window the quit sequence closes.
class RecordingWindow : public WindowControl
{
public:
    // Keeps a reference to the caller's list, which therefore has to outlive the window.
    explicit RecordingWindow(QStringList& steps)
        : m_steps(steps)
    { }
    QCoro::Task<> initialize() override { return done(); }
    QCoro::Task<> waitUntilReadyToShow(ShowOptions) override { return done(); }
    void setSize(const QSizeF&) override { }
    void center() override { }
    void setMinimumSize(const QSizeF&) override { }
    QRectF bounds() const override { return {0, 0, 800, 600}; }
    void setBounds(const QRectF&) override { }
    QPointF position() const override { return {}; }
    QSizeF size() const override { return {800, 600}; }
    bool isMaximized() const override { return false; }
    void maximize() override { }
    void unmaximize() override { }
    bool isFullScreen() const override { return false; }
    void leaveFullScreen() override { }
    bool isMinimized() const override { return false; }
    void restore() override { }
    void show() override { }
    void focus() override { }
    // The only call that leaves a trace. It goes into the same list as the other quit steps, so
    // their relative order can be compared.
    void close() override { m_steps << "closeWindow"; }
    bool isVisible() const override { return true; }

private:
    QStringList& m_steps;
};

// Builds a controller over real holders, a recording screen and a private cover. The controller is
// the last member and so is destroyed first, while the objects it was given pointers to still
// exist.
struct ControllerHarness
{
    using Customize = std::function<void(ShellControllerOptions&, QStringList& steps)>;

    explicit ControllerHarness(Customize customize = {})
    {
        // This state is shared across the process, so it is reset to keep a page remembered by an
        // earlier test out of this one. Index 0 corresponds to location 103.
        ResourcesHubSessionState::setLastSelectedSubDestinationIndex(0);
        ShellControllerOptions options;
        options.documents[PdfDocumentType::handbook].holder = &handbook;
        options.documents[PdfDocumentType::userManual].holder = &userManual;
        options.webViewCover = &cover;
        // The two default steps capture this, so the harness has to stay where it was constructed.
        options.deleteLogsArchive = [this] {
            steps << "deleteLogsArchive";
            return done();
        };
        options.flushLog = [this] {
            steps << "flushLog";
            return done();
        };
        // Runs after the defaults are in place and can therefore replace them. It receives the
        // harness's own step list, so replaced steps still record into the same sequence.
        if (customize)
            customize(options, steps);
        controller = std::make_unique<ShellController>(std::move(options), &screen);
    }

    // Everything the controller queued so far has run.
    static void settle() { test::runPostedCalls(); }
    int location() const { return controller->currentLocation(); }

    QStringList steps;
    RecordingScreen screen;
    // A cover with no messenger and a silent log, separate from the process-wide one, so its count
    // reflects this controller alone.
    WebViewCover cover {{.messenger = [] { return static_cast<BinaryMessenger*>(nullptr); },
        .log = [](const QString&, const QString&) {}}};
    SharedPdfViewerControllerHolder handbook;
    SharedPdfViewerControllerHolder userManual;
    std::unique_ptr<ShellController> controller;
};

// Builds a web page's report of its own history. The callbacks record into the caller's list
// through a pointer, so that list has to outlive the state. The generation is left for the caller
// to fill in.
WebViewDestinationNavigationState webState(
    int destination, bool canGoBack, bool canGoForward, QStringList* moves)
{
    WebViewDestinationNavigationState state;
    state.destination = destination;
    state.canGoBack = canGoBack;
    state.canGoForward = canGoForward;
    state.goBack = [moves] {
        *moves << "webBack";
        return done();
    };
    state.goForward = [moves] {
        *moves << "webForward";
        return done();
    };
    return state;
}

TEST(ShellController, NeedsNoWidget)
{
    ControllerHarness h;
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty());
    EXPECT_EQ(h.controller->title(), "Veloran");
}

// Back and Forward: whether each is enabled, and what each moves, over the destination history
// and the shown web page's own history.
TEST(ShellController, BackAndForwardOverTheDestinationsAndTheWebPage)
{
    enum class Move { none, back, forward };
    struct Case
    {
        const char* name;
        QList<int> visits; // after the first location, 0
        int backsFirst; // destination Back steps taken before the check
        std::optional<std::pair<bool, bool>> web; // the shown page's report: back, forward
        bool canGoBack;
        bool canGoForward;
        Move move;
        int locationAfter;
        QStringList webMoves;
    };
    // Example: after visits to 9 and 100 the history is 0, 9, 100. If the page reports that it can
    // go back, Back runs "webBack" and the location stays 100; if the page is at its start, Back
    // falls through to the history and gives 9. In the last row two steps back lead from 9 over
    // 100 to 0, and the report for page 100 no longer counts because that page is not shown.
    const Case cases[] = {
        {"new history", {}, 0, {}, false, false, Move::back, 0, {}},
        {"a place visited", {9}, 0, {}, true, false, Move::back, 0, {}},
        {"after Back", {9, 107}, 1, {}, true, true, Move::forward, 107, {}},
        {"Forward at the last entry", {9}, 0, {}, true, false, Move::forward, 9, {}},
        {"web page first", {9, 100}, 0, {{true, false}}, true, false, Move::back, 100, {"webBack"}},
        {"web page at its start", {9, 100}, 0, {{false, false}}, true, false, Move::back, 9, {}},
        {"web page forward", {100}, 0, {{false, true}}, true, true, Move::forward, 100,
            {"webForward"}},
        {"web page on the first entry", {100, 9}, 2, {{true, false}}, false, true, Move::back, 0,
            {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each row, so no history is carried over.
        ControllerHarness h;
        ShellController& shell = *h.controller;
        for (int location : c.visits)
            shell.navigateFromShortcut(location);
        // Moves the destination history directly, without handleInAppBack(), which would consider
        // a web page's history first.
        for (int i = 0; i < c.backsFirst; ++i)
            shell.history().goBack();
        QStringList webMoves;
        if (c.web) {
            const int web = 100;
            WebViewDestinationNavigationState state
                = webState(web, c.web->first, c.web->second, &webMoves);
            // The number is taken from the shell's own tracker, so the report matches the
            // generation the shell currently holds for that page.
            state.generation = shell.webViewGenerationTracker().generationFor(web);
            shell.handleWebViewNavigationStateChanged(state);
        }
        // Both flags are checked before the move, as the move itself may change them.
        EXPECT_EQ(shell.effectiveCanGoBack(), c.canGoBack);
        EXPECT_EQ(shell.effectiveCanGoForward(), c.canGoForward);
        if (c.move == Move::back)
            test::awaitTask(shell.handleInAppBack());
        else if (c.move == Move::forward)
            test::awaitTask(shell.handleForward());
        EXPECT_EQ(h.location(), c.locationAfter);
        EXPECT_EQ(webMoves, c.webMoves);
    }
}

// The shown document's page history comes first; its navigation in flight disables both.
TEST(ShellController, DocumentPageHistoryFirstAndNothingWhileItsNavigationRuns)
{
    ControllerHarness h;
    ShellController& shell = *h.controller;
    PdfViewerController& viewer = *h.handbook.controller();
    const PdfOpenResult opened = test::awaitTask(
        PdfDocument::open(QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf")));
    ASSERT_TRUE(opened.document);
    viewer.setViewSize(QSizeF(600, 800));
    viewer.setDocument(opened.document);
    ASSERT_TRUE(test::waitFor([&] { return viewer.isReady(); }));
    PdfToolbarHistoryTracker& pages = shell.pdfHistory(PdfDocumentType::handbook);
    // The starting page has to be recorded before the jump to page 3; otherwise the expected
    // history of 1 and 3 would depend on timing.
    ASSERT_TRUE(test::waitFor([&] { return pages.history().pages() == QList<int> {1}; }));

    // Gives the destination history an entry before the handbook, so Back has somewhere to go once
    // the pages are used up.
    shell.navigateFromShortcut(9);
    shell.navigateToResourcesSubDestination(6); // the handbook, 106
    ASSERT_EQ(h.location(), 106);
    test::awaitTask(navigateToPageKeepingZoom(h.handbook, 3));
    EXPECT_TRUE(test::waitFor([&] { return pages.history().pages() == QList<int> {1, 3}; }));

    // Keeps a navigation of the handbook in flight until the gate opens.
    test::ManualGate gate;
    QCoro::Task<> navigation = h.handbook.runSerializedNavigation([&gate] { return gate.wait(); });
    h.settle();
    // Both histories have an earlier entry at this point, the pages 1 and 3 and the locations 9
    // and 106, so it is the running navigation that disables Back.
    EXPECT_FALSE(shell.effectiveCanGoBack());
    EXPECT_FALSE(shell.effectiveCanGoForward());
    gate.open();
    test::awaitTask(std::move(navigation));
    EXPECT_TRUE(shell.effectiveCanGoBack());

    // The first Back goes from page 3 to page 1 and leaves the location alone.
    test::awaitTask(shell.handleInAppBack());
    ASSERT_TRUE(test::waitFor([&] { return viewer.currentPageNumber() == 1; }));
    EXPECT_EQ(h.location(), 106) << "the document's history is walked first";
    // Page 3 now lies ahead in the document's history; the destination history has nothing after
    // 106.
    EXPECT_TRUE(shell.effectiveCanGoForward());
    // The page history is at its start, so this step falls through to the destinations and goes
    // from 106 to 9.
    test::awaitTask(shell.handleInAppBack());
    EXPECT_EQ(h.location(), 9);
}

// Which actions answer, and what the host's menu calls do.
TEST(ShellController, ActionsAndMenuCalls)
{
    ControllerHarness h;
    ShellController& shell = *h.controller;
    AppActionCallbacks actions = shell.actions();
    // Scales and Sketch are among the rows the destination table marks as to-do. The page and zoom
    // actions depend on a shown document, and the shell is still at Home.
    for (AppAction absent : {AppAction::scales, AppAction::sketch, AppAction::openLogsFolder,
             AppAction::nextPage, AppAction::zoomIn})
        EXPECT_FALSE(actions.contains(absent));
    actions.at(AppAction::settings)();
    EXPECT_EQ(h.location(), 9);
    // Choosing a destination also closes the side menu, once.
    EXPECT_EQ(h.screen.calls, QStringList {"closeSideMenu"});
    actions.at(AppAction::resources)();
    // The harness set the remembered sub-destination to 0, which is location 103.
    EXPECT_EQ(h.location(), 103) << "the remembered Resources page";
    actions.at(AppAction::handbook)();
    EXPECT_EQ(h.location(), 106);
    // A document without a copy at hand has no document actions.
    EXPECT_FALSE(shell.isActivePdfDocumentAvailable());
    // The actions are fetched again because the map taken earlier was built while Home was shown.
    EXPECT_FALSE(shell.actions().contains(AppAction::nextPage));

    h.screen.calls.clear();
    // The rows run in order on one shell, so the location carries over: "showAbout" opens a dialog
    // and leaves 108 from the row before. An unknown method succeeds as well and changes nothing.
    const struct
    {
        const char* method;
        QStringList calls;
        int location;
    } calls[] = {
        {"showSettings", {"closeRoutes", "closeSideMenu"}, 9},
        {"showUserManual", {"closeRoutes", "closeSideMenu"}, 108},
        {"showAbout", {"showAbout"}, 108},
        {"showSomethingElse", {}, 108},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.method);
        // The screen's list is emptied for each row, so a row is compared with its own calls only.
        h.screen.calls.clear();
        const MethodResult result
            = test::awaitTask(shell.handleAppMenuCall(MethodCall {c.method, QCborValue()}));
        EXPECT_TRUE(result.isSuccess());
        EXPECT_EQ(h.screen.calls, c.calls);
        EXPECT_EQ(h.location(), c.location);
    }
}

// The glass stays with the page it was switched on for: leaving that page turns it off for
// good, whether or not anything asked about the glass in between.
TEST(ShellController, LeavingThePageTurnsTheMagnifyingGlassOffForGood)
{
    const struct
    {
        const char* name;
        QList<int> away; // locations visited before coming back to the handbook (106)
        bool onAfter;
    } cases[] = {
        {"stays", {}, true},
        {"another destination", {9}, false},
        {"another Resources page", {107}, false},
        {"the side menu's Home", {0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store, directory and service are declared before the harness, which holds the
        // service by plain pointer and so has to be destroyed first.
        test::MemoryPreferencesStore store;
        QTemporaryDir support;
        const std::unique_ptr<PdfDownloadService> handbook = test::cachedDocumentService(
            store, support.path(), QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf"));
        ControllerHarness h([&](ShellControllerOptions& options, QStringList&) {
            // The harness sets only the holder for each document. The service with its cached copy
            // has to be added here, before the controller is constructed.
            options.documents[PdfDocumentType::handbook].downloadService = handbook.get();
        });
        ShellController& shell = *h.controller;
        shell.navigateFromShortcut(106);
        // The glass has to be available before it is switched on; without this check a glass that
        // never came on could pass for one that was turned off.
        ASSERT_TRUE(shell.canMagnify());
        shell.toggleMagnifyingGlass();
        ASSERT_TRUE(shell.isMagnifyingGlassOn());
        // The glass is not queried during these visits, so it has to go off through the navigation
        // itself.
        for (int location : c.away)
            shell.navigateFromShortcut(location);
        shell.navigateFromShortcut(106);
        EXPECT_EQ(shell.isMagnifyingGlassOn(), c.onAfter);
        // The sub-destination index is present exactly when the glass is on.
        EXPECT_EQ(shell.magnifyingGlassSubDestinationIndex().has_value(), c.onAfter);
    }
}

// The quit sequence runs every step in order, whatever fails, and closes the window.
TEST(ShellController, QuitRunsEveryStepAndClosesTheWindow)
{
    struct Case
    {
        const char* name;
        // A null pointer becomes a null QString, which matches no step name, so in the first row
        // no step fails.
        const char* failing; // the step that fails, if any
        QStringList printed;
    };
    const Case cases[] = {
        {"all well", nullptr, {}},
        {"archive fails", "deleteLogsArchive", {"Quit flow error: deleteLogsArchive failed"}},
        {"log fails", "flushLog", {"Quit flow error: flushLog failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DebugPrintCapture print;
        // Works in two stages: the outer lambda remembers which step is to fail, and calling it
        // with a list and a name gives the step itself.
        const auto step
            = [failing = QString::fromLatin1(c.failing)](QStringList& steps, QString name) {
                  // The inner lambda is not a coroutine, as it has no co_return. Its exception
                  // therefore leaves the call directly, before any task exists, and the quit
                  // sequence has to guard the call as well as the waiting.
                  return [&steps, failing, name]() -> QCoro::Task<> {
                      // Recorded before the possible throw, so a failing step still appears in the
                      // expected order.
                      steps << name;
                      if (name == failing)
                          throw std::runtime_error((name + " failed").toStdString());
                      return done();
                  };
              };
        // Replaces the default steps and adds a window, all three recording into the harness's
        // list.
        ControllerHarness h([&](ShellControllerOptions& o, QStringList& steps) {
            o.deleteLogsArchive = step(steps, "deleteLogsArchive");
            o.flushLog = step(steps, "flushLog");
            o.windowControl = std::make_shared<RecordingWindow>(steps);
        });
        test::awaitTask(h.controller->quitApplication());
        EXPECT_EQ(h.steps, (QStringList {"deleteLogsArchive", "flushLog", "closeWindow"}));
        // The capture may hold other debug output, so it is narrowed to the quit messages. A
        // failure is expected once, with the text of the exception.
        EXPECT_EQ(print.lines.filter("Quit flow error"), c.printed);
    }
}

// The side menu holds the web views' cover while open; the start-up notices run once, after
// the first frame, and the release check waits for the shortcut notice.
TEST(ShellController, SideMenuCoverAndStartupNotices)
{
    // Watched to make sure that the controller uses the cover from its options and leaves the
    // shared one alone.
    const WebViewCover& processWide = WebViewCover::instance();
    // Declared before the harness, since the screen keeps a plain pointer to it.
    test::ManualGate noticesClosed;
    ControllerHarness h;
    const WebViewCover& cover = h.cover;
    h.screen.noticesClosed = &noticesClosed;
    ShellController& shell = *h.controller;
    ASSERT_EQ(cover.count(), 0);
    // Opening the menu takes one hold on the cover, and closing it gives that hold back.
    shell.handleDrawerChanged(true);
    EXPECT_TRUE(shell.isDrawerOpen());
    EXPECT_EQ(cover.count(), 1) << "the cover the controller was given";
    EXPECT_EQ(processWide.count(), 0) << "no other cover";
    shell.handleDrawerChanged(false);
    EXPECT_EQ(cover.count(), 0);

    shell.handleFirstFrame();
    // The second call must not start the notices again; the complete call lists compared below
    // would then show a duplicate.
    shell.handleFirstFrame();
    EXPECT_TRUE(h.screen.calls.isEmpty()) << "after the first frame, not during it";
    ASSERT_TRUE(test::waitFor([&] { return h.screen.calls.contains("shortcutNotices"); }));
    // With the gate still shut, queued work is run to the end. A release check that did not wait
    // for the notices would turn up here.
    h.settle();
    EXPECT_EQ(h.screen.calls, QStringList {"shortcutNotices"});
    noticesClosed.open();
    ASSERT_TRUE(test::waitFor([&] { return h.screen.calls.contains("releaseCheck"); }));
    EXPECT_EQ(h.screen.calls, (QStringList {"shortcutNotices", "releaseCheck"}));

    // Disposed with the side menu open: released exactly once.
    shell.handleDrawerChanged(true);
    EXPECT_EQ(cover.count(), 1);
    // Destroys the controller alone. The cover belongs to the harness and can still be read, but
    // the shell reference is dangling from here on.
    h.controller.reset();
    EXPECT_EQ(cover.count(), 0);
}

} // namespace
