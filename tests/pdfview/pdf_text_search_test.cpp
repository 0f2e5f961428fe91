/*
 * Drives text searches over generated PDFs through a real controller, the shared worker and, in
 * the last test, a visible widget. A search hands pages to the worker and takes the results back
 * through the event loop, so the tests wait by spinning that loop and not by sleeping. They check
 * the order of matches, run numbers, boxes measured on demand, and what happens when a run is
 * replaced, stopped, paused or overtaken by a jump.
 */
#include "pdf_test_support.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_viewer_widget.h"
#include "pdfview/pdf_worker.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace veloran {
namespace {

using namespace veloran::test;
namespace fx = veloran::pdf_fixtures;

QRegularExpression pattern(const QString& source)
{
    return QRegularExpression(source,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// Keeps processing events while it waits, which lets page results reach the search. Returns false
// after 20 seconds, so callers assert on it.
bool waitDone(const PdfTextSearch& search)
{
    return QTest::qWaitFor([&] { return !search.isSearching(); }, 20000);
}

// A match's offsets count from the start of the page text, but its context starts at contextStart.
// For a match at 20 to 26 with contextStart 10, the text is the 6 units at 10 within the context.
QString matchedText(const PdfTextMatch& m)
{
    return m.context.mid(m.start - m.contextStart, m.end - m.start);
}

class PdfTextSearchTest : public ::testing::Test
{
protected:
    void open(const QString& path)
    {
        controller.setDocument(openPdf(path));
        controller.setViewSize({600, 400});
        // A failed assertion here only leaves this helper; a test body that called it runs on.
        ASSERT_TRUE(controller.isReady());
    }
    // Belongs to the fixture so that it outlives the searches and views, which are locals of the
    // test bodies and hold a pointer to it.
    PdfViewerController controller;
};

// Expected box of encoded text on page 1: from `prefix` to `prefix + word` on line `line`.
QRectF expectedBox(int line, const std::string& prefix, const std::string& word)
{
    const double left = fx::kTextLeft + fx::textWidth(prefix);
    // Runs from 9 above the baseline to 2 below it, with y growing downwards.
    return QRectF(left, fx::lineBaseline(line) - 9, fx::textWidth(word), 11);
}

// Left and right must agree within 1.5 both ways. Top and bottom are bounded on the outside only:
// a box that hugs low letters passes, one that reaches into a neighbouring line does not.
void expectNear(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.left(), expected.left(), 1.5);
    EXPECT_NEAR(actual.right(), expected.right(), 1.5);
    EXPECT_GE(actual.top(), expected.top() - 2);
    EXPECT_LE(actual.bottom(), expected.bottom() + 3);
}

TEST_F(PdfTextSearchTest, FindsLigatureAndNonAsciiMatchesWithTheirBoxes)
{
    open(fixturePdfPath());
    PdfTextSearch search(&controller);
    struct Case
    {
        const char* name;
        QString pattern;
        int expectedCount; // on page 1
        int line;
        // Prefix and word are in the fixture font's own byte encoding, not Unicode, because their
        // widths are summed from it. A literal is split after \x80 because a hex escape takes
        // every hex digit that follows, and "ce" would be read as part of it.
        std::string prefix;
        std::string word;
        // One box for each line the match touches, so 2 for the word broken by a hyphen.
        int boxes;
    };
    const Case cases[] = {
        // The engine spells the fi ligature out; a tolerant pattern also takes U+0012.
        {"ligature fi", QString::fromUtf8("of(?:f\\x{FFFE}?i|[\\x{12}\\x{1A}\\x{FB01}])ce"), 2, 1,
            "",
            "of\x80"
            "ce",
            1},
        {"ligature fl", "workflow", 1, 1,
            "of\x80"
            "ce hours and the ",
            "work\x81"
            "ow",
            1},
        {"non-ASCII, other case", QString::fromUtf8("MÜLLER"), 1, 2, "Caf\xE9 ",
            "M\xFC"
            "ller",
            1},
        {"sharp s", QString::fromUtf8("straße"), 1, 2,
            "Caf\xE9 M\xFC"
            "ller ",
            "stra\xDF"
            "e",
            1},
        {"unicode hyphen", QString::fromUtf8("e[-\\x{2010}\\x{2011}]mail"), 3, 3, "",
            "e\x82"
            "mail",
            1},
        {"outside the BMP", QString::fromUcs4(U"\U0001D400") + "lpha", 1, 6, "",
            "\x84"
            "lpha",
            1},
        {"hyphenated across lines", QString::fromUtf8("hyphen\\x{FFFE}?ation"), 1, 4, "a long ",
            "hyphen-", 2},
    };
    // One search object serves every case, so each start also has to discard the matches and boxes
    // of the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        search.startTextSearch(pattern(c.pattern));
        ASSERT_TRUE(waitDone(search));
        EXPECT_FALSE(search.hasMatchBounds(1)) << "boxes are measured on demand";
        // Created after the run has ended, so it counts only the signal that the measuring below
        // causes.
        QSignalSpy measured(&search, &PdfTextSearch::matchBoundsChanged);
        awaitTask(search.ensureMatchBounds(1));
        ASSERT_EQ(measured.size(), 1);
        EXPECT_EQ(measured[0][0].toInt(), 1);
        QList<PdfTextMatch> onFirstPage;
        for (const PdfTextMatch& m : search.matches()) {
            if (m.pageNumber == 1)
                onFirstPage.append(m);
        }
        ASSERT_EQ(onFirstPage.size(), c.expectedCount);
        const PdfTextMatch& m = onFirstPage.first();
        // Matching the cut-out text again shows that the offsets and the context belong together.
        EXPECT_TRUE(pattern(c.pattern).match(matchedText(m)).hasMatch())
            << matchedText(m).toStdString();
        ASSERT_EQ(m.bounds.size(), c.boxes);
        expectNear(m.bounds.first(), expectedBox(c.line, c.prefix, c.word));
    }
    // The second line of a hyphenated match starts the next line.
    const PdfTextMatch hyphen = search.matches().first();
    // Relies on the hyphenated case being the last in the table, since the search still holds its
    // result. The loop has already asserted that there are two boxes.
    expectNear(hyphen.bounds[1], expectedBox(5, "", "ation"));
}

TEST_F(PdfTextSearchTest, KeepsDocumentOrderAndContext)
{
    open(fixturePdfPath());
    PdfTextSearch search(&controller, 10);
    QSignalSpy inserted(&search, &PdfTextSearch::matchesInserted);
    // Starting on page 4 of 5, the run reads 4, 5, 1, 2, 3. Matches from page 1 therefore have to
    // be inserted in front of those already found.
    search.startTextSearch(pattern("office"), false, 4);
    EXPECT_EQ(search.runNumber(), 1);
    ASSERT_TRUE(waitDone(search));
    QList<int> pages;
    for (const PdfTextMatch& m : search.matches())
        pages.append(m.pageNumber);
    EXPECT_EQ(pages, QList<int>({1, 2, 3, 4, 5})) << "wrapped run still in document order";
    EXPECT_EQ(inserted.first()[0].toInt(), 0) << "page 4 came first";
    EXPECT_EQ(search.searchedPageCount(), 5);
    EXPECT_EQ(search.pageCount(), 5);
    const PdfTextMatch& last = search.matches().last();
    // The context is 10 units on each side of "office", and the line break counts as two of those
    // before it.
    EXPECT_EQ(last.context.toStdString(), "ding\r\nthe office on page 5");
    EXPECT_EQ(last.contextStart, 10);
    EXPECT_EQ(matchedText(last), "office");

    // Same pattern again: the search is kept, only its start page moves.
    search.startTextSearch(pattern("office"), false, 2);
    EXPECT_EQ(search.runNumber(), 1);
    EXPECT_FALSE(search.isSearching());
    EXPECT_EQ(search.matches().size(), 5);
    // An empty pattern clears it.
    search.startTextSearch(QRegularExpression());
    EXPECT_TRUE(search.matches().isEmpty());
    EXPECT_EQ(search.pattern(), std::nullopt);
}

// Sixty pages make a run long enough to be caught while still going. If opening fails in SetUp,
// the test body is not run.
class PdfTextSearchLongTest : public PdfTextSearchTest
{
protected:
    void SetUp() override { open(writeFile(dir, "long.pdf", fx::buildLargePdf(kPages))); }
    static constexpr int kPages = 60;
    QTemporaryDir dir;
};

TEST_F(PdfTextSearchLongTest, ASupersededRunDeliversNothingMore)
{
    PdfTextSearch search(&controller);
    search.startTextSearch(pattern("\\bthe\\b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.searchedPageCount() >= 2; }));
    // The rest of the test means something only if the first run is still unfinished here.
    ASSERT_TRUE(search.isSearching());
    const int firstRun = search.runNumber();
    QList<QString> delivered;
    // Connected after the first run has begun, so it records what arrives from here on. The text
    // is copied at once because a later insertion can shift the indexes.
    QObject::connect(&search, &PdfTextSearch::matchesInserted, &search, [&](int first, int count) {
        for (int i = first; i < first + count; ++i)
            delivered.append(matchedText(search.matches()[i]).toLower());
    });
    search.startTextSearch(pattern("\\breader\\b"));
    EXPECT_EQ(search.runNumber(), firstRun + 1);
    EXPECT_TRUE(search.matches().isEmpty());
    ASSERT_TRUE(waitDone(search));
    ASSERT_FALSE(delivered.isEmpty());
    EXPECT_EQ(delivered.count("reader"), delivered.size()) << "nothing of the old run";
    for (const PdfTextMatch& m : search.matches())
        EXPECT_EQ(matchedText(m), "reader");

    // A stop keeps the matches and ends the run.
    search.startTextSearch(pattern("\\bthe\\b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.searchedPageCount() >= 1; }));
    search.stopTextSearch();
    // Counted before the worker is drained, so a late page of the stopped run would show up as a
    // difference. Unlike an empty pattern, a stop forgets the pattern but keeps the matches.
    const qsizetype kept = search.matches().size();
    drainPdfWorker(); // the page job still with the worker ends and is dropped
    EXPECT_FALSE(search.isSearching());
    EXPECT_EQ(search.matches().size(), kept);
    EXPECT_EQ(search.pattern(), std::nullopt);
}

TEST_F(PdfTextSearchLongTest, PausesAndResumes)
{
    PdfTextSearch search(&controller);
    search.startTextSearch(pattern("\\bthe\\b"), false, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.searchedPageCount() >= 1; }));
    EXPECT_EQ(search.matches().first().pageNumber, 30);
    search.setActive(false);
    const int pausedRun = search.runNumber();
    EXPECT_FALSE(search.isSearching());
    drainPdfWorker(); // the page job still with the worker ends
    // Counted after the drain, so it makes no difference whether the page under way at the pause
    // still got in. The second drain then shows that nothing follows it.
    const qsizetype found = search.matches().size();
    const int searched = search.searchedPageCount();
    EXPECT_EQ(PdfWorker::instance().pendingCount(), 0) << "paused: no job given";
    drainPdfWorker();
    EXPECT_EQ(search.matches().size(), found) << "paused: nothing more";
    EXPECT_EQ(search.searchedPageCount(), searched);
    search.setActive(true);
    EXPECT_EQ(search.runNumber(), pausedRun + 1) << "resuming starts a new run";
    ASSERT_TRUE(waitDone(search));
    EXPECT_EQ(search.searchedPageCount(), kPages);
    // The total for the whole document shows that the pause neither lost a page nor searched one
    // twice.
    EXPECT_EQ(search.matches().size(), fx::largePdfTheCount(kPages));
}

TEST_F(PdfTextSearchLongTest, AJumpDuringARunReachesItsMatchWhileEarlierPagesArrive)
{
    // Started on page 30, the run wraps to page 1 after the last page. The jump to the last
    // match is asked for once the worker has found the next pages, so they arrive while the
    // jump waits for its match's boxes and put their matches in front of it.
    PdfTextSearch search(&controller);
    std::optional<QCoro::Task<int>> jump;
    std::optional<QCoro::Task<int>> gate;
    std::atomic<bool> gateRunning = false;
    std::atomic<bool> gateOpen = false;
    QObject::connect(&search, &PdfTextSearch::changed, &search, [&] {
        const std::optional<int> working = search.searchingPageNumber();
        // Lets pages 30 to 60 go by and acts once, on the first page after the wrap. By then the
        // last match in the list is on page 60.
        if (jump || !working || *working >= 30)
            return;
        // Behind the pages just given to the worker: once it runs, they are found.
        gate.emplace(PdfWorker::instance().run<int>(PdfWorkPriority::text, [&] {
            gateRunning = true;
            while (!gateOpen)
                std::this_thread::yield();
            return 0;
        }));
        // Spins without processing events, so what the worker has found stays undelivered. The
        // index taken next still refers to the list without those pages.
        while (!gateRunning)
            std::this_thread::yield();
        jump.emplace(search.goToMatchOfIndex(int(search.matches().size()) - 1));
        gateOpen = true;
    });
    search.startTextSearch(pattern("\\bthe\\b"), false, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jump.has_value(); }));
    // Only checked for not being -1: the index reached depends on how many matches were put in
    // front meanwhile.
    ASSERT_GE(awaitTask(std::move(*jump)), 0);
    awaitTask(std::move(*gate));
    ASSERT_TRUE(search.currentIndex());
    EXPECT_EQ(search.matches()[*search.currentIndex()].pageNumber, kPages);
    EXPECT_EQ(controller.currentPageNumber(), kPages);
    ASSERT_TRUE(waitDone(search));
    EXPECT_EQ(search.matches()[*search.currentIndex()].pageNumber, kPages)
        << "the current match stays the one reached as earlier pages come in";
}

TEST_F(PdfTextSearchTest, JumpsToAMatchAndTheViewPaintsIt)
{
    open(fixturePdfPath());
    PdfViewerWidget view(&controller);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    awaitTask(controller.setZoom(controller.centerPosition(), 2.0));
    PdfTextSearch search(&controller);
    view.setTextSearch(&search);
    view.setMatchColors(QColor(0, 255, 0), QColor(255, 0, 255));
    search.startTextSearch(pattern("office"));
    ASSERT_TRUE(waitDone(search));
    EXPECT_EQ(awaitTask(search.goToMatchOfIndex(3)), 3);
    EXPECT_EQ(search.currentIndex(), 3);
    EXPECT_EQ(controller.currentPageNumber(), 4);
    const PdfTextMatch& m = search.matches()[3];
    // Takes a page index counted from 0, so page 4 is 3 here and page 5 is 4 further down.
    const QRectF box = controller.pageSpaceToDocument(3, m.bounds.first());
    EXPECT_TRUE(controller.visibleRect().contains(box));
    // An index past the end gives -1 and leaves the current match alone, as the colour check below
    // needs.
    EXPECT_EQ(awaitTask(search.goToMatchOfIndex(99)), -1);

    // The view paints the current match in its own colour, at the page's scale.
    const QImage shown = settledGrab(view);
    EXPECT_EQ(pixelAt(shown, controller.documentToWidget(box).center()), QColor(255, 0, 255));

    // Showing a page not measured yet asks for its boxes; they are painted once they arrive.
    EXPECT_FALSE(search.hasMatchBounds(5));
    EXPECT_TRUE(awaitTask(controller.goToPage(5)));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Painting is what asks for the missing boxes, so each round repaints and then lets events
        // deliver them.
        view.viewport()->repaint();
        return search.hasMatchBounds(5);
    }));
    const QRectF box5 = controller.pageSpaceToDocument(4, search.matches()[4].bounds.first());
    EXPECT_TRUE(awaitTask(controller.goToRect(box5, 5)));
    const QImage fifth = settledGrab(view);
    // Page 5 was reached by scrolling, not by a jump to its match, so the match has the ordinary
    // colour and not the current one.
    EXPECT_EQ(pixelAt(fifth, controller.documentToWidget(box5).center()), QColor(0, 255, 0));
}

} // namespace
} // namespace veloran
