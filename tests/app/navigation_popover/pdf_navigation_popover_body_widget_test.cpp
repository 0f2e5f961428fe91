/*
 * Drives the PDF navigation popover through its real window, dispatcher and viewer: the fixture
 * loads a generated document, opens the popover as the shell does, then clicks, types or presses
 * shortcuts and checks both the widgets and the viewer. Page moves run asynchronously through the
 * shared controller holder, so tests wait for its pageSettled signal before reading the page. The
 * chosen tab and page distribution live in a session state per document type that outlasts a
 * popover, which is why the fixture resets it and some tests reopen the popover. One plain table
 * test checks the thumbnail key moves without any window.
 */
#include "app/navigation_popover/widgets/pdf_navigation_bottom_bar.h"
#include "app/navigation_popover/widgets/pdf_navigation_popover_body.h"
#include "app/navigation_popover/widgets/pdf_outline_tab.h"
#include "app/navigation_popover/widgets/pdf_thumbnail_strip.h"
#include "app/navigation_popover/widgets/pdf_thumbnails_tab.h"
#include "app/popovers/popover_test_support.h"
#include "app/popovers/widgets/anchored_popover.h"
#include "app/popovers/widgets/anchored_popover_frame.h"
#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/popovers/widgets/navigation_popover_bottom_bar.h"
#include "app/popovers/widgets/navigation_popover_scaffold.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/pdf_distribution_selector.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/reader_search/widgets/pdf_search_tab_badge.h"
#include "app/shell/widgets/pdf_navigation_popover_launch.h"
#include "app/shortcuts/focus_request.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/zoom/widgets/zoom_popover_body.h"
#include "pdfview/pdf_test_support.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_thumbnail_images.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/manual_gate.h"
#include "support/memory_preferences_store.h"
#include "support/wait.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <qcoro/qcorosignal.h>

using namespace veloran;

namespace {

// A document's popover as the shell opens it, over a viewer that plays a 600 × 800 view.
class PdfNavigationPopoverBodyTest : public ::testing::Test
{
protected:
    PdfNavigationPopoverBodyTest()
        : shortcuts(ShortcutOverrides(), &store)
    {
        // The scope is attached to the window before any popover opens, so that widgets inside can
        // look up shortcut hints through it.
        KeyboardShortcutsScope::attach(&w.window, &shortcuts);
        dispatcher = std::make_unique<AppActionDispatcher>(&shortcuts, &w.window);
        w.anchor->move(480, 8);
        // The session state is shared by all tests in the process. Resetting distribution and tab
        // here keeps one test's choice from deciding how the next test's popover opens.
        PdfNavigationSessionState::of(PdfDocumentType::handbook)
            .rememberPageDistribution(PdfPageDistribution::verticalSingle);
        PdfNavigationSessionState::of(PdfDocumentType::handbook)
            .rememberTab(PdfNavigationTabId::tableOfContent);
    }

    // The holder is declared after the window and so is destroyed before it. Closing the popovers
    // in the destructor's body, ahead of any member, keeps them from outliving the holder they
    // were opened with.
    ~PdfNavigationPopoverBodyTest() override { w.navigator->popUntilFirst(); }

    PdfViewerController& viewer() { return *holder.controller(); }

    // Readies the viewer before the holder gets the document and its outline. A failed ASSERT
    // returns from this function only; the calling test carries on.
    void load(const QString& path)
    {
        document = test::openPdf(path);
        ASSERT_TRUE(document);
        // The viewer is not shown in a widget here, so it has to be told the size it lays pages
        // out for.
        viewer().setViewSize(QSizeF(600, 800));
        viewer().setDocument(document);
        ASSERT_TRUE(test::waitFor([&] { return viewer().isReady(); }));
        holder.replaceDocumentRef(document);
        holder.replaceOutline(test::awaitTask(document->loadOutline()));
    }

    void loadGenerated(int pages)
    {
        path = test::writeFile(dir, "large.pdf", pdf_fixtures::buildLargePdf(pages, true));
        load(path);
    }

