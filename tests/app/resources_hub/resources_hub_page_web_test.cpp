/*
 * Checks the resources hub: its rail of entries, the panels behind them, and its behaviour inside
 * the whole application shell. HubHarness builds a hub alone in a window, with the root scope and
 * snack host around it, and records the selections it reports. The selection and the expanded
 * state live in ResourcesHubSessionState, outside any one hub, so tests set or reset them before
 * building a hub. The download test lets a real service replace a status page by the document, and
 * the last tests press shortcuts in a full shell.
 */
#include "app/documents/pdf_download_service.h"
#include "app/documents/pdf_download_service_fixture.h"
#include "app/documents/widgets/pdf_download_status_page.h"
#include "app/log/app_log_service.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "app/resources_hub/resources_hub_session_state.h"
#include "app/resources_hub/resources_sub_destinations.h"
#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/resources_hub/widgets/resources_hub_rail.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "app/widgets/active_root_destination_scope.h"
#include "app/widgets/overflow_navigation_rail_entry.h"
#include "app/widgets/snack_message_host.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/app_shell_harness.h"
#include "support/await.h"
#include "support/wait.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>

namespace veloran::test {
namespace {

// The rail's indices are fixed numbers, not positions: hiding the logs folder entry removes 8 from
// the list and leaves Support at 9.
TEST(ResourcesRail, GroupsWithAndWithoutOpenLogsFolder)
{
    const struct
    {
        bool showOpenLogsFolder;
        QList<int> indices;
        QList<int> groupStarts;
    } cases[] = {
        {true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 5, 6, 8}},
        // 8 lies between 7 and 9, so Support still opens its own group.
        {false, {0, 1, 2, 3, 4, 5, 6, 7, 9}, {2, 5, 6, 9}},
    };
    for (const auto& c : cases) {
        const QList<int> indices = resourcesRailIndices(c.showOpenLogsFolder);
        EXPECT_EQ(indices, c.indices);
        QList<int> starts;
        // Empty for the first entry, which does not count as the start of a group.
        std::optional<int> previous;
        for (const int index : indices) {
            // The answer depends on the entry before as well as on the entry itself. After 8,
            // entry 9 continues a group; when 8 is hidden, 9 follows 7 and starts one.
            if (resourcesRailStartsGroup(previous, index))
                starts.append(index);
            previous = index;
        }
        EXPECT_EQ(starts, c.groupStarts);
    }
    // 8 is the logs folder action and cannot stay selected, so it falls back to the first entry,
    // while 9 is kept as it is.
    EXPECT_EQ(effectiveResourcesSubDestinationIndex(8), 0);
    EXPECT_EQ(effectiveResourcesSubDestinationIndex(9), 9);
}

// The hub as the shell holds it: under the root pages' scope, in a window with a snack host.
class HubHarness
{
public:
    // The active root defaults to 8, the hub's own place in the shell, so the hub counts as shown
    // unless a test names another root.
    explicit HubHarness(ResourcesHubPageConfig config, int activeRoot = 8)
        : activeRootScope(activeRoot)
    {
        window.resize(1000, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pages = new QWidget(&window);
        layout->addWidget(pages);
        // Attached to the hub's parent before the hub is made, so that the scope is already in
        // place while the hub builds its panels.
        ActiveRootDestinationScope::attach(pages, &activeRootScope);
        auto* pagesLayout = new QVBoxLayout(pages);
        pagesLayout->setContentsMargins(0, 0, 0, 0);
        snack = new SnackMessageHost(&window);
        if (!config.openLogsFolder) {
            config.openLogsFolder = [this] {
                ++logsFolderOpenings;
                return readyTask(logsFolderOpens);
            };
        }
        hub = new ResourcesHubPage(std::move(config), pages);
        // Connected once the hub exists, so reports holds the signals sent from here on. With the
        // hub as context object, the connection ends when a test deletes the hub.
        QObject::connect(hub, &ResourcesHubPage::subDestinationChanged, hub,
            [this](int index) { reports.append(index); });
        pagesLayout->addWidget(hub);
        window.show();
        // googletest's ASSERT macros return from the function with a void expression, which a
        // constructor does not allow, so this can only be an expectation.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Hidden entries are passed over, so null means that the user cannot see such an entry,
    // whether or not a widget for it exists.
    OverflowNavigationRailEntry* entry(const QString& label) const
    {
        for (auto* e : hub->rail()->findChildren<OverflowNavigationRailEntry*>()) {
            if (e->label() == label && e->isVisible())
                return e;
        }
        return nullptr;
    }

    void click(const QString& label)
    {
        OverflowNavigationRailEntry* e = entry(label);
        // This ends only the helper; the calling test goes on, and its own expectations then fail
        // too.
        ASSERT_NE(e, nullptr) << label.toStdString();
        // The point is measured from the bottom edge, so extra height at the top of an entry does
        // not move it: in an entry 60 pixels high the click lands at y = 38.
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(40, e->height() - 22));
    }

    QWidget* shownContent() const
    {
        // The cast is unchecked and relies on every widget in the stack being a content panel. A
        // panel's content can be replaced, so call this again after a change instead of keeping
        // the pointer.
        return static_cast<ResourcesHubContentPanel*>(hub->panels()->currentWidget())->content();
    }

    // Declared before the window and so destroyed after it: the widgets under the window never
    // outlive the scope they were given.
    ActiveRootDestinationScope activeRootScope;
    QWidget window;
    QWidget* pages = nullptr;
    SnackMessageHost* snack = nullptr;
    // Owned by the widget tree under the window, not by this pointer, which is left dangling when
    // a test deletes the hub.
    ResourcesHubPage* hub = nullptr;
    QList<int> reports;
    int logsFolderOpenings = 0;
    bool logsFolderOpens = true;
};

// These values belong to the process and not to a hub, so without a reset the result of a test
// would depend on which tests ran before it.
void resetRunWideState()
{
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(0);
    ResourcesHubSessionState::setSecondaryMenuExpanded(false);
}

TEST(ResourcesHubPage, FirstBuildOfARunOpensTheLumenhallCollapsed)
{
    resetRunWideState();
    HubHarness h({});
    EXPECT_TRUE(h.reports.isEmpty()) << "the first selection is read, not reported";
    EXPECT_EQ(h.hub->effectiveSubDestinationIndex(), 0);
    EXPECT_FALSE(h.hub->isSecondaryMenuExpanded());
    EXPECT_FALSE(h.hub->rail()->rail()->extended());
    // There is a panel for each index from 0 to 9, including 8, so that a sub-destination's index
    // is also its position in the stack.
    EXPECT_EQ(h.hub->panels()->count(), 10) << "every panel is built at once";
    // Each web panel is the entry's web page (here without a web view: none is bound).
    const auto* web = qobject_cast<EmbeddedWebViewPage*>(h.shownContent());
    ASSERT_NE(web, nullptr);
    // A web page is identified by its destination number, which differs from its index in the hub:
    // the entry at index 0 has destination 103.
    EXPECT_EQ(web->arguments().destination, 103);
    EXPECT_EQ(web->arguments().unavailableTitle, "The Lumenhall is unavailable");
    EXPECT_EQ(
        web->arguments().unavailableDescription, "Veloran couldn't load The Lumenhall right now.");
    EXPECT_NE(web->unsupportedPanel(), nullptr);
    EXPECT_EQ(h.entry(QStringLiteral("Open Logs Folder")), nullptr) << "hidden by default";
}

TEST(ResourcesHubPage, RailSelectionIsRememberedAndReported)
{
    resetRunWideState();
    ResourcesHubPageConfig config;
    // The logs folder entry is hidden by default, and click() finds visible entries only.
    config.showOpenLogsFolder = true;
    HubHarness h(std::move(config));
    h.reports.clear();
    h.click(QStringLiteral("Support"));
    // One click must be reported exactly once, and the session state and the panel stack must
    // agree with it.
    EXPECT_EQ(h.reports, QList<int> {9});
    EXPECT_EQ(ResourcesHubSessionState::lastSelectedSubDestinationIndex(), 9);
    EXPECT_EQ(h.hub->panels()->currentIndex(), 9);

    // Open Logs Folder is an action: the selection and the page stay.
    h.click(QStringLiteral("Open Logs Folder"));
    EXPECT_EQ(h.logsFolderOpenings, 1);
    EXPECT_EQ(h.hub->selectedSubDestinationIndex(), 9);
    EXPECT_EQ(h.hub->panels()->currentIndex(), 9);
    // Still the single report of the Support click, so the action added none.
    EXPECT_EQ(h.reports, QList<int> {9});
    EXPECT_FALSE(h.snack->isShowingMessage());

    // When the folder does not open, a snack says so.
    h.logsFolderOpens = false;
    h.click(QStringLiteral("Open Logs Folder"));
    // The opener answers through a task, so the snack may appear only after some turns of the
    // event loop.
    ASSERT_TRUE(waitFor([&] { return h.snack->isShowingMessage(); }));
    EXPECT_EQ(h.snack->currentText(), "Unable to open the logs folder.");
}

TEST(ResourcesHubPage, ShellSelectionIsTakenWithoutReportingAndEightIsIgnored)
{
    resetRunWideState();
    HubHarness h({});
    h.reports.clear();
    ResourcesHubPageConfig wish;
    wish.selectedSubDestinationIndex = 8;
    h.hub->reconfigure(wish);
    // The request for 8 leaves the selection at 0, its value from before; the following request
    // for 7 is taken.
    EXPECT_EQ(h.hub->selectedSubDestinationIndex(), 0);
    wish.selectedSubDestinationIndex = 7;
    h.hub->reconfigure(wish);
    EXPECT_EQ(h.hub->selectedSubDestinationIndex(), 7);
    EXPECT_EQ(h.hub->panels()->currentIndex(), 7);
    EXPECT_EQ(ResourcesHubSessionState::lastSelectedSubDestinationIndex(), 7);
    // The shell made this choice itself, so the hub updates its page and the session state without
    // sending the selection back.
    EXPECT_TRUE(h.reports.isEmpty());
}

// A web page's report and its "Go Back" leave the hub as its signals, naming the page; the
// pages offer "Go Back" only when the hub is told someone follows it.
TEST(ResourcesHubPage, WebPagesReportThroughTheHubsSignals)
{
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered);
        resetRunWideState();
        ResourcesHubPageConfig config;
        config.offersReturnToWebViewDestination = offered;
        HubHarness h(std::move(config));
        QSignalSpy states(h.hub, &ResourcesHubPage::webViewNavigationStateChanged);
        QSignalSpy returns(h.hub, &ResourcesHubPage::returnToWebViewDestinationRequested);
        // Pages that are not on screen are found as well, since the hub builds all its panels at
        // once.
        const QList<EmbeddedWebViewPage*> pages = h.hub->findChildren<EmbeddedWebViewPage*>();
        ASSERT_EQ(pages.size(), 6);

