// The document reader's navigation popover as the running application has it: the shell over
// the real Resources hub, the cached handbook (a generated document with an outline and 320
// pages) opened by the real PDF page on the run's holder. The holders live for the process, so
// each test needs a process of its own (as ctest runs them).

#include "app/documents/pdf_download_manifest.h"
#include "app/documents/pdf_download_service.h"
#include "app/navigation_popover/widgets/pdf_navigation_bottom_bar.h"
#include "app/navigation_popover/widgets/pdf_navigation_popover_body.h"
#include "app/navigation_popover/widgets/pdf_outline_tab.h"
#include "app/navigation_popover/widgets/pdf_thumbnail_strip.h"
#include "app/navigation_popover/widgets/pdf_thumbnails_tab.h"
#include "app/popovers/widgets/anchored_popover_frame.h"
#include "app/popovers/widgets/navigation_popover_scaffold.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/widgets/pdf_distribution_selector.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/reader_search/widgets/loaded_pdf_search_tab.h"
#include "app/reader_search/widgets/pdf_search_tab.h"
#include "app/theme/theme_mode.h"
#include "app/widgets/app_bar.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/focus_ring.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_thumbnail_images.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/app_shell_harness.h"
#include "support/cached_document.h"
#include "support/cached_handbook_shell.h"
#include "support/focus_ring_pixels.h"
#include "support/wait.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <atomic>
#include <semaphore>

using namespace veloran;
using veloran::test::ShellHarness;

namespace {

// The tests lean on this count: it is the last page that End has to reach, and in the double
// distribution it gives 320 / 2 + 1 = 161 thumbnail groups.
constexpr int pageCount = 320;
// On macOS Qt reports the Control key as MetaModifier and the Command key as ControlModifier, so
// the name fits the physical key there. Where a test passes Qt::ControlModifier itself, it means
// the other key.
constexpr Qt::KeyboardModifiers control = Qt::MetaModifier;

// Gives the handbook's bytes to the shared test service as a QByteArray. fromStdString copies
// them, so the string needs to last only for this call.
std::unique_ptr<PdfDownloadService> cachedHandbook(
    PreferencesStore& store, const QString& support, const std::string& bytes)
{
    return test::cachedDocumentServiceFromBytes(store, support, QByteArray::fromStdString(bytes));
}

// Every test calls start() first, because the shell, `app` and `h` do not exist before it. The
// helpers with ASSERT_ return void, as those macros require. A failed ASSERT_ leaves only the
// helper it stands in, not the test that called it.
class PdfNavigationPopoverShellTest : public ::testing::Test
{
protected:
    // `cached`: whether the handbook has a copy.
    void start(bool cached = true, ThemeMode theme = ThemeMode::light)
    {
        // CachedHandbookShell takes this as a callback that supplies the download service for its
        // store and home directory. `cached` is captured by value.
        const auto cache = [cached](PreferencesStore& store, const QTemporaryDir& home) {
            auto service = cachedHandbook(store, home.filePath("support"),
                cached ? pdf_fixtures::buildLargePdf(pageCount, true) : std::string());
            // For the case without a copy the file goes first and initialize() runs after it, so
            // that what the service finds out about the disk already reflects the missing file. In
            // the other order it would look while the file was still there.
            if (!cached) {
                QFile::remove(
                    home.filePath("support/pdf/") + PdfDocumentConfig::handbook().pdfFileName);
                test::awaitTask(service->initialize(), test::waitLimitMs);
            }
            return service;
        };
        app = std::make_unique<test::CachedHandbookShell>(cache, theme);
        // A borrowed pointer into `app`, which owns the harness. It must not be used after `app`
        // is reset or replaced.
        h = app->h.get();
    }

    SharedPdfViewerControllerHolder& holder() { return handbookPdfViewerControllerHolder(); }
    PdfViewerController& viewer() { return *holder().controller(); }

    // Opens the handbook by its shortcut and checks the location reached. It does not wait for the
    // document, so a test that needs pages calls waitUntilReady() next.
    void showHandbook()
    {
        EXPECT_TRUE(h->press(Qt::Key_H, control | Qt::ShiftModifier));
        ASSERT_EQ(h->location(), 106);
    }

    void waitUntilReady()
    {
        // A ready viewer is not enough: the outline, the searcher and the document reference are
        // awaited too, since the tests read them straight afterwards.
        ASSERT_TRUE(test::waitFor(
            [&] {
                return viewer().isReady() && holder().outline().value() && holder().textSearcher()
                    && holder().documentRef().value();
            },
            test::waitLimitMs));
        // The count shows that the generated document was opened, and not some other file.
        ASSERT_EQ(viewer().pageCount(), pageCount);
    }

    // Searches the widget tree on each call and gives nullptr while no popover is open, so it
    // serves both to reach the popover and to tell that it has closed. A pointer kept from an
    // earlier call must not outlive that popover; fetch it again after reopening.
    PdfNavigationPopoverBody* popover() const
    {
        return h->app->findChild<PdfNavigationPopoverBody*>();
    }

    // Some handler in the window answers the action now.
    bool answered(AppAction action) const
    {
        // The handlers are only asked whether they hold a callback for the action. Nothing is
        // triggered, so the shell stays in the state under test.
        for (const AppActionHandlers* handlers : h->app->findChildren<AppActionHandlers*>()) {
            if (handlers->callbackFor(action))
                return true;
        }
        return false;
    }

