/*
 * Drives the page, zoom, layout and theme actions, first as bare handlers over a viewer and then
 * through the assembled shell. Page moves pass through the holder's serialised navigation, and its
 * pageSettled signal tells whether a move really happened. In the shell an action is looked up
 * anew each time, because it exists only while a document with a cached copy is on screen. The
 * fixture has five pages, which fixes the page numbers expected at its ends.
 */
#include "app/documents/pdf_download_manifest.h"
#include "app/documents/pdf_download_service.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/shell/shell_action_handlers.h"
#include "app/theme/theme_controller.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/app_shell_harness.h"
#include "support/cached_document.h"
#include "support/manual_gate.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <qcoro/qcorosignal.h>

using namespace veloran;
using veloran::test::ShellHarness;

namespace {

const QString fixturePdf = QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf");

// A viewer over the five-page fixture, ready and showing page 1.
void openFixture(PdfViewerController& viewer)
{
    const PdfOpenResult opened = test::awaitTask(PdfDocument::open(fixturePdf));
    // A failed ASSERT here leaves this helper but not the test that called it, so the later checks
    // in that test still run.
    ASSERT_TRUE(opened.document);
    viewer.setViewSize(QSizeF(600, 800));
    viewer.setDocument(opened.document);
    ASSERT_TRUE(test::waitFor([&] { return viewer.isReady(); }));
}

void run(const PdfActionHandler& handler, SharedPdfViewerControllerHolder& holder)
{
    // Goes through the holder rather than calling the handler directly, so the move is serialised
    // with others and has finished when this returns.
    test::awaitTask(holder.runSerializedNavigation(handler));
}

TEST(PdfPageHandlers, MovesThatMakeNoSenseStartNothing)
{
    SharedPdfViewerControllerHolder holder;
    PdfViewerController& viewer = *holder.controller();
    QSignalSpy settled(&holder, &PdfViewerControllerHolding::pageSettled);

    // Not ready: nothing at all.
    run(pdfNextPageHandler(&viewer, &holder), holder);
    run(pdfLastPageHandler(&viewer, &holder), holder);
    EXPECT_EQ(settled.count(), 0);

    openFixture(viewer);
    struct Step
    {
        const char* name;
        PdfActionHandler handler;
        int page;
        bool settles;
    };
    // The handlers are all built while the viewer shows page 1 but run one after another, so each
    // has to read the current page when it runs. "previous" goes from 5 to 4, for example,
    // although it was made on page 1. Each row also starts on the page where the row before it
    // ended.
    const Step steps[] = {
        {"previous on page 1", pdfPreviousPageHandler(&viewer, &holder), 1, false},
        {"next", pdfNextPageHandler(&viewer, &holder), 2, true},
        {"last", pdfLastPageHandler(&viewer, &holder), 5, true},
        {"next on the last page", pdfNextPageHandler(&viewer, &holder), 5, false},
        {"previous", pdfPreviousPageHandler(&viewer, &holder), 4, true},
        {"first", pdfFirstPageHandler(&viewer, &holder), 1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The spy's count keeps growing over the steps, so each step is judged by the difference
        // it makes.
        const int before = settled.count();
        run(step.handler, holder);
        EXPECT_EQ(viewer.currentPageNumber(), step.page);
        EXPECT_EQ(settled.count() - before, step.settles ? 1 : 0);
    }

    // Zoom steps keep within the viewer's limits.
    const double zoom = viewer.zoom();
    // Zoom handlers are called directly and need no holder. One step in followed by one step out
    // has to return to the starting zoom, within rounding.
    test::awaitTask(pdfZoomInHandler(&viewer)());
    EXPECT_GT(viewer.zoom(), zoom);
    test::awaitTask(pdfZoomOutHandler(&viewer)());
    EXPECT_NEAR(viewer.zoom(), zoom, 1e-9);
}

// A handbook copy in the cache, so its service reports it available.
std::unique_ptr<PdfDownloadService> cachedHandbook(PreferencesStore& store, const QString& support)
{
    return test::cachedDocumentService(store, support, fixturePdf);
}

TEST(ShellActions, DocumentActionsExistOnlyWhileAnAvailableDocumentIsShown)
{
    // The directory, store and service are declared before the harness, so they outlive the shell
    // that uses the service through a plain pointer.
    QTemporaryDir home;
    JsonFilePreferencesStore serviceStore(home.filePath("prefs.json"));
    std::unique_ptr<PdfDownloadService> handbook
        = cachedHandbook(serviceStore, home.filePath("support"));
    ASSERT_TRUE(handbook->snapshot().hasCachedPdf);
    MyApp::Config config;
    // The handbook alone gets a service in this configuration; the User's Manual is the document
    // without a copy further down.
    config.downloadServices[PdfDocumentType::handbook] = handbook.get();
    ShellHarness h({}, config);
    h.show();
    openFixture(*h.handbook.controller());
    // Asks the shell afresh on each call and gives an empty function when the action does not
    // exist at that moment. Keeping an earlier result would hide the changes this test is after.
    const auto callback
        = [&](AppAction action) { return h.shell->actionHandlers()->callbackFor(action); };
    const AppAction documentActions[]
        = {AppAction::firstPage, AppAction::previousPage, AppAction::nextPage, AppAction::lastPage,
            AppAction::zoomIn, AppAction::zoomOut, AppAction::verticalSinglePage,
            AppAction::verticalDoublePage, AppAction::horizontalSinglePage};

    // Home: none, even with the document open.
    for (AppAction action : documentActions)
        EXPECT_FALSE(callback(action)) << toString(action).toStdString();

    // The User's Manual has no copy: still none.
    EXPECT_TRUE(h.press(Qt::Key_U, Qt::MetaModifier | Qt::ShiftModifier));
    ASSERT_EQ(h.location(), 108);
    EXPECT_FALSE(h.shell->controller().isActivePdfDocumentAvailable());
    for (AppAction action : documentActions)
        EXPECT_FALSE(callback(action)) << toString(action).toStdString();

    EXPECT_TRUE(h.press(Qt::Key_H, Qt::MetaModifier | Qt::ShiftModifier));
    ASSERT_EQ(h.location(), 106);
    for (AppAction action : documentActions)
        EXPECT_TRUE(callback(action)) << toString(action).toStdString();

    // Next Page while another move of the document runs is dropped.
    QSignalSpy settled(&h.handbook, &PdfViewerControllerHolding::pageSettled);
    // Holds a navigation of the handbook open until gate.open(), which gives the next action
    // something to collide with.
    test::ManualGate gate;
    QCoro::Task<> running = h.handbook.runSerializedNavigation([&gate] { return gate.wait(); });
    callback(AppAction::nextPage)();
    // Queued work gets its chance to run here, so a move that had been accepted after all would
    // show in the two checks below.
    h.settle();
    EXPECT_EQ(settled.count(), 0);
    EXPECT_EQ(h.handbook.controller()->currentPageNumber(), 1);
    gate.open();
    test::awaitTask(std::move(running));
    // The dropped request was not kept for later: this second one moves a single page, from 1 to
    // 2.
    callback(AppAction::nextPage)();
    ASSERT_TRUE(test::waitFor([&] { return settled.count() == 1; }));
    EXPECT_EQ(h.handbook.controller()->currentPageNumber(), 2);

    // The layout is read back from the document's session state, not from the viewer.
    callback(AppAction::horizontalSinglePage)();
    EXPECT_EQ(PdfNavigationSessionState::of(PdfDocumentType::handbook).pageDistribution(),
        PdfPageDistribution::horizontalSingle);
    callback(AppAction::verticalSinglePage)();
    EXPECT_EQ(PdfNavigationSessionState::of(PdfDocumentType::handbook).pageDistribution(),
        PdfPageDistribution::verticalSingle);

    // The copy goes away while its page is shown: the actions go with it, and come back.
    const QString copy = home.filePath("support") + QStringLiteral("/pdf/")
        + PdfDocumentConfig::handbook().pdfFileName;
    // The file is renamed rather than deleted so that the same copy can be put back below.
    ASSERT_TRUE(QFile::rename(copy, copy + QStringLiteral(".away")));
    // The service notices the missing file when it is initialised again. The shell stays on
    // location 106 throughout, so availability is the one thing that changes.
    test::awaitTask(handbook->initialize());
    ASSERT_FALSE(handbook->snapshot().hasCachedPdf);
    EXPECT_FALSE(callback(AppAction::nextPage));
    ASSERT_TRUE(QFile::rename(copy + QStringLiteral(".away"), copy));
    test::awaitTask(handbook->initialize());
    ASSERT_TRUE(handbook->snapshot().hasCachedPdf);
    EXPECT_TRUE(callback(AppAction::nextPage));
}

TEST(ShellActions, ToggleDarkModeFlipsTheBrightnessInForce)
{
    ShellHarness h;
    h.show();
    ThemeController& theme = *h.app->themeController();
    EXPECT_EQ(h.app->brightness(), Brightness::light);
    EXPECT_TRUE(h.press(Qt::Key_T, Qt::ControlModifier));
    ASSERT_TRUE(test::waitFor([&] { return h.app->brightness() == Brightness::dark; }));
    EXPECT_EQ(theme.themeMode(), ThemeMode::dark);
    // The flipped mode is also stored, as an explicit true.
    EXPECT_EQ(h.store.getBool(ThemeController::darkModeKey), true);
    EXPECT_TRUE(h.press(Qt::Key_T, Qt::ControlModifier));
    ASSERT_TRUE(test::waitFor([&] { return h.app->brightness() == Brightness::light; }));
    // Flipping back stores false rather than removing the key, so the result is a chosen light
    // mode and not a return to following the desktop.
    EXPECT_EQ(h.store.getBool(ThemeController::darkModeKey), false);
}

} // namespace