        for (EmbeddedWebViewPage* page : pages) {
            const int destination = page->arguments().destination;
            SCOPED_TRACE(destination);
            EXPECT_EQ(page->arguments().offersReturnToPage, offered);
            WebViewDestinationNavigationState state;
            state.destination = destination;
            // Values other than the defaults show that the state arrives whole and not merely as
            // an empty signal.
            state.generation = 4;
            state.canGoBack = true;
            // Qt signals are public functions, so the test can send them in the page's name
            // without a web view behind it.
            emit page->navigationStateChanged(state);
            ASSERT_EQ(states.count(), 1);
            // Taking the entry out empties the spy, so the count of one holds again for the next
            // page.
            const auto reported
                = states.takeFirst().at(0).value<WebViewDestinationNavigationState>();
            EXPECT_EQ(reported.destination, destination);
            EXPECT_EQ(reported.generation, 4);
            EXPECT_TRUE(reported.canGoBack);

            emit page->returnToPageRequested();
            ASSERT_EQ(returns.count(), 1);
            EXPECT_EQ(returns.takeFirst().at(0).toInt(), destination);
        }

        // A page that outlives the hub reports into nothing.
        EmbeddedWebViewPage* kept = pages.first();
        // Taken out of the hub's tree first, since deleting the hub also deletes its children. The
        // test owns the page from here and deletes it below.
        kept->setParent(nullptr);
        delete h.hub;
        // There is nothing to compare: the step passes when neither signal reaches the deleted
        // hub.
        emit kept->navigationStateChanged(WebViewDestinationNavigationState {});
        emit kept->returnToPageRequested();
        delete kept;
    }
}