    // `count` is the total since the spy was made, not the number of new signals. The comparison
    // is for equality, so a jump that settles more often than expected overshoots the total and
    // fails as a timeout.
    void waitForSettled(QSignalSpy& settled, int count)
    {
        ASSERT_TRUE(test::waitFor([&] { return settled.count() == count; }, test::waitLimitMs))
            << settled.count() << " of " << count;
    }

    std::unique_ptr<test::CachedHandbookShell> app;
    ShellHarness* h = nullptr;
};

TEST_F(PdfNavigationPopoverShellTest, JumpsFromEveryTabThenBackAndForward)
{
    start();
    showHandbook();
    waitUntilReady();
    AppShell& shell = *h->shell;
    EXPECT_TRUE(shell.pdfNavigationButton()->isVisible());
    // Made only after the document is ready, so that settling during the opening is not counted.
    // The four jumps below then bring the total to 1, 2, 3 and 4.
    QSignalSpy settled(&holder(), &PdfViewerControllerHolding::pageSettled);

    // Control+N opens the popover on the remembered tab.
    EXPECT_TRUE(h->press(Qt::Key_N, control));
    PdfNavigationPopoverBody* body = popover();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->currentTab(), PdfNavigationTabId::tableOfContent);
    // Taken before the first jump and compared after the last one, so a change of zoom by any of
    // the four kinds of jump would show.
    const double zoom = viewer().zoom();

    // Search: the searcher's first jump lands on the only match.
    auto* searcher = holder().textSearcher().get();
    ASSERT_TRUE(searcher);
    searcher->startTextSearch(QStringLiteral("Chapter page 250"));
    // A whole-document run: on a machine full of sanitizer processes it can take a while.
    ASSERT_TRUE(
        test::waitFor([&] { return searcher->matches().size() == 1; }, test::longWaitLimitMs));
    waitForSettled(settled, 1);
    EXPECT_EQ(viewer().currentPageNumber(), 250);
    EXPECT_EQ(body->bottomBar()->pageField()->text(), "250");

    // The table of content: Chapter 3 starts on page 101.
    QTreeView* tree = body->outlineTab()->treeView();
    ASSERT_TRUE(tree);
    // Rows count from zero, so row 2 is the third chapter. The title is checked first, because a
    // different outline would otherwise show up only as a wrong page number.
    const QModelIndex chapter3 = tree->model()->index(2, 0);
    ASSERT_EQ(chapter3.data().toString(), "Chapter 3");
    // The click falls 20 pixels in from the row's right edge at half its height, so the entry has
    // to answer there too and not only at the start of its title.
    const QRect row = tree->visualRect(chapter3);
    QTest::mouseClick(
        tree->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 20, row.center().y()));
    waitForSettled(settled, 2);
    EXPECT_EQ(viewer().currentPageNumber(), 101);

    // A thumbnail.
    QTest::mouseClick(body->scaffold()->tabButtons().at(2), Qt::LeftButton);
    PdfThumbnailStrip* strip = body->thumbnailsTab()->strip();
    ASSERT_TRUE(strip);
    // The strip gives no rectangle for a page out of view. Waiting for one also makes sure that
    // the optional read in the click below holds a value.
    ASSERT_TRUE(
        test::waitFor([&] { return strip->pageRectInView(2).has_value(); }, test::waitLimitMs));
    QTest::mouseClick(
        strip->viewport(), Qt::LeftButton, {}, strip->pageRectInView(2)->center().toPoint());
    waitForSettled(settled, 3);
    EXPECT_EQ(viewer().currentPageNumber(), 2);

    // A typed page number.
    QLineEdit* field = body->bottomBar()->pageField();
    // Selecting everything makes the typed digits replace the number shown. Without it, 77 would
    // be added to the digits already in the field and name another page.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "77");
    QTest::keyClick(field, Qt::Key_Return);
    waitForSettled(settled, 4);
    EXPECT_EQ(viewer().currentPageNumber(), 77);
    EXPECT_DOUBLE_EQ(viewer().zoom(), zoom) << "every jump kept the zoom";

    // The same shortcut closes it; Back and Forward walk the jumps.
    EXPECT_TRUE(h->press(Qt::Key_N, control));
    // The next clicks go to the app bar, so the popover has to be gone first. `body` and all
    // pointers taken from it are finished with from here on.
    ASSERT_TRUE(test::waitFor([&] { return popover() == nullptr; }, test::waitLimitMs));
    // The jumps went to 250, 101, 2 and 77, so from 77 Back gives 2, 101 and 250. Forward then
    // gives 101 and 2, which leaves the reader on page 2 for the distribution check below.
    for (const int page : {2, 101, 250}) {
        // A click on a disabled button does nothing, so each round waits until the button can be
        // pressed before clicking it.
        ASSERT_TRUE(test::waitFor(
            [&] { return shell.appBar()->backButton()->isEnabled(); }, test::waitLimitMs));
        QTest::mouseClick(shell.appBar()->backButton(), Qt::LeftButton);
        ASSERT_TRUE(
            test::waitFor([&] { return viewer().currentPageNumber() == page; }, test::waitLimitMs))
            << "back to " << page;
    }
    for (const int page : {101, 2}) {
        ASSERT_TRUE(test::waitFor(
            [&] { return shell.appBar()->forwardButton()->isEnabled(); }, test::waitLimitMs));
        QTest::mouseClick(shell.appBar()->forwardButton(), Qt::LeftButton);
        ASSERT_TRUE(
            test::waitFor([&] { return viewer().currentPageNumber() == page; }, test::waitLimitMs))
            << "forward to " << page;
    }
    // Back and Forward moved through pages inside the handbook; the shell's own location must not
    // have changed with them.
    EXPECT_EQ(h->location(), 106);

    // The double-page distribution: the viewer lays the spreads out at once, at their cover
    // scale, and the thumbnails pair up.
    QTest::mouseClick(shell.pdfNavigationButton(), Qt::LeftButton);
    // A new popover has opened, so its body is looked up again. That it starts on the thumbnails
    // shows that the tab choice outlives the popover.
    body = popover();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->currentTab(), PdfNavigationTabId::thumbnails) << "the last tab picked";
    QTest::mouseClick(body->bottomBar()->selector()->segment(PdfPageDistribution::verticalDouble),
        Qt::LeftButton);
    EXPECT_EQ(PdfNavigationSessionState::of(PdfDocumentType::handbook).pageDistribution(),
        PdfPageDistribution::verticalDouble);
    // Equal tops mean that the two pages share a row; in the single-page distribution page 2 lies
    // below page 1. isReady() comes first in the condition, so the page rectangles are read only
    // while the viewer is ready.
    ASSERT_TRUE(test::waitFor(
        [&] {
            return viewer().isReady() && viewer().pageRect(1).top() == viewer().pageRect(2).top();
        },
        test::waitLimitMs));
    // The zoom follows on its own time, so it is awaited as well. The scales are floating-point
    // values and are compared within a tiny tolerance instead of exactly.
    ASSERT_TRUE(test::waitFor(
        [&] { return qAbs(viewer().zoom() - viewer().coverScale()) < 1e-9; }, test::waitLimitMs));
    // 320 / 2 + 1 = 161 groups, one more than 160 full pairs would make.
    EXPECT_EQ(body->thumbnailsTab()->strip()->groups().size(), pageCount / 2 + 1);
    // Read once into a variable, so that both comparisons and the message speak of the same value.
    // The reader stood on page 2 before the change, and either 2 or 3 is accepted afterwards.
    const std::optional<int> page = viewer().currentPageNumber();
    ASSERT_TRUE(page);
    EXPECT_TRUE(*page == 2 || *page == 3) << *page;
}

