/*
 * Drives the PDF search tab with real key presses and clicks on a fixture document, and checks
 * what the searcher, the result list and the painted page do in answer. The harness puts a viewer
 * page and the tab side by side in one window, joined only by a shared holder: the page is built
 * on the holder, and the tab listens for the holder's searcher. Loading, searching and navigation
 * finish later than the calls that start them, so the tests poll with waitFor. Every test that
 * uses the harness first waits for both the searcher and the tab's loaded content, since the field
 * and the list are reached through them.
 */
#include "app/documents/pdf_document_config.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/pdf_toolbar_history_tracker.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "app/reader_search/widgets/loaded_pdf_search_tab.h"
#include "app/reader_search/widgets/pdf_search_result_list.h"
#include "app/reader_search/widgets/pdf_search_tab.h"
#include "app/shortcuts/focus_request.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/search_result_tile.h"
#include "app/widgets/snack_message_host.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/await.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace veloran::test {
namespace {

// The document's page as the Resources panel shows it, its page history as the shell keeps
// it, and the Search tab beside it on the holder's searcher, as the navigation popover has it.
class SearchHarness
{
public:
    SearchHarness()
        : history(&holder, [] {})
    {
        window.resize(1000, 700);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QWidget(&window);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        // Set up before the page, so that the scope and the snack host are already in the widget
        // tree when the page is built inside the panel.
        new PdfViewerVisibilityScope(panel, true);
        new SnackMessageHost(&window);
        EmbeddedPdfViewPageOptions options;
        // The log entries are dropped; the finished task keeps anything that awaits one from being
        // held up.
        options.log = [](QString, QString) { return readyTask(); };
        page = new EmbeddedPdfViewPage(QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf"),
            PdfDocumentConfig::handbook(), &holder, options, panel);
        panelLayout->addWidget(page);
        // Stretch 3 against the tab's 2 splits the 1000 pixels into about 600 and 400, before
        // spacing and size limits.
        layout->addWidget(panel, 3);
        tab = new PdfSearchTab(holder.textSearcherListenable(), &focusRequest, &window);
        layout->addWidget(tab, 2);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        history.attach();
    }

    // A QCoro task starts running when called, so this one is already finished when the caller
    // gets it.
    static QCoro::Task<> readyTask() { co_return; }

    PdfViewerController& controller() { return *holder.controller(); }
    // Pages count from 1, so 0 for "no current page" cannot match a page that a test waits for.
    int currentPage() { return controller().currentPageNumber().value_or(0); }
    // Dereferences without a check: call it only after the wait at the start of a test has seen a
    // searcher.
    DocumentTextSearcher& searcher() { return *holder.textSearcher(); }
    LoadedPdfSearchTab* loaded() { return tab->loadedTab(); }
    QLineEdit* edit() { return loaded()->field()->lineEdit(); }
    // Both conditions must hold at the same moment, so a page that is merely passed during a jump
    // to another one does not count as landing.
    bool landsOn(int page)
    {
        return waitFor(
            [&] { return !holder.navigationInFlight() && currentPage() == page; }, 20000);
    }
    // The match index of the selected row in view, or -1.
    int selectedRow()
    {
        // Only rows that have a widget are looked at. A selected match whose row has none also
        // gives -1, which is why callers poll this instead of reading it once.
        for (QWidget* widget : loaded()->list()->rowWidgets()) {
            auto* tile = qobject_cast<SearchResultTile*>(widget);
            if (tile && tile->isSelected())
                return tile->property("matchIndex").toInt();
        }
        return -1;
    }
    // How many pixels of the match's box on screen carry the current match's colour.
    int currentMatchPixels(int index)
    {
        // Grabs the viewport and counts the highlight-coloured pixels inside the match's first
        // box. The index must be within the searcher's matches, since it is used unchecked.
        auto* view = page->viewer()->findChild<PdfViewerWidget*>();
        const PdfTextMatch& match = searcher().matches()[index];
        if (match.bounds.isEmpty())
            return 0;
        view->viewport()->repaint();
        const QImage shown = view->viewport()->grab().toImage();
        // Page numbers of matches count from 1 while the conversion takes an index from 0, hence
        // the subtraction. The box goes from page space to document space and then to widget
        // coordinates. Only the first box is used, so for a match broken across lines the rest is
        // not counted.
        const QRectF box = controller().documentToWidget(
            controller().pageSpaceToDocument(match.pageNumber - 1, match.bounds.first()));
        // The grabbed image is in device pixels but the box in logical ones: at a ratio of 2, a
        // left edge at 100 is read from column 200.
        const qreal dpr = shown.devicePixelRatio();
        int count = 0;
        for (int y = int(box.top() * dpr); y < int(box.bottom() * dpr); ++y)
            for (int x = int(box.left() * dpr); x < int(box.right() * dpr); ++x) {
                // A box partly scrolled out of view reaches beyond the image, where no pixel can
                // be read.
                if (!shown.rect().contains(x, y))
                    continue;
                // White (255, 255, 255) fails on green and blue and black ink fails on red, while
                // an orange such as (255, 200, 0) passes all the limits and adds one.
                const QColor c = shown.pixelColor(x, y);
                // Orange over the white page; glyph ink stays dark.
                count += c.red() > 200 && c.green() > 150 && c.green() < 230 && c.blue() < 150;
            }
        return count;
    }