TEST(ResourcesHubPage, SupportStaysActiveBehindAnotherRootButADocumentDoesNot)
{
    for (const int selected : {handbookSubDestinationIndex, supportSubDestinationIndex}) {
        // Set before the harness is built, because a new hub reads its first selection from the
        // session state.
        ResourcesHubSessionState::setLastSelectedSubDestinationIndex(selected);
        HubHarness h({}, /*activeRoot=*/0);
        // With root 0 active the hub is in the background. The handbook panel must then be
        // inactive, while the Support panel stays active.
        EXPECT_EQ(h.hub->panel(selected)->isActive(), selected == supportSubDestinationIndex);
        // Bringing the hub's own root to the front makes either panel active, without any new
        // selection.
        h.activeRootScope.setActiveDestinationIndex(8);
        EXPECT_TRUE(h.hub->panel(selected)->isActive());
        if (selected == handbookSubDestinationIndex) {
            EXPECT_TRUE(h.hub->panel(selected)->visibilityScope()->isVisible());
        }
    }
    resetRunWideState();
}

// Adds nothing to the download fixture; it only gives the test below a suite name of its own.
class ResourcesHubDownload : public PdfDownloadServiceFixture
{
};

TEST_F(ResourcesHubDownload, FirstDownloadSwapsTheStatusPageForTheDocumentAndDropsTheBadge)
{
    QFile fixture(QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    publish(fixture.readAll(), QStringLiteral("1.0"));
    std::unique_ptr<PdfDownloadService> service = makeService();
    awaitTask(service->initialize());
    // The rest depends on starting without a stored document, because only then does the panel
    // show the download status page first.
    ASSERT_FALSE(service->snapshot().hasCachedPdf);

    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(handbookSubDestinationIndex);
    ResourcesHubPageConfig config;
    // The configuration holds plain pointers to this holder and to the service. Both are declared
    // before the harness, so they are still there when the hub is destroyed.
    SharedPdfViewerControllerHolder handbook; // the shell's, handed down
    config.documents[PdfDocumentType::handbook] = {service.get(), &handbook};
    HubHarness h(std::move(config));
    ResourcesRailDownloadStatus* badge = h.hub->rail()->downloadStatus(handbookSubDestinationIndex);
    EXPECT_NE(qobject_cast<PdfDownloadStatusPage*>(h.shownContent()), nullptr);
    // The badge has a snapshot only as long as the status page is in use; it is emptied again when
    // the document takes over.
    EXPECT_TRUE(badge->snapshot().has_value());

    // Started without waiting for its end, so that the test can watch the badge while the download
    // is running.
    detach(service->refreshInBackground());
    ASSERT_TRUE(waitFor([&] { return badge->isActive(); }, 10000))
        << "the ring shows while the first download runs";
    // The panel's content is asked for on each try, because the status page is replaced by another
    // widget and not changed in place.
    ASSERT_TRUE(
        waitFor([&] { return qobject_cast<EmbeddedPdfViewPage*>(h.shownContent()) != nullptr; },
            waitLimitMs));
    EXPECT_FALSE(badge->snapshot().has_value());
    EXPECT_FALSE(badge->isActive());
    EXPECT_FALSE(badge->showsErrorBadge());
    auto* page = qobject_cast<EmbeddedPdfViewPage*>(h.shownContent());
    EXPECT_EQ(page->filePath(), pdfPath());
    // The page must use the holder given in the configuration, not the one shared by the whole
    // run, which is checked at the end.
    EXPECT_EQ(page->holder(), &handbook);
    PdfViewerController* controller = handbook.controller();
    EXPECT_TRUE(
        waitFor([&] { return controller->isReady() && controller->currentPageNumber() == 1; }));
    EXPECT_FALSE(handbookPdfViewerControllerHolder().documentRef().value())
        << "the run's own viewer is left alone";
    resetRunWideState();
}

// --- in the shell ---------------------------------------------------------------------------

TEST(ResourcesHubInShell, OpenLogsFolderShortcutWorksFromEveryPageWhileListed)
{
    QTemporaryDir support;
    AppLogService& log = AppLogService::instance();
    AppLogService::Options options;
    // The path is copied into the provider, so the function does not depend on the temporary
    // folder object.
    options.supportDirectoryProvider = [folder = support.path()] { return folder; };
    QStringList runs;
    // Records the command line instead of starting a program, and answers at once.
    options.processRunner = [&runs](QString executable, QStringList arguments) {
        runs.append(executable + ' ' + arguments.join(' '));
        return readyTask(AppLogProcessResult {0});
    };
    // Options come first, so that initialize() already uses the temporary folder and the recording
    // runner.
    log.configure(std::move(options));
    awaitTask(log.initialize());
    // The action's Control key is Meta here; Command is Ctrl.
    const Qt::KeyboardModifiers controlShift = Qt::MetaModifier | Qt::ShiftModifier;
    for (const bool listed : {true, false}) {
        MyApp::Config config;
        config.initialShowOpenLogsFolder = listed;
        ShellHarness h({}, config);
        h.show();
        h.settle();
        ASSERT_EQ(h.location(), 0) << "on the home page";
        // The list serves both rounds, so commands from the earlier round or from start-up must
        // not count.
        runs.clear();
        // The key press is answered only while the entry is listed, even though the home page and
        // not the hub is in front.
        EXPECT_EQ(h.press(Qt::Key_G, controlShift), listed);
        if (listed) {
            EXPECT_TRUE(waitFor([&] { return runs.size() == 1; }));
            // value(0) gives an empty string for an empty list, so a wait that ran out ends in a
            // failed expectation and not in an invalid access.
            EXPECT_TRUE(runs.value(0).startsWith("xdg-open "));
        }
        // Gives an unwanted or repeated command time to arrive, so that the counts of 0 and 1
        // below mean something.
        h.settle();
        EXPECT_EQ(runs.size(), listed ? 1 : 0);
    }
}

TEST(ResourcesHubInShell, ExpandAndCollapseOnlyWhileTheHubIsShown)
{
    resetRunWideState();
    ShellHarness h;
    h.show();
    h.settle();
    // The shell already holds the hub while another page is shown, which lets the test look at its
    // state before and after it comes to the front.
    auto* hub = qobject_cast<ResourcesHubPage*>(h.shell->page(8));
    ASSERT_NE(hub, nullptr);
    const Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
    // The hub exists but is hidden, so the shortcut must go unanswered and leave the menu
    // collapsed.
    EXPECT_FALSE(h.press(Qt::Key_Right, altShift));
    EXPECT_FALSE(hub->isSecondaryMenuExpanded());

    h.chooseInSideMenu(8);
    h.settle();
    EXPECT_TRUE(h.press(Qt::Key_Right, altShift));
    EXPECT_TRUE(hub->isSecondaryMenuExpanded());
    // The session state has to follow the widget, since it is what outlives this hub.
    EXPECT_TRUE(ResourcesHubSessionState::isSecondaryMenuExpanded());
    EXPECT_FALSE(h.press(Qt::Key_Right, altShift)) << "extended: only Collapse answers";
    EXPECT_TRUE(h.press(Qt::Key_Left, altShift));
    EXPECT_FALSE(hub->isSecondaryMenuExpanded());
    resetRunWideState();
}

} // namespace
} // namespace veloran::test