// Which document actions someone answers, in each state of the shell.
// The keyboard reaches the table of content: Tab lands on its first entry, which shows the
// ring; the arrows move it, and Enter goes where the entry points.
TEST_F(PdfNavigationPopoverShellTest, TheKeyboardReachesAndOpensOutlineEntries)
{
    start();
    h->app->activateWindow();
    // Qt gives a widget the keyboard focus only in the active window. Without this wait the
    // hasFocus() checks below could fail for reasons that have nothing to do with the popover.
    ASSERT_TRUE(QTest::qWaitForWindowActive(h->app.get()));
    showHandbook();
    waitUntilReady();
    QSignalSpy settled(&holder(), &PdfViewerControllerHolding::pageSettled);
    EXPECT_TRUE(h->press(Qt::Key_N, control));
    PdfNavigationPopoverBody* body = popover();
    ASSERT_TRUE(body);
    ASSERT_EQ(body->currentTab(), PdfNavigationTabId::tableOfContent);
    QTreeView* tree = body->outlineTab()->treeView();
    ASSERT_TRUE(tree);
    QWindow* window = h->app->windowHandle();
    // The keys go to the window, not to a widget, so Qt passes them to whatever has the focus, as
    // with a real keyboard. The limit of 40 turns an unreachable tree into a failed check instead
    // of an endless loop.
    for (int i = 0; i < 40 && !tree->hasFocus(); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(tree->hasFocus());
    const QModelIndex first = tree->model()->index(0, 0);
    const QModelIndex chapter3 = tree->model()->index(2, 0);
    ASSERT_EQ(chapter3.data().toString(), "Chapter 3");
    EXPECT_EQ(tree->currentIndex(), first);
    // Counts the ring's pixels inside one row. From 40 on the row counts as ringed; a smaller
    // number is taken as no ring, so a few pixels of similar colour do not matter.
    const auto ring = [&](const QModelIndex& index) {
        return test::focusRingPixels(tree->viewport(), tree->visualRect(index));
    };
    ASSERT_TRUE(test::waitFor([&] { return ring(first) >= 40; }));
    EXPECT_LT(ring(chapter3), 40);

    // Two steps lead from row 0 to row 2 only while the chapters above are collapsed. An expanded
    // first chapter would put its own entries in between.
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(tree->currentIndex(), chapter3);
    // Moving the current entry and painting it are separate steps, so the new ring is awaited.
    // Once it shows, the old row has to be without one.
    ASSERT_TRUE(test::waitFor([&] { return ring(chapter3) >= 40; }));
    EXPECT_LT(ring(first), 40);
    QTest::keyClick(window, Qt::Key_Return);
    waitForSettled(settled, 1);
    EXPECT_EQ(viewer().currentPageNumber(), 101);
}

// The keyboard reaches the thumbnails: Tab lands on the reader's page, which shows the ring;
// the arrows, Home and End move the ring, bringing its page into view, and Enter goes there. A
// click shows no ring, until an arrow moves on from the page clicked.
TEST_F(PdfNavigationPopoverShellTest, TheKeyboardReachesAndOpensThumbnails)
{
    start();
    h->app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h->app.get()));
    showHandbook();
    waitUntilReady();
    // Done before the spy is made, so this first move is not counted, and before the popover
    // opens, so the strip starts from page 250.
    test::awaitTask(navigateToPageKeepingZoom(holder(), 250), test::waitLimitMs);
    QSignalSpy settled(&holder(), &PdfViewerControllerHolding::pageSettled);
    EXPECT_TRUE(h->press(Qt::Key_N, control));
    PdfNavigationPopoverBody* body = popover();
    ASSERT_TRUE(body);
    QTest::mouseClick(body->scaffold()->tabButtons().at(2), Qt::LeftButton);
    PdfThumbnailStrip* strip = body->thumbnailsTab()->strip();
    ASSERT_TRUE(strip);
    auto* frame = h->app->findChild<AnchoredPopoverFrame*>();
    ASSERT_TRUE(frame);
    // The frame carries a graphics effect while it fades in. Pixels counted before the effect is
    // gone would come from a half-transparent panel.
    ASSERT_TRUE(test::waitFor([&] { return !frame->graphicsEffect(); }, test::waitLimitMs));
    // The ring's pixels around a page's frame in view (none when it is out of view).
    const auto ring = [&](int page) {
        // The ring lies outside the page's frame, so the counted area is 3 pixels larger on each
        // side. A page out of view has no rectangle and counts as 0, which the comparisons below
        // read as no ring.
        const std::optional<QRectF> rect = strip->pageRectInView(page);
        return rect
            ? test::focusRingPixels(strip->viewport(), rect->toAlignedRect().adjusted(-3, -3, 3, 3))
            : 0;
    };
    constexpr int visible = 40;
    // The tab was opened with the mouse, so the reader's page must not have a ring yet.
    EXPECT_LT(ring(250), visible);

    QWindow* window = h->app->windowHandle();
    for (int i = 0; i < 40 && !strip->hasFocus(); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(strip->hasFocus());
    EXPECT_TRUE(test::waitFor([&] { return ring(250) >= visible; })) << "on the reader's page";
    EXPECT_LT(ring(251), visible);

    struct Step
    {
        Qt::Key key;
        int page;
    };
    // Each step starts where the one before ended: 250 to 251 with Down, then to the last page,
    // 320, with End, to 1 with Home and to 2 with Right.
    for (const Step step : {Step {Qt::Key_Down, 251}, Step {Qt::Key_End, pageCount},
             Step {Qt::Key_Home, 1}, Step {Qt::Key_Right, 2}}) {
        SCOPED_TRACE(step.page);
        QTest::keyClick(window, step.key);
        EXPECT_TRUE(test::waitFor([&] { return ring(step.page) >= visible; }));
    }
    EXPECT_LT(ring(1), visible);
    QTest::keyClick(window, Qt::Key_Return);
    // A total of exactly 1 after Enter also shows that the four moves before it only moved the
    // ring: had any of them turned the reader's page, the count would be higher.
    waitForSettled(settled, 1);
    EXPECT_EQ(viewer().currentPageNumber(), 2);
    EXPECT_EQ(body->bottomBar()->pageField()->text(), "2");
    EXPECT_TRUE(strip->hasFocus());

    // A click on the ringed page goes there and takes the ring off; Down moves on from it.
    QTest::keyClick(window, Qt::Key_Down);
    ASSERT_TRUE(test::waitFor([&] { return ring(3) >= visible; }));
    QTest::mouseClick(
        strip->viewport(), Qt::LeftButton, {}, strip->pageRectInView(3)->center().toPoint());
    waitForSettled(settled, 2);
    EXPECT_EQ(viewer().currentPageNumber(), 3);
    EXPECT_TRUE(strip->hasFocus());
    EXPECT_LT(ring(3), visible);
    EXPECT_LT(ring(2), visible);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_TRUE(test::waitFor([&] { return ring(4) >= visible; }));
}