    // Returns null when no popover frame appeared or its body is of another type, so callers
    // assert the result before using it. The search takes the first frame in the window; a test
    // that reopens the popover must wait until the old one is gone.
    PdfNavigationPopoverBody* open()
    {
        openPdfNavigationPopover(w.anchor, PdfDocumentType::handbook, &holder,
            [this](QString message, QString) -> QCoro::Task<> {
                logged << message;
                co_return;
            });
        auto* frame = w.window.findChild<AnchoredPopoverFrame*>();
        EXPECT_TRUE(frame);
        return frame ? qobject_cast<PdfNavigationPopoverBody*>(frame->body()) : nullptr;
    }

    // Hands the key straight to the dispatcher and returns whether an action answered it, whatever
    // widget has focus. On macOS, Qt reports Command as ControlModifier and Control as
    // MetaModifier, hence the modifiers the tests pass.
    bool press(int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return dispatcher->handleKeyEvent(event);
    }

    // A timeout is recorded as a fatal failure but leaves only this helper, so the checks after
    // the call still run.
    void settle(const std::function<bool()>& done) { ASSERT_TRUE(test::waitFor(done, 10000)); }

    // Declared before the shortcuts controller, which is given its address on construction.
    test::MemoryPreferencesStore store;
    KeyboardShortcutsController shortcuts;
    test::PopoverWindow w;
    // Declared after the controller and the window it points to, so it is destroyed before them.
    std::unique_ptr<AppActionDispatcher> dispatcher;
    SharedPdfViewerControllerHolder holder;
    QTemporaryDir dir;
    QString path;
    PdfDocumentRef document;
    QStringList logged; // what the popover wrote into the log it was opened with
};

NavigationPopoverActionButton* buttonOf(PdfNavigationPopoverBody* body, AppAction action)
{
    return body->bottomBar()->button(action);
}

// No document is loaded in this test, so the viewer never becomes ready.
TEST_F(PdfNavigationPopoverBodyTest, BeforeTheViewerIsReadyOnlyTheDistributionsWork)
{
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    for (AppAction action : {AppAction::zoomIn, AppAction::zoomOut, AppAction::firstPage,
             AppAction::previousPage, AppAction::nextPage, AppAction::lastPage}) {
        SCOPED_TRACE(toString(action).toStdString());
        EXPECT_FALSE(buttonOf(body, action)->isEnabled());
        // A disabled button alone would not stop the keyboard. The handler has to be missing as
        // well, or the shortcut would still run the action.
        EXPECT_FALSE(body->bottomBar()->bar()->handlers()->callbackFor(action));
    }
    EXPECT_TRUE(body->bottomBar()->bar()->handlers()->callbackFor(AppAction::verticalDoublePage));
    QLineEdit* field = body->bottomBar()->pageField();
    EXPECT_EQ(field->text(), "1");
    field->setFocus();
    // The field already holds 1 and the text is not selected, so the 5 is appended and makes 15.
    QTest::keyClicks(field, "5");
    EXPECT_EQ(field->text(), "15");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "1") << "nothing to go to: the field shows page 1 again";
    // The three tabs wait for the document.
    EXPECT_EQ(body->outlineTab()->message()->text(),
        "Table of content becomes available once the PDF loads.");
    EXPECT_EQ(body->thumbnailsTab()->message()->text(),
        "Thumbnails become available once the PDF loads.");
    EXPECT_EQ(body->scaffold()->currentIndex(), 1) << "the remembered tab";
}