    // The order of the members matters. The history, the page and the tab take the holder or what
    // it hands out, and the tab also keeps to the focus request. Members are destroyed in reverse,
    // so the window goes first and takes its child widgets with it while the objects they refer to
    // still exist.
    SharedPdfViewerControllerHolder holder;
    PdfToolbarHistoryTracker history;
    FocusRequest focusRequest;
    QWidget window;
    EmbeddedPdfViewPage* page = nullptr;
    PdfSearchTab* tab = nullptr;
};

// A notifier left at its default value holds no searcher, which is the state before a document has
// loaded. The tab then shows its note, and loadedTab() is null.
TEST(PdfSearchTab, SaysSearchComesWithTheLoadedPdf)
{
    ValueNotifier<PdfTextSearcherRef> listenable;
    FocusRequest focus;
    PdfSearchTab tab(listenable, &focus);
    tab.resize(300, 400);
    tab.show();
    const QLabel* note = tab.findChild<QLabel*>(QStringLiteral("pdfSearchPlaceholder"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Search becomes available once the PDF loads."));
    EXPECT_FALSE(tab.loadedTab());
}

TEST(PdfSearchTab, TypingSearchesJumpsStepsAndBackReturns)
{
    SearchHarness h;
    // The searcher appearing in the holder and the tab building its content for it are two steps,
    // so both are awaited.
    ASSERT_TRUE(waitFor([&] { return h.holder.textSearcher() && h.loaded(); }, 10000));
    EXPECT_EQ(h.loaded()->field()->objectName(), QStringLiteral("pdf-search-field"));
    EXPECT_EQ(h.edit()->placeholderText(), QStringLiteral("Search PDF"));

    // The reader is on page 3; the only hyphenation is on page 1, across a line end.
    awaitTask(h.controller().goToPage(3));
    // The history must have taken in page 3 before the search jumps away, or goBack() below might
    // have no page 3 to return to.
    ASSERT_TRUE(waitFor([&] { return h.history.history().currentPage() == 3; }));
    h.edit()->setFocus();
    QTest::keyClicks(h.edit(), QStringLiteral("hyphenation"));
    ASSERT_TRUE(h.landsOn(1)) << "wrapped to the document's first match";
    ASSERT_TRUE(waitFor([&] { return h.searcher().currentIndex() == 0; }));
    // Painting follows the index change, so it is polled too. Asking for more than 20 pixels rules
    // out a few stray ones at the edges.
    EXPECT_TRUE(waitFor([&] { return h.currentMatchPixels(0) > 20; })) << "the match is painted";

    // Back returns to the page before the search.
    awaitTask(h.history.goBack());
    EXPECT_TRUE(h.landsOn(3));

    // A word with a ligature: from page 3 on, then Next and Previous.
    h.edit()->selectAll();
    QTest::keyClicks(h.edit(), QStringLiteral("office"));
    ASSERT_TRUE(waitFor([&] { return !h.searcher().isSearching(); }));
    ASSERT_TRUE(h.landsOn(3));
    EXPECT_EQ(h.searcher().matches().size(), 6)
        << "two on page 1 (ligature, U+0012), one each after";
    // Matches are numbered through the document: 0 and 1 on page 1, 2 on page 2, 3 on page 3. A
    // search begun on page 3 therefore starts at index 3, and Next leads to index 4 on page 4.
    EXPECT_EQ(h.searcher().currentIndex(), 3);
    EXPECT_EQ(h.loaded()->field()->counterText().isEmpty(), false);
    EXPECT_TRUE(waitFor([&] { return h.selectedRow() == 3; }));
    QTest::mouseClick(h.loaded()->field()->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(h.landsOn(4));
    EXPECT_TRUE(waitFor([&] { return h.selectedRow() == 4; }));
    QTest::mouseClick(h.loaded()->field()->previousButton(), Qt::LeftButton);
    EXPECT_TRUE(h.landsOn(3));
    EXPECT_TRUE(waitFor([&] { return h.searcher().currentIndex() == 3; }));

    // A tap on the page-1 row with the font's fi stand-in jumps there.
    SearchResultTile* second = nullptr;
    // Row widgets may not exist yet, so the list is searched again on each poll. A widget without
    // the property reads as 0 and cannot be mistaken for match 1.
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* widget : h.loaded()->list()->rowWidgets())
            if (widget->property("matchIndex").toInt() == 1
                && qobject_cast<SearchResultTile*>(widget))
                second = static_cast<SearchResultTile*>(widget);
        return second != nullptr;
    }));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(h.landsOn(1));
    EXPECT_TRUE(waitFor([&] { return h.searcher().currentIndex() == 1; }));
    EXPECT_TRUE(waitFor([&] { return h.loaded()->field()->previousButton()->isEnabled(); }));
}