// Tab goes round every control of the popover and back, each showing one ring (a text field its
// caret); the tabs and the distributions are one stop each, on the chosen one, and the arrows
// move between the tabs, choosing as they go.
TEST_F(PdfNavigationPopoverShellTest, TabGoesRoundThePopoverWithOneRingOnEachControl)
{
    start();
    h->app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h->app.get()));
    showHandbook();
    waitUntilReady();
    // A page in the middle of the document, because the page buttons going backward and forward
    // must all take part in the round. On page 1 or on the last page, one of these pairs has
    // nothing to do.
    test::awaitTask(navigateToPageKeepingZoom(holder(), 12), test::waitLimitMs);
    EXPECT_TRUE(h->press(Qt::Key_N, control));
    PdfNavigationPopoverBody* body = popover();
    ASSERT_TRUE(body);
    ASSERT_EQ(body->currentTab(), PdfNavigationTabId::tableOfContent);
    auto* frame = h->app->findChild<AnchoredPopoverFrame*>();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(test::waitFor([&] { return !frame->graphicsEffect(); }, test::waitLimitMs));
    auto* tracker = h->app->findChild<FocusRingTracker*>();
    ASSERT_TRUE(tracker);
    QWindow* window = h->app->windowHandle();
    // Names a control for the expected lists: the accessible name first, then the object name,
    // then the class name. Scroll areas skip the first choice, so the tree and the strip appear
    // under their object names, and a field with neither name appears as QLineEdit.
    const auto name = [](const QWidget* w) {
        if (!w)
            return QStringLiteral("nothing");
        if (!w->accessibleName().isEmpty() && !qobject_cast<const QAbstractScrollArea*>(w))
            return w->accessibleName();
        return w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className())
                                         : w->objectName();
    };
    // The ring's pixels where the focused control shows it.
    const auto ringPixels = [&](QWidget* w) {
        // The tree and the strip show the ring on one entry inside them, so the pixels are counted
        // around the current row or the keyboard's page. For other controls the whole widget is
        // measured.
        if (auto* tree = qobject_cast<QTreeView*>(w))
            return test::focusRingPixels(tree->viewport(), tree->visualRect(tree->currentIndex()));
        if (auto* strip = qobject_cast<PdfThumbnailStrip*>(w)) {
            const std::optional<QRectF> page = strip->pageRectInView(strip->keyboardPage());
            return page ? test::focusRingPixels(
                       strip->viewport(), page->toAlignedRect().adjusted(-3, -3, 3, 3))
                        : 0;
        }
        return test::focusRingPixels(w);
    };
    // Of the distributions only the chosen one appears, since the group is a single stop. The
    // order is the order in which Tab must visit them.
    const QStringList bottomBar = {"Vertical Single Page Distribution", "Zoom In", "Zoom Out",
        "First Page", "Previous Page", "pdfPageField", "Next Page", "Last Page"};
    struct Case
    {
        PdfNavigationTabId tab;
        QList<Qt::Key> arrows; // from the previous case's tab, or none to Tab there
        QStringList content;
    };
    // The arrows are relative to the tab before: Right leads from the table of content to the
    // thumbnails, and two Lefts lead from there past the table of content to the search.
    // Reordering the cases means working out the arrows again.
    const Case cases[] = {
        {PdfNavigationTabId::tableOfContent, {}, {"pdfOutlineTree"}},
        {PdfNavigationTabId::thumbnails, {Qt::Key_Right}, {"pdfThumbnailStrip"}},
        {PdfNavigationTabId::search, {Qt::Key_Left, Qt::Key_Left}, {"QLineEdit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pdfNavigationTabIdName(c.tab).toStdString());
        // The enum's value is used as the button's position, so the tabs' enum order and the order
        // of their buttons must stay the same.
        QToolButton* tabButton = body->scaffold()->tabButtons().at(int(c.tab));
        // Tab at least once: the popover may have given its tab the focus without a key.
        for (int i = 0;
             i < 40 && c.arrows.isEmpty() && (i == 0 || QApplication::focusWidget() != tabButton);
             ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        // The round of the previous case ended with the focus back on its tab button, and the
        // arrows depend on that starting point.
        for (const Qt::Key arrow : c.arrows)
            QTest::keyClick(window, arrow);
        ASSERT_EQ(name(QApplication::focusWidget()).toStdString(), name(tabButton).toStdString());
        EXPECT_EQ(body->currentTab(), c.tab);
        QStringList stops;
        // A complete round has ten stops: the tab, its content and eight controls at the bottom.
        // The limit of 20 ends a round that never comes back to the tab, and the longer list then
        // fails the comparison.
        for (int i = 0; i < 20; ++i) {
            QWidget* focused = QApplication::focusWidget();
            stops << name(focused);
            if (!qobject_cast<QLineEdit*>(focused)) {
                EXPECT_TRUE(test::waitFor([&] { return ringPixels(focused) >= 40; }))
                    << name(focused).toStdString();
                // Laid over the control or drawn by it, never both.
                EXPECT_EQ(tracker->ringTarget() == focused,
                    qobject_cast<QAbstractScrollArea*>(focused) == nullptr)
                    << name(focused).toStdString();
            }
            QTest::keyClick(window, Qt::Key_Tab);
            if (QApplication::focusWidget() == tabButton)
                break;
        }
        // Joined into one string, so a failure prints the whole order and shows at once where a
        // stop is missing, extra or misplaced.
        EXPECT_EQ(stops.join(", ").toStdString(),
            (QStringList {name(tabButton)} + c.content + bottomBar).join(", ").toStdString());
    }
}

TEST_F(PdfNavigationPopoverShellTest, EveryDocumentActionIsAnsweredExactlyWhenItMayBe)
{
    // The actions are grouped by what they depend on: the popover itself, the distribution, a
    // ready document for the zoom, and a page before or after the current one. The expected sets
    // below are sums of these groups.
    const QList<AppAction> popoverActions = {AppAction::pdfNavigation, AppAction::pdfSearchTab,
        AppAction::pdfTableOfContentTab, AppAction::pdfThumbnailsTab, AppAction::pdfSearchField};
    const QList<AppAction> distributions = {AppAction::verticalSinglePage,
        AppAction::verticalDoublePage, AppAction::horizontalSinglePage};
    const QList<AppAction> zoom = {AppAction::zoomIn, AppAction::zoomOut};
    const QList<AppAction> backward = {AppAction::firstPage, AppAction::previousPage};
    const QList<AppAction> forward = {AppAction::nextPage, AppAction::lastPage};
    const QList<AppAction> all = popoverActions + distributions + zoom + backward + forward;
    // Compares in both directions, so an action answered when it should not be fails just as a
    // missing one does. EXPECT_EQ keeps going and reports every difference in the state named by
    // the trace.
    const auto check = [&](const char* state, const QList<AppAction>& expected) {
        SCOPED_TRACE(state);
        for (AppAction action : all)
            EXPECT_EQ(answered(action), expected.contains(action))
                << toString(action).toStdString();
    };

    // Keep the PDF worker busy so that the document stays loading until released.
    std::binary_semaphore release {0};
    // Queued before start(), so that the document's own jobs find the worker taken. The job waits
    // on `release`, which it holds by reference, so the semaphore has to live until the job has
    // ended.
    QCoro::Task<int> busy = PdfWorker::instance().run<int>(PdfWorkPriority::lens, [&release] {
        release.acquire();
        return 0;
    });
    start();
    check("home, another root", {});
    EXPECT_FALSE(h->shell->pdfNavigationButton()->isVisible());

    showHandbook();
    // Makes sure that the blocked worker has its effect; otherwise the checks that follow would
    // not be about the loading state.
    ASSERT_FALSE(viewer().isReady());
    check("loading", all);
    EXPECT_TRUE(h->shell->pdfNavigationButton()->isVisible());
    EXPECT_TRUE(h->press(Qt::Key_N, control));
    ASSERT_TRUE(popover());
    // With the popover open, zoom and page moves go unanswered until the document is ready,
    // although they are answered while it loads with the popover closed.
    check("popover open while loading", popoverActions + distributions);
    EXPECT_TRUE(h->press(Qt::Key_N, control));
    ASSERT_TRUE(test::waitFor([&] { return popover() == nullptr; }, test::waitLimitMs));

    release.release();
    // Waits for the blocking job to end before waiting for the document, whose work can go on only
    // after it.
    test::awaitTask(std::move(busy), test::waitLimitMs);
    waitUntilReady();
    // Without the popover even the backward actions are answered on page 1. With it open, below,
    // they are not: the popover's state takes the current page into account.
    check("ready on page 1", all);
    // The Search Field shortcut opens on the Search tab and leaves it remembered.
    EXPECT_TRUE(h->press(Qt::Key_F, Qt::ControlModifier));
    ASSERT_TRUE(popover());
    EXPECT_EQ(popover()->currentTab(), PdfNavigationTabId::search);
    EXPECT_EQ(
        PdfNavigationSessionState::of(PdfDocumentType::handbook).tab(), PdfNavigationTabId::search);
    check("popover open on page 1", popoverActions + distributions + zoom + forward);
    // Moves the reader while the popover stays open, so the answers have to follow the page:
    // backward comes in and forward drops out.
    test::awaitTask(navigateToPageKeepingZoom(holder(), pageCount), test::waitLimitMs);
    check("popover open on the last page", popoverActions + distributions + zoom + backward);
    EXPECT_TRUE(h->press(Qt::Key_N, control));
    ASSERT_TRUE(test::waitFor([&] { return popover() == nullptr; }, test::waitLimitMs));

    h->chooseInSideMenu(0);
    ASSERT_EQ(h->location(), 0);
    check("home again", {});
}

// However the popover closes, the keys go back to the document that had them: PageDown turns
// its page again (and Space does not reopen the popover through its button).
TEST_F(PdfNavigationPopoverShellTest, ClosingGivesTheFocusBackToTheDocument)
{
    start();
    showHandbook();
    waitUntilReady();
    AppShell& shell = *h->shell;
    auto* document = shell.page(8)->findChild<PdfViewerWidget*>();
    ASSERT_NE(document, nullptr);
    // The keyboard, as a window manager gives it.
    h->app->activateWindow();
    QApplication::setActiveWindow(h->app.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h->app.get(), test::waitLimitMs));
    // The document must own the focus before the first opening, since that is what each way of
    // closing has to restore.
    document->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(test::waitFor([&] { return document->hasFocus(); }, test::waitLimitMs));
    QWidget* window = h->app.get();

    struct Case
    {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Escape", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"a click outside",
            [window] {
                // A point 20 pixels in from the left and bottom edges of the window, away from the
                // panel. The click is sent to the widget found there, so the point is converted to
                // that widget's own coordinates.
                const QPoint outside(20, window->height() - 20);
                QWidget* under = window->childAt(outside);
                ASSERT_NE(under, nullptr);
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window, outside));
            }},
        {"the dismiss action", [this] { EXPECT_TRUE(h->press(Qt::Key_N, control)); }},
    };
    // The rounds share one shell, so each must end with the popover closed and the focus in the
    // document, ready for the next way of closing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(shell.pdfNavigationButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([&] { return popover() != nullptr; }, test::waitLimitMs));
        c.close();
        ASSERT_TRUE(test::waitFor([&] { return popover() == nullptr; }, test::waitLimitMs));
        EXPECT_EQ(QApplication::focusWidget(), document);

        // Remembered before the key press. The check asks for a later page, not for an exact one,
        // so it does not depend on how far PageDown moves.
        const int page = viewer().currentPageNumber().value_or(0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        ASSERT_TRUE(test::waitFor(
            [&] { return viewer().currentPageNumber().value_or(0) > page; }, test::waitLimitMs));
        // Space presses a focused button, so it would reopen the popover if the focus had stayed
        // on the navigation button. An absence cannot be waited for, so the shell is settled
        // before looking.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        h->settle();
        EXPECT_EQ(popover(), nullptr);
    }
}