// The cases run in order on one popover and each starts on the page the last one left. The empty
// case therefore expects 250, the page reached just before it.
TEST_F(PdfNavigationPopoverBodyTest, ThePageFieldTakesDigitsAndGoesToTheClampedPage)
{
    loadGenerated(320);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    QLineEdit* field = body->bottomBar()->pageField();
    // The spy counts finished moves. Waiting for it, not for the page number, also covers the work
    // done at the end of a move.
    QSignalSpy settled(&holder, &PdfViewerControllerHolding::pageSettled);
    const double zoom = viewer().zoom();
    struct Case
    {
        const char* name;
        QString typed; // typed key by key
        QString pasted;
        QString shown; // the field's text before Return
        int page; // where the viewer is afterwards
        bool moves;
    };
    // Twenty nines exceed what a 64-bit integer can hold (about 1.8e19), so that case shows that a
    // number too large to convert still clamps to page 320 and is not taken as no input.
    const Case cases[] = {
        {"a page", "250", "", "250", 250, true},
        {"empty: back to the current page", "", "", "", 250, false},
        {"zero goes to page 1", "0", "", "0", 1, true},
        {"beyond the last page", "999", "", "999", 320, true},
        {"twenty digits", "99999999999999999999", "", "99999999999999999999", 320, true},
        {"letters are dropped as typed", "1x2y", "", "12", 12, true},
        {"non-digits are dropped when pasted", "", "4a2", "42", 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        // Pasting goes through the clipboard because it reaches the field as one piece of text, a
        // different path from single key presses: 4a2 must arrive as 42.
        if (!c.pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(c.pasted);
            field->paste();
        }
        EXPECT_EQ(field->text(), c.shown);
        // Taken before Return, so that the wait below is for this case's own move and not an
        // earlier one.
        const int before = int(settled.count());
        QTest::keyClick(field, Qt::Key_Return);
        if (c.moves)
            settle([&] { return settled.count() == before + 1; });
        EXPECT_EQ(viewer().currentPageNumber(), c.page);
        EXPECT_EQ(field->text(), QString::number(c.page));
        EXPECT_EQ(field->hasFocus(), !c.moves) << "a move ends the typing";
        EXPECT_DOUBLE_EQ(viewer().zoom(), zoom) << "page moves keep the zoom";
    }
}

TEST_F(PdfNavigationPopoverBodyTest, OnPageOneOnlyTheForwardMovesAreAnswered)
{
    loadGenerated(60);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    ASSERT_EQ(viewer().currentPageNumber(), 1);
    // The handlers are what the shortcuts reach, so they are checked beside the buttons: both must
    // agree on what can be done from the current page.
    AppActionHandlers* keys = body->bottomBar()->bar()->handlers();
    EXPECT_FALSE(buttonOf(body, AppAction::firstPage)->isEnabled());
    EXPECT_FALSE(buttonOf(body, AppAction::previousPage)->isEnabled());
    EXPECT_FALSE(keys->callbackFor(AppAction::previousPage));
    // Command+Up is Previous Page: nobody answers it here.
    EXPECT_FALSE(press(Qt::Key_Up, Qt::ControlModifier));
    EXPECT_TRUE(buttonOf(body, AppAction::nextPage)->isEnabled());

    // The spy lives through both moves below, so the first wait expects a count of 1 and the
    // second a count of 2.
    QSignalSpy settled(&holder, &PdfViewerControllerHolding::pageSettled);
    EXPECT_TRUE(press(Qt::Key_Down, Qt::ControlModifier));
    settle([&] { return settled.count() == 1; });
    EXPECT_EQ(viewer().currentPageNumber(), 2);
    EXPECT_EQ(body->bottomBar()->pageField()->text(), "2");
    EXPECT_TRUE(buttonOf(body, AppAction::previousPage)->isEnabled());

    QTest::mouseClick(buttonOf(body, AppAction::lastPage), Qt::LeftButton);
    settle([&] { return settled.count() == 2; });
    EXPECT_EQ(viewer().currentPageNumber(), 60);
    EXPECT_FALSE(keys->callbackFor(AppAction::nextPage));
    EXPECT_FALSE(buttonOf(body, AppAction::lastPage)->isEnabled());

    // While another move of the document runs: everything that pages is off.
    test::ManualGate gate;
    // Occupies the holder's navigation until the gate opens. The viewer is on page 60, where First
    // Page would otherwise be enabled, so its being off can only come from the running move.
    QCoro::Task<> running = holder.runSerializedNavigation([&gate] { return gate.wait(); });
    EXPECT_FALSE(body->bottomBar()->pageField()->isEnabled());
    EXPECT_FALSE(buttonOf(body, AppAction::firstPage)->isEnabled());
    EXPECT_FALSE(keys->callbackFor(AppAction::firstPage));
    EXPECT_TRUE(buttonOf(body, AppAction::zoomIn)->isEnabled()) << "zoom steps do not queue";
    gate.open();
    // Awaited before the test goes on, both so that the controls are checked after the move has
    // ended and because the lambda refers to the local gate.
    test::awaitTask(std::move(running));
    EXPECT_TRUE(body->bottomBar()->pageField()->isEnabled());
    EXPECT_TRUE(keys->callbackFor(AppAction::firstPage));
}

TEST_F(PdfNavigationPopoverBodyTest, TypingIsNotOverwrittenByTheViewer)
{
    loadGenerated(40);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    QLineEdit* field = body->bottomBar()->pageField();
    field->setFocus();
    // Focus can arrive late, once the window is active. The test needs it, since it is the focused
    // field that must keep its text.
    ASSERT_TRUE(test::waitFor([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, "3");
    // The reader scrolls the document meanwhile.
    viewer().scrollTo(viewer().pageRect(8).topLeft());
    EXPECT_EQ(viewer().currentPageNumber(), 9);
    EXPECT_EQ(field->text(), "3");
    // With focus gone the field follows the viewer again, and the next move writes 10 over the
    // abandoned 3.
    field->clearFocus();
    test::awaitTask(navigateToPageKeepingZoom(holder, 10));
    EXPECT_EQ(field->text(), "10");
}

TEST_F(PdfNavigationPopoverBodyTest, TabActionsSelectRememberAndClose)
{
    loadGenerated(20);
    PdfNavigationSessionState& session = PdfNavigationSessionState::of(PdfDocumentType::handbook);
    // Set before opening, since this replaces the fixture's choice as the tab the popover starts
    // on.
    session.rememberTab(PdfNavigationTabId::thumbnails);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->currentTab(), PdfNavigationTabId::thumbnails);
    // Connected after the popover is open, so the count covers the shortcut below and nothing from
    // opening.
    QSignalSpy focusRequests(body->focusRequest(), &FocusRequest::changed);

    // Command+F: the Search tab, remembered, and a request to focus its field.
    EXPECT_TRUE(press(Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(body->currentTab(), PdfNavigationTabId::search);
    EXPECT_EQ(session.tab(), PdfNavigationTabId::search);
    EXPECT_EQ(focusRequests.count(), 1);

    // A tap on a tab is remembered as well.
    QTest::mouseClick(body->scaffold()->tabButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(session.tab(), PdfNavigationTabId::tableOfContent);

    // Control+N, the shortcut that opens the popover, closes it.
    EXPECT_TRUE(press(Qt::Key_N, Qt::MetaModifier));
    // Closing takes a while. Without this wait, open() could find the old body and the check on
    // the remembered tab would prove nothing.
    settle([&] { return w.window.findChild<PdfNavigationPopoverBody*>() == nullptr; });
    body = open();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->currentTab(), PdfNavigationTabId::tableOfContent) << "the next opens on it";
}

// The table of content writes a failed move into the log the popover was opened with.
TEST_F(PdfNavigationPopoverBodyTest, AFailedMoveFromTheTableOfContentIsLogged)
{
    loadGenerated(5);
    // Replaces the outline that loading put in the holder, so it has to come after the load. Its
    // one entry leads to page 99 of a document with five pages.
    holder.replaceOutline(
        QList<PdfOutlineNode> {{QStringLiteral("Lost chapter"), PdfDest::xyz(99, 0, 700), {}}});
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    ASSERT_EQ(body->currentTab(), PdfNavigationTabId::tableOfContent);
    QTreeView* tree = body->outlineTab()->treeView();
    ASSERT_TRUE(tree);
    settle([&] { return tree->isVisible(); });
    const QRect rect = tree->visualRect(tree->model()->index(0, 0));
    QTest::mouseClick(
        tree->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 20, rect.center().y()));
    // The move fails asynchronously, so the message turns up some time after the click. Only its
    // start is compared, as the reason follows in the parentheses.
    ASSERT_TRUE(test::waitFor([&] { return !logged.isEmpty(); }, 10000));
    EXPECT_TRUE(logged.first().startsWith("PdfOutlineTab: unable to go to page 99 ("))
        << logged.first().toStdString();
    EXPECT_EQ(viewer().currentPageNumber(), 1);
}

TEST_F(PdfNavigationPopoverBodyTest, TheSelectorChangesTheDistributionAndTheThumbnailsAtOnce)
{
    loadGenerated(7);
    PdfNavigationSessionState& session = PdfNavigationSessionState::of(PdfDocumentType::handbook);
    session.rememberTab(PdfNavigationTabId::thumbnails);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    PdfThumbnailStrip* strip = body->thumbnailsTab()->strip();
    ASSERT_TRUE(strip);
    // One page per group, so seven pages make seven groups.
    EXPECT_EQ(strip->groups().size(), 7);
    EXPECT_EQ(strip->geometry().tileRect(0, 0, 1).height(), 220);
    // Two tiles share the width left after a gap of 8: in a viewport 308 wide each would be 150.
    EXPECT_EQ(strip->geometry().tileRect(1, 1, 2).width(), (strip->viewport()->width() - 8) / 2.0);
    EXPECT_TRUE(
        body->bottomBar()->selector()->segment(PdfPageDistribution::verticalSingle)->isChecked());

    EXPECT_EQ(body->bottomBar()->selector()->hint(PdfPageDistribution::verticalDouble),
        KeyboardShortcutsScope::hintFor(
            &w.window, AppAction::verticalDoublePage, "Vertical Double Page Distribution"));
    // Guards the comparison above, which would also hold if both sides had fallen back to the bare
    // label.
    EXPECT_NE(body->bottomBar()->selector()->hint(PdfPageDistribution::verticalDouble),
        "Vertical Double Page Distribution")
        << "the shortcut is named";
    QTest::mouseClick(body->bottomBar()->selector()->segment(PdfPageDistribution::verticalDouble),
        Qt::LeftButton);
    EXPECT_EQ(session.pageDistribution(), PdfPageDistribution::verticalDouble);
    // Page 1 stands alone like a cover and the rest pair up, so seven pages give four groups. No
    // wait comes before this check: the strip must have regrouped by the time the click returns.
    EXPECT_EQ(strip->groups(), (QList<QList<int>> {{1}, {2, 3}, {4, 5}, {6, 7}}));
    EXPECT_EQ(body->bottomBar()->distribution().value(), PdfPageDistribution::verticalDouble);
    // The two pages of a spread meet in the middle of the card.
    const std::optional<QRectF> left = strip->pageRectInView(2);
    const std::optional<QRectF> right = strip->pageRectInView(3);
    ASSERT_TRUE(left && right);
    // The tolerance of one pixel allows for rounding when pages are fitted into their tiles.
    EXPECT_NEAR(right->left() - left->right(), PdfThumbnailStripGeometry::pairGap, 1);

    // Command+3 is the sideways strip: 160-wide items one after another.
    EXPECT_TRUE(press(Qt::Key_3, Qt::ControlModifier));
    EXPECT_EQ(session.pageDistribution(), PdfPageDistribution::horizontalSingle);
    EXPECT_TRUE(
        body->bottomBar()->selector()->segment(PdfPageDistribution::horizontalSingle)->isChecked());
    const PdfThumbnailStripGeometry geometry = strip->geometry();
    EXPECT_TRUE(geometry.horizontal);
    // The second item starts after one item of 160 and a gap of 8, at 168. The centres of two
    // neighbouring pages are the same 168 apart.
    EXPECT_EQ(geometry.itemRect(1), QRectF(168, 0, 160, geometry.crossExtent));
    const std::optional<QRectF> first = strip->pageRectInView(1);
    const std::optional<QRectF> second = strip->pageRectInView(2);
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(second->center().x() - first->center().x(), 168, 1);
    EXPECT_NEAR(first->center().y(), second->center().y(), 1);

    w.navigator->popUntilFirst();
    // The second popover must be a new one, so that the checked segment shows what the session
    // remembered and not what the old widgets still hold.
    settle([&] { return w.window.findChild<PdfNavigationPopoverBody*>() == nullptr; });
    body = open();
    ASSERT_TRUE(body);
    EXPECT_TRUE(
        body->bottomBar()->selector()->segment(PdfPageDistribution::horizontalSingle)->isChecked());
}

TEST_F(PdfNavigationPopoverBodyTest, TheSearchTabCarriesTheNumberOfMatches)
{
    loadGenerated(40);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    QToolButton* tab = body->scaffold()->tabButtons().at(0);
    EXPECT_EQ(tab->accessibleName(), "Search");
    EXPECT_FALSE(body->searchBadge()->isVisible());

    auto searcher = std::make_shared<DocumentTextSearcher>(&viewer(), &holder);
    // The popover is already open when the searcher arrives, so the tab has to pick it up from the
    // holder while it is showing.
    holder.replaceTextSearcher(searcher);
    struct Case
    {
        const char* pattern;
        QString accessibleName;
        QString badge;
    };
    // The first pattern matches pages 10 to 19, which are ten, plus 2 and 3, so 12 in all. The
    // word boundary keeps 2 and 3 from matching pages 20 to 39. With no match the name still says
    // 0 results, but the badge is hidden.
    for (const Case& c : {Case {"Chapter page (1\\d|2|3)\\b", "Search, 12 results", "12"},
             Case {"zebra", "Search, 0 results", ""}}) {
        SCOPED_TRACE(c.pattern);
        searcher->textSearch()->startTextSearch(QRegularExpression(c.pattern), false, 1);
        settle([&] { return !searcher->textSearch()->isSearching(); });
        EXPECT_EQ(tab->accessibleName(), c.accessibleName);
        EXPECT_EQ(body->searchBadge()->text(), c.badge);
        EXPECT_EQ(body->searchBadge()->isVisible(), !c.badge.isEmpty());
    }
    // Clearing the search is not the same as finding nothing: the name goes back to plain Search,
    // without a count.
    searcher->textSearch()->resetTextSearch();
    EXPECT_EQ(tab->accessibleName(), "Search");
}

TEST_F(PdfNavigationPopoverBodyTest, ThumbnailsRenderWhatIsInViewAndTapsAreSerialized)
{
    loadGenerated(120);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    body->selectTab(PdfNavigationTabId::thumbnails);
    PdfThumbnailStrip* strip = body->thumbnailsTab()->strip();
    ASSERT_TRUE(strip);
    // Waits for a first image before waiting for the queue to empty. The queue is also empty
    // before anything has been requested, so the second wait alone could end too early.
    settle([&] { return strip->pageRectInView(1) && strip->images().cache().count() > 0; });
    settle([&] { return strip->images().pendingCount() == 0; });
    const QHash<int, int> counts = strip->images().renderCounts();
    // The document has 120 pages, so a strip that rendered ahead without limit would show up here
    // at once.
    EXPECT_LE(counts.size(), 4) << "only the pages in view";
    for (auto it = counts.begin(); it != counts.end(); ++it)
        EXPECT_EQ(it.value(), 1) << "page " << it.key() << " rendered once";

    // A page's image is no more than 300 dots per inch, however large the tile.
    const QSize pixels = strip->images().imageSize(0, QSizeF(100000, 100000));
    // A Letter page is 612 x 792 points, or 8.5 x 11 inches. At 300 dots per inch that is 2550 x
    // 3300, far below the size asked for.
    EXPECT_EQ(pixels, QSize(2550, 3300));

    QSignalSpy settled(&holder, &PdfViewerControllerHolding::pageSettled);
    test::ManualGate gate;
    // Keeps a move running while the thumbnail is clicked. Once it has ended, the page must still
    // be 1 and no move may have settled, which shows that the click was not queued for later.
    QCoro::Task<> running = holder.runSerializedNavigation([&gate] { return gate.wait(); });
    const std::optional<QRectF> second = strip->pageRectInView(2);
    ASSERT_TRUE(second);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, second->center().toPoint());
    gate.open();
    test::awaitTask(std::move(running));
    EXPECT_EQ(viewer().currentPageNumber(), 1) << "a tap while another move runs is dropped";
    EXPECT_EQ(settled.count(), 0);

    const double zoom = viewer().zoom();
    // The same spot is clicked again now that the holder is free. The dropped click moved nothing,
    // so the rectangle taken earlier still fits.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, second->center().toPoint());
    settle([&] { return settled.count() == 1; });
    EXPECT_EQ(viewer().currentPageNumber(), 2);
    EXPECT_DOUBLE_EQ(viewer().zoom(), zoom);
}

// Where each key leads from a page, as the pages are grouped.
TEST(PdfThumbnailMoves, FollowTheGroups)
{
    using M = PdfThumbnailMove;
    // Ends with a page on its own, so the cases can cross between a pair and a single page in both
    // directions.
    const QList<QList<int>> pairs {{1}, {2, 3}, {4, 5}, {6}};
    const QList<QList<int>> singles {{1}, {2}, {3}};
    struct Case
    {
        const char* name;
        // A reference to one of the two lists above, which live as long as the table does.
        const QList<QList<int>>& groups;
        int from;
        M move;
        int to;
    };
    // Moves by group keep the position inside the group where they can: from 3, second in its
    // pair, down leads to 5, second in the next. A group of one has no second place, so 5 leads
    // down to 6, and 6 leads up to 4. Moves past either end stay put.
    const Case cases[] = {
        {"the next page crosses into the next pair", pairs, 3, M::nextPage, 4},
        {"the previous page crosses back", pairs, 4, M::previousPage, 3},
        {"down keeps the left side", pairs, 2, M::nextGroup, 4},
        {"down keeps the right side", pairs, 3, M::nextGroup, 5},
        {"down to a single page", pairs, 5, M::nextGroup, 6},
        {"up from a single page to the left side", pairs, 6, M::previousGroup, 4},
        {"up to the single first page", pairs, 3, M::previousGroup, 1},
        {"the first page", pairs, 5, M::first, 1},
        {"the last page", pairs, 2, M::last, 6},
        {"nothing before the first page", pairs, 1, M::previousPage, 1},
        {"nothing above the first group", pairs, 1, M::previousGroup, 1},
        {"nothing after the last page", pairs, 6, M::nextPage, 6},
        {"nothing below the last group", pairs, 6, M::nextGroup, 6},
        {"single pages step by one", singles, 2, M::nextGroup, 3},
        {"a page in no group starts at the first", singles, 0, M::nextPage, 1},
        {"a page past the end starts at the first", singles, 9, M::last, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfThumbnailPageAfter(c.groups, c.from, c.move), c.to) << c.name;
    // Page numbers start at 1, so 0 can stand for no page.
    EXPECT_EQ(pdfThumbnailPageAfter({}, 1, M::nextPage), 0) << "no pages";
}

// The keys move through the thumbnails as each distribution lays them out, keeping the page
// in view; Enter, Return and Space act as a click on it; screen readers see each page by name.
TEST_F(PdfNavigationPopoverBodyTest, TheKeysMoveThroughTheThumbnailsAndOpenAPage)
{
    loadGenerated(7);
    PdfNavigationSessionState& session = PdfNavigationSessionState::of(PdfDocumentType::handbook);
    session.rememberTab(PdfNavigationTabId::thumbnails);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    PdfThumbnailStrip* strip = body->thumbnailsTab()->strip();
    ASSERT_TRUE(strip);
    // The strip must have laid out its pages before keys can move through them.
    settle([&] { return strip->pageRectInView(1).has_value(); });
    strip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(strip->hasFocus());
    EXPECT_EQ(strip->keyboardPage(), 1) << "on the reader's page";

    struct Step
    {
        Qt::Key key;
        int page;
    };
    struct Case
    {
        PdfPageDistribution distribution;
        QList<Step> steps;
    };
    // Each list ends with Home, so the next distribution starts from page 1 again. In pairs, Down
    // goes 3 to 5 to 7 on the right side, Left steps to 6, and Up then goes 4, 2 and 1 on the left
    // side. In the single layouts all four arrows step by one page.
    const Case cases[] = {
        {PdfPageDistribution::verticalSingle,
            {{Qt::Key_Down, 2}, {Qt::Key_Right, 3}, {Qt::Key_Up, 2}, {Qt::Key_Left, 1},
                {Qt::Key_Left, 1}, {Qt::Key_End, 7}, {Qt::Key_Down, 7}, {Qt::Key_Home, 1}}},
        {PdfPageDistribution::verticalDouble,
            {{Qt::Key_Down, 2}, {Qt::Key_Right, 3}, {Qt::Key_Down, 5}, {Qt::Key_Down, 7},
                {Qt::Key_Left, 6}, {Qt::Key_Up, 4}, {Qt::Key_Up, 2}, {Qt::Key_Up, 1},
                {Qt::Key_End, 7}, {Qt::Key_Home, 1}}},
        {PdfPageDistribution::horizontalSingle,
            {{Qt::Key_Right, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2}, {Qt::Key_End, 7},
                {Qt::Key_Left, 6}, {Qt::Key_Home, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.distribution));
        body->bottomBar()->selector()->segment(c.distribution)->click();
        // The steps count on the new grouping, so the case stops here if the click has not applied
        // it.
        ASSERT_EQ(strip->distribution(), c.distribution);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
            QTest::keyClick(strip, step.key);
            EXPECT_EQ(strip->keyboardPage(), step.page);
            const std::optional<QRectF> shown = strip->pageRectInView(step.page);
            ASSERT_TRUE(shown);
            // Having a rectangle is not enough, as a page could be partly scrolled off; the
            // viewport has to contain all of it.
            EXPECT_TRUE(QRectF(strip->viewport()->rect()).contains(*shown)) << "wholly in view";
        }
    }

    // Each opening key is pressed on a different page, 7, 6 and 5, so the recorded arguments show
    // which key produced which tap.
    QSignalSpy tapped(strip, &PdfThumbnailStrip::pageTapped);
    QTest::keyClick(strip, Qt::Key_End);
    QTest::keyClick(strip, Qt::Key_Return);
    QTest::keyClick(strip, Qt::Key_Left);
    QTest::keyClick(strip, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(strip, Qt::Key_Left);
    QTest::keyClick(strip, Qt::Key_Space);
    // Built by hand because the last argument marks the press as an auto-repeat, which keyClick
    // does not offer. It must not add a fourth tap.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(strip, &held);
    ASSERT_EQ(tapped.count(), 3) << "a held key acts once";
    EXPECT_EQ(tapped.at(0).at(0).toInt(), 7);
    EXPECT_EQ(tapped.at(1).at(0).toInt(), 6);
    EXPECT_EQ(tapped.at(2).at(0).toInt(), 5);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(strip);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 7);
    // Children count from 0, so child 4 is page 5, the page the keys stopped on. That is why it is
    // the focused one.
    QAccessibleInterface* page5 = list->child(4);
    ASSERT_TRUE(page5);
    EXPECT_EQ(page5->role(), QAccessible::ListItem);
    EXPECT_EQ(page5->text(QAccessible::Name), "Page 5");
    EXPECT_TRUE(page5->state().focused);
    EXPECT_EQ(list->focusChild(), page5);
    EXPECT_FALSE(list->child(0)->state().focused);
    // Screen readers work in whole pixels on the screen, so the page's rectangle is widened to
    // whole pixels and moved from viewport to global coordinates before comparing.
    const QRect inView = strip->pageRectInView(5)->toAlignedRect();
    EXPECT_EQ(
        page5->rect(), QRect(strip->viewport()->mapToGlobal(inView.topLeft()), inView.size()));
    EXPECT_EQ(list->childAt(page5->rect().center().x(), page5->rect().center().y()), page5);
    QAccessibleActionInterface* press = page5->actionInterface();
    ASSERT_TRUE(press);
    // The accessible press has to end in the same signal as a click or Return, with the page
    // number of the item pressed.
    press->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(tapped.count(), 4);
    EXPECT_EQ(tapped.at(3).at(0).toInt(), 5);
}

TEST_F(PdfNavigationPopoverBodyTest, ZoomButtonsStepAndOpenTheZoomPopover)
{
    loadGenerated(10);
    PdfNavigationPopoverBody* body = open();
    ASSERT_TRUE(body);
    NavigationPopoverActionButton* zoomIn = buttonOf(body, AppAction::zoomIn);
    // The first line of the tooltip is cut off here, leaving the text after the first line break.
    EXPECT_EQ(zoomIn->tooltipText().section('\n', 1), "Hold or right-click to set the zoom.");
    const double zoom = viewer().zoom();
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return viewer().zoom() > zoom; }));

    // A right click opens the zoom popover over the popover, on the bar's distribution.
    QTest::mouseClick(zoomIn, Qt::RightButton);
    ASSERT_TRUE(test::waitFor([&] { return w.window.findChild<ZoomPopoverBody*>() != nullptr; }));
    // The three routes are the window's own first one, the navigation popover and the zoom popover
    // on top.
    EXPECT_EQ(w.navigator->routes().size(), 3);
    // Pops the top route alone, so the navigation popover must still be there once the zoom
    // popover has gone.
    w.navigator->maybePop();
    ASSERT_TRUE(test::waitFor([&] { return w.window.findChild<ZoomPopoverBody*>() == nullptr; }));
    EXPECT_TRUE(w.window.findChild<PdfNavigationPopoverBody*>());
}

} // namespace