// Enter and Shift+Enter step through the matches from the field, which keeps the focus; a query
// without a match says so once its search has finished.
TEST(PdfSearchTab, EnterStepsAndAQueryWithoutMatchesSaysSo)
{
    SearchHarness h;
    ASSERT_TRUE(waitFor([&] { return h.holder.textSearcher() && h.loaded(); }, 10000));
    // A widget has the keyboard focus only in an active window, and the key events sent to the
    // window below rely on it.
    h.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    h.edit()->setFocus();
    QTest::keyClicks(h.edit(), QStringLiteral("office"));
    ASSERT_TRUE(waitFor([&] { return !h.searcher().isSearching(); }));
    ASSERT_TRUE(waitFor([&] { return h.searcher().currentIndex() == 0; }));
    ASSERT_TRUE(h.landsOn(1));

    // One key press and the match index expected after it.
    struct Step
    {
        Qt::KeyboardModifiers modifiers;
        int key;
        int index;
    };
    // Starting at index 0, the keys lead to 1, 2, 1 and back to 0. Ending at 0 also leaves the
    // viewer on page 1, which the check after the query without matches relies on.
    const Step steps[] = {
        {Qt::NoModifier, Qt::Key_Return, 1},
        {Qt::NoModifier, Qt::Key_Enter, 2},
        {Qt::ShiftModifier, Qt::Key_Return, 1},
        {Qt::ShiftModifier, Qt::Key_Return, 0},
    };
    for (const Step& step : steps) {
        // The other keys go to the window, which passes them to whichever widget has the focus, so
        // they also prove that the field kept it. This one is sent straight to the field.
        if (step.key == Qt::Key_Enter) // the keypad's, which the test library cannot name
            QTest::sendKeyEvent(QTest::Click, h.edit(), Qt::Key_Enter, QStringLiteral("\r"),
                step.modifiers | Qt::KeypadModifier);
        else
            QTest::keyClick(h.window.windowHandle(), Qt::Key(step.key), step.modifiers);
        // Waiting for the navigation as well keeps the next key from arriving in the middle of a
        // jump.
        EXPECT_TRUE(waitFor([&] {
            return h.searcher().currentIndex() == step.index && !h.holder.navigationInFlight();
        })) << step.index;
        EXPECT_TRUE(h.edit()->hasFocus());
    }
    EXPECT_EQ(h.edit()->text(), QStringLiteral("office"));

    // A missing label and a hidden one both give an empty string, so the checks do not depend on
    // whether the label is removed or only hidden.
    const auto noMatches = [&] {
        auto* label = h.loaded()->findChild<QLabel*>(QStringLiteral("noMatches"));
        return label && label->isVisible() ? label->text() : QString();
    };
    EXPECT_TRUE(noMatches().isEmpty());
    h.edit()->selectAll();
    QTest::keyClicks(h.edit(), QStringLiteral("xylophonist"));
    ASSERT_TRUE(waitFor([&] { return !h.searcher().isSearching(); }));
    EXPECT_TRUE(waitFor([&] { return noMatches() == QStringLiteral("No matches"); }));
    // With no match to go to, Return must leave the viewer on the page where the last step put it.
    QTest::keyClick(h.edit(), Qt::Key_Return);
    EXPECT_EQ(h.currentPage(), 1) << "nothing to step to";
    QTest::mouseClick(h.loaded()->field()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return noMatches().isEmpty(); })) << "an empty query finds nothing";
}