TEST_F(PdfNavigationPopoverShellTest, WithoutACopyNothingAnswers)
{
    start(false);
    showHandbook();
    EXPECT_FALSE(h->shell->controller().isActivePdfDocumentAvailable());
    EXPECT_FALSE(h->shell->pdfNavigationButton()->isVisible());
    for (AppAction action : {AppAction::pdfNavigation, AppAction::pdfSearchField, AppAction::zoomIn,
             AppAction::nextPage, AppAction::verticalDoublePage})
        EXPECT_FALSE(answered(action)) << toString(action).toStdString();
    // press() tells whether the shortcut was taken. Here it must report that nobody wanted it, and
    // no popover may have appeared.
    EXPECT_FALSE(h->press(Qt::Key_N, control));
    EXPECT_FALSE(popover());
}

// A window lower than the panel: the popover opens under its button inside the window,
// shortened, with its tabs and page controls in view.
TEST_F(PdfNavigationPopoverShellTest, InASmallWindowThePanelStaysInsideTheWindow)
{
    start();
    showHandbook();
    waitUntilReady();
    AppShell& shell = *h->shell;
    for (const QSize size : {QSize(512, 512), QSize(760, 600)}) {
        SCOPED_TRACE(size.width());
        h->app->resize(size);
        // A window may take its new size later than the call, so the size is awaited and the
        // layout settled before the button is clicked. The panel is placed from that geometry.
        ASSERT_TRUE(test::waitFor([&] { return h->app->size() == size; }, test::waitLimitMs));
        h->settle();
        QWidget* button = shell.pdfNavigationButton();
        QTest::mouseClick(button, Qt::LeftButton);
        PdfNavigationPopoverBody* body = popover();
        ASSERT_TRUE(body);
        auto* frame = h->app->findChild<AnchoredPopoverFrame*>();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(test::waitFor([&] { return !frame->graphicsEffect(); }, test::waitLimitMs));
        // Brings widgets with different parents into the window's coordinates, so that their
        // rectangles can be compared with each other and with the window.
        const auto inWindow = [&](const QWidget* w) {
            return QRect(w->mapTo(h->app.get(), QPoint(0, 0)), w->size());
        };
        const QRect window = h->app->rect();
        const QRect panel = inWindow(frame);
        // A margin of 12 pixels is wanted at the left, right and bottom, and none at the top. In a
        // window of 512 by 512 the panel must therefore lie within 12 to 499 across and 0 to 499
        // down.
        EXPECT_TRUE(window.adjusted(12, 0, -12, -12).contains(panel))
            << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height();
        EXPECT_EQ(frame->placement().side, AnchoredPopoverSide::bottom);
        // QRect::bottom() is the last row inside the rectangle, hence the 1. A button at y 10 with
        // a height of 30 ends at 39, so the panel starts at 40.
        EXPECT_EQ(panel.top(), inWindow(button).bottom() + 1) << "the arrow on the button";
        // What the user needs lies inside the panel and the window.
        for (QWidget* part : {static_cast<QWidget*>(body->scaffold()->tabButtons().first()),
                 static_cast<QWidget*>(body->scaffold()->tabButtons().last()),
                 static_cast<QWidget*>(body->bottomBar()->pageField())}) {
            SCOPED_TRACE(part->objectName().toStdString());
            EXPECT_TRUE(part->isVisible());
            EXPECT_TRUE(window.contains(inWindow(part)));
            EXPECT_TRUE(panel.contains(inWindow(part)));
        }
        EXPECT_TRUE(h->press(Qt::Key_N, control));
        ASSERT_TRUE(test::waitFor([&] { return popover() == nullptr; }, test::waitLimitMs));
    }
}

// The thumbnails open where the reader is and mark its page, and the mark follows the reader.
TEST_F(PdfNavigationPopoverShellTest, ThumbnailsOpenAtTheCurrentPageAndMarkIt)
{
    start();
    showHandbook();
    waitUntilReady();
    test::awaitTask(navigateToPageKeepingZoom(holder(), 250), test::waitLimitMs);
    ASSERT_EQ(viewer().currentPageNumber(), 250);
    QTest::mouseClick(h->shell->pdfNavigationButton(), Qt::LeftButton);
    PdfNavigationPopoverBody* body = popover();
    ASSERT_TRUE(body);
    QTest::mouseClick(body->scaffold()->tabButtons().at(2), Qt::LeftButton);
    PdfThumbnailStrip* strip = body->thumbnailsTab()->strip();
    ASSERT_TRUE(strip);
    auto* frame = h->app->findChild<AnchoredPopoverFrame*>();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(test::waitFor([&] { return !frame->graphicsEffect(); }, test::waitLimitMs));
    ASSERT_TRUE(test::waitFor([&] { return strip->pageRectInView(250).has_value(); }, 2000))
        << "the list opens at the reader's page";

    const QColor primary = h->app->theme().colorScheme.primary;
    // A point of the page's frame in view, halfway down its visible part.
    const auto inView = [&](int page) {
        const QRectF rect = strip->pageRectInView(page).value_or(QRectF());
        const qreal top = qMax<qreal>(rect.top(), 0);
        const qreal bottom = qMin<qreal>(rect.bottom(), strip->viewport()->height());
        return QPointF(rect.left(), (top + bottom) / 2);
    };
    // Whether the ring of the current page lies just outside the page's frame.
    const auto marked = [&](int page) {
        if (!strip->pageRectInView(page))
            return false;
        const QImage shot = strip->viewport()->grab().toImage();
        const QPointF at = inView(page) - QPointF(1.5, 0);
        const QColor pixel = shot.pixelColor((at * shot.devicePixelRatio()).toPoint());
        return qAbs(pixel.red() - primary.red()) <= 24
            && qAbs(pixel.green() - primary.green()) <= 24
            && qAbs(pixel.blue() - primary.blue()) <= 24;
    };
    EXPECT_TRUE(test::waitFor([&] { return marked(250); }, test::waitLimitMs));
    // Page 251 has to be in view, or the next check would pass merely because there is nothing to
    // look at.
    ASSERT_TRUE(strip->pageRectInView(251).has_value());
    EXPECT_FALSE(marked(251));

    QSignalSpy settled(&holder(), &PdfViewerControllerHolding::pageSettled);
    // Moves 20 pixels right of the left edge, which puts the click on the page and not on its
    // border.
    QTest::mouseClick(
        strip->viewport(), Qt::LeftButton, {}, (inView(251) + QPointF(20, 0)).toPoint());
    waitForSettled(settled, 1);
    EXPECT_TRUE(test::waitFor([&] { return marked(251); }, test::waitLimitMs));
    EXPECT_FALSE(marked(250));
}