TEST(PdfSearchTab, ClearingEmptiesTheListAndKeepsTheFocus)
{
    SearchHarness h;
    ASSERT_TRUE(waitFor([&] { return h.holder.textSearcher() && h.loaded(); }, 10000));
    h.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    h.edit()->setFocus();
    QTest::keyClicks(h.edit(), QStringLiteral("page"));
    // Requiring matches as well as a finished search makes the emptiness checked below a real
    // change.
    ASSERT_TRUE(waitFor([&] { return !h.searcher().isSearching() && h.searcher().hasMatches(); }));
    EXPECT_GT(h.loaded()->rows().rowCount(), 0);
    QTest::mouseClick(h.loaded()->field()->clearButton(), Qt::LeftButton);
    // Nothing is awaited from here on: the click on the clear button must have emptied the text,
    // the matches, the rows and the pattern by the time it returns.
    EXPECT_TRUE(h.edit()->text().isEmpty());
    EXPECT_FALSE(h.searcher().hasMatches());
    EXPECT_EQ(h.loaded()->rows().rowCount(), 0);
    EXPECT_TRUE(h.edit()->hasFocus());
    EXPECT_FALSE(h.searcher().pattern());
}

TEST(PdfSearchTab, ReopeningShowsTheLastQueryAndANewSearcherStartsFresh)
{
    SearchHarness h;
    ASSERT_TRUE(waitFor([&] { return h.holder.textSearcher() && h.loaded(); }, 10000));
    QTest::keyClicks(h.edit(), QStringLiteral("heading"));
    ASSERT_TRUE(waitFor([&] { return !h.searcher().isSearching() && h.searcher().hasMatches(); }));
    // Kept to tell a reused result from a repeated search, which would end with the same matches
    // but another run number.
    const int runs = h.holder.textSearcher().get()->textSearch()->runNumber();

    // The popover closed and opened again: a new tab on the same searcher.
    PdfSearchTab again(h.holder.textSearcherListenable(), &h.focusRequest);
    again.resize(300, 500);
    again.show();
    // No wait is needed, as the searcher is already in the listenable when this tab is built.
    ASSERT_TRUE(again.loadedTab());
    EXPECT_EQ(again.loadedTab()->field()->text(), QStringLiteral("heading"));
    EXPECT_TRUE(waitFor([&] { return again.loadedTab()->rows().measuredCount() > 0; }));
    EXPECT_EQ(h.holder.textSearcher().get()->textSearch()->runNumber(), runs)
        << "not searched again";

    // The document opened again: its new searcher gets a fresh tab.
    auto fresh = std::make_shared<DocumentTextSearcher>(h.holder.controller(), &h.holder);
    // The tab must follow the change at once. Its loaded content is replaced along with the
    // searcher, so loadedTab() is asked for again each time and no earlier pointer is kept.
    h.holder.replaceTextSearcher(fresh);
    ASSERT_TRUE(again.loadedTab());
    EXPECT_EQ(again.loadedTab()->searcher(), fresh);
    EXPECT_TRUE(again.loadedTab()->field()->text().isEmpty());
}

TEST(PdfSearchTab, FocusRequestFocusesTheField)
{
    SearchHarness h;
    ASSERT_TRUE(waitFor([&] { return h.holder.textSearcher() && h.loaded(); }, 10000));
    h.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    // Puts the focus elsewhere first, so that the field can only have gained it through the
    // request.
    h.page->setFocus();
    ASSERT_FALSE(h.edit()->hasFocus());
    h.focusRequest.request();
    EXPECT_TRUE(waitFor([&] { return h.edit()->hasFocus(); }));
    // Serving a request also uses it up.
    EXPECT_FALSE(h.focusRequest.pending());
}

} // namespace
} // namespace veloran::test