// Each tab in both brightnesses.
class PdfNavigationPopoverThemeTest : public PdfNavigationPopoverShellTest,
                                      public ::testing::WithParamInterface<ThemeMode>
{
};

TEST_P(PdfNavigationPopoverThemeTest, EachTab)
{
    start(true, GetParam());
    showHandbook();
    waitUntilReady();
    test::awaitTask(navigateToPageKeepingZoom(holder(), 12), test::waitLimitMs);
    QTest::mouseClick(h->shell->pdfNavigationButton(), Qt::LeftButton);
    PdfNavigationPopoverBody* body = popover();
    ASSERT_TRUE(body);
    const QColor background = popoverBackgroundColor(h->app->theme());
    // The spot whose colour is sampled: the middle of the body, 30 pixels below its top. It is
    // worked out once for all tabs, so it has to show the bare background in each of them.
    const QPoint inside = body->mapTo(h->app.get(), QPoint(body->width() / 2, 30));
    for (const PdfNavigationTabId tab : allPdfNavigationTabIds) {
        SCOPED_TRACE(pdfNavigationTabIdName(tab).toStdString());
        body->selectTab(tab);
        // Opens the first chapter, so that nested entries are part of the picture too.
        if (tab == PdfNavigationTabId::tableOfContent) {
            QTreeView* tree = body->outlineTab()->treeView();
            ASSERT_TRUE(tree);
            tree->expand(tree->model()->index(0, 0));
        }
        if (tab == PdfNavigationTabId::thumbnails) {
            PdfThumbnailStrip* strip = body->thumbnailsTab()->strip();
            // Two equal grabs alone do not prove that the strip is finished, since it can stand
            // still between two images. So at least one image must be there and none may be
            // pending.
            ASSERT_TRUE(test::waitFor(
                [&] {
                    return strip->images().cache().count() > 0
                        && strip->images().pendingCount() == 0;
                },
                test::waitLimitMs));
        }
        // Declared inside the loop, so every tab starts with a null image. The first grab then
        // always differs from it, and at least two equal grabs of the current tab are needed.
        QImage shot;
        ASSERT_TRUE(test::waitFor(
            [&] {
                // Still while the popover grows: two grabs in a row differ.
                const QImage previous = std::exchange(shot, h->app->grab().toImage());
                if (previous != shot)
                    return false;
                // Standing still is not enough either, so the colour must also match the theme's
                // popover background, within 2 per channel. The point is scaled to the grab's
                // device pixels first.
                const QColor pixel = shot.pixelColor(inside * shot.devicePixelRatio());
                return qAbs(pixel.red() - background.red()) <= 2
                    && qAbs(pixel.green() - background.green()) <= 2
                    && qAbs(pixel.blue() - background.blue()) <= 2;
            },
            test::waitLimitMs))
            << "the popover has grown and faded in over its theme's colour";
    }
}

// Each brightness becomes a test of its own, with its own fixture and shell.
INSTANTIATE_TEST_SUITE_P(Brightness, PdfNavigationPopoverThemeTest,
    ::testing::Values(ThemeMode::light, ThemeMode::dark));

// A word typed into the search tab's field lists its matches; Escape in the field closes the
// popover, not only the field's focus; in either brightness.
class PdfNavigationSearchTabShellTest : public PdfNavigationPopoverShellTest,
                                        public ::testing::WithParamInterface<ThemeMode>
{
};

TEST_P(PdfNavigationSearchTabShellTest, ResultsOfATypedWordThenEscapeInTheFieldClosesThePopover)
{
    start(true, GetParam());
    h->app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h->app.get(), test::waitLimitMs));
    showHandbook();
    waitUntilReady();
    QTest::mouseClick(h->shell->pdfNavigationButton(), Qt::LeftButton);
    PdfNavigationPopoverBody* body = popover();
    ASSERT_TRUE(body);
    body->selectTab(PdfNavigationTabId::search);
    LoadedPdfSearchTab* tab = body->searchTab()->loadedTab();
    ASSERT_TRUE(tab);
    QLineEdit* field = tab->field()->lineEdit();
    // Nothing has clicked the field: choosing the search tab must bring the focus there by itself.
    ASSERT_TRUE(test::waitFor([&] { return field->hasFocus(); }, test::waitLimitMs))
        << "the field takes focus";
    QTest::keyClicks(field, QStringLiteral("quiet prose"));
    auto* searcher = holder().textSearcher().get();
    ASSERT_TRUE(searcher);
    // Both conditions are needed. Before the search begins nothing is running yet, and while it
    // runs the first matches may already be listed.
    ASSERT_TRUE(
        test::waitFor([&] { return !searcher->isSearching() && !searcher->matches().isEmpty(); },
            test::longWaitLimitMs));
    // The context is an excerpt that begins at contextStart, so the match sits at the difference
    // of the two positions. With start 130 and contextStart 100 it begins at 30, and "quiet prose"
    // is 11 characters long.
    EXPECT_EQ(searcher->matches().first().context.mid(
                  searcher->matches().first().start - searcher->matches().first().contextStart, 11),
        "quiet prose");

    // Escape has to arrive while the field is focused, because a single press must then close the
    // whole popover.
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return !popover(); }, test::waitLimitMs))
        << "Escape closes the popover";
    // The searcher comes from the holder and not from the tab, so it and its matches are still
    // there after the popover has gone.
    EXPECT_FALSE(searcher->matches().isEmpty()) << "the search stays for the next opening";
}

INSTANTIATE_TEST_SUITE_P(Brightness, PdfNavigationSearchTabShellTest,
    ::testing::Values(ThemeMode::light, ThemeMode::dark));

} // namespace
