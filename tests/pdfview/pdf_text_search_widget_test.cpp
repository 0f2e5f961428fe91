#include "pdf_viewer_widget_test_support.h"
#include "pdfview/pdf_page_text_source.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/wait.h"
#include "tools/pdf_fixtures/damaged_pdf_fixtures.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <deque>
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

bool waitDone(const PdfTextSearch& search)
{
    return waitFor([&] { return !search.isSearching(); }, 20000);
}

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
        ASSERT_TRUE(controller.isReady());
    }
    PdfViewerController controller;
};

// Expected box of encoded text on page 1: from `prefix` to `prefix + word` on line `line`.
QRectF expectedBox(int line, const std::string& prefix, const std::string& word)
{
    const double left = fx::textLeft + fx::textWidth(prefix);
    return QRectF(left, fx::lineBaseline(line) - 9, fx::textWidth(word), 11);
}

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
        std::string prefix;
        std::string word;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        search.startTextSearch(pattern(c.pattern));
        ASSERT_TRUE(waitDone(search));
        EXPECT_FALSE(search.hasMatchBounds(1)) << "boxes are measured on demand";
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
        EXPECT_TRUE(pattern(c.pattern).match(matchedText(m)).hasMatch())
            << matchedText(m).toStdString();
        ASSERT_EQ(m.bounds.size(), c.boxes);
        expectNear(m.bounds.first(), expectedBox(c.line, c.prefix, c.word));
    }
    // The second line of a hyphenated match starts the next line.
    const PdfTextMatch hyphen = search.matches().first();
    expectNear(hyphen.bounds[1], expectedBox(5, "", "ation"));
}

// Three pages whose user space is not the page as shown: a quarter turn, a half turn, and a
// crop box that does not start at 0,0. Each writes one word at a known user-space baseline.
struct TurnedPage
{
    const char* name;
    std::string boxes; // page dictionary entries
    double x, y; // baseline start, user space
    std::string word;
    // The word's box as shown (page space), from its user-space extent.
    QRectF (*shown)(double left, double right, double bottom, double top);
};

const std::vector<TurnedPage>& turnedPages()
{
    // Helvetica at 12 pt reaches about 8.6 pt above the baseline and 2.5 below.
    static const std::vector<TurnedPage> pages = {
        {"quarter turn", "/MediaBox [0 0 400 600] /Rotate 90", 72, 500, "turned",
            [](double l, double r, double b, double t) { return QRectF(b, l, t - b, r - l); }},
        {"half turn", "/MediaBox [0 0 400 600] /Rotate 180", 100, 300, "upside",
            [](double l, double r, double b, double t) {
                return QRectF(400 - r, b, r - l, t - b);
            }},
        {"crop box", "/MediaBox [0 0 612 792] /CropBox [100 150 500 650]", 150, 400, "cropped",
            [](double l, double r, double b, double t) {
                return QRectF(l - 100, 650 - t, r - l, t - b);
            }},
    };
    return pages;
}

std::string buildTurnedTextPdf()
{
    fx::PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = fx::addFont(pdf);
    std::string kids = "[";
    for (const TurnedPage& p : turnedPages()) {
        const int content = pdf.add(fx::PdfBuilder::stream("",
            "BT /F1 12 Tf " + fx::num(p.x) + " " + fx::num(p.y) + " Td (" + p.word
                + " here) Tj ET\n"));
        const int page = pdf.add("<< /Type /Page /Parent " + fx::PdfBuilder::ref(pagesObj) + " "
            + p.boxes + " /Resources << /Font << /F1 " + fx::PdfBuilder::ref(font)
            + " >> >> /Contents " + fx::PdfBuilder::ref(content) + " >>");
        kids += fx::PdfBuilder::ref(page) + " ";
    }
    pdf.set(pagesObj,
        "<< /Type /Pages /Kids " + kids + "] /Count " + std::to_string(turnedPages().size())
            + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + fx::PdfBuilder::ref(pagesObj) + " >>");
    return pdf.finish(catalog);
}

TEST_F(PdfTextSearchTest, BoxesOnTurnedAndCroppedPagesAreWhereThePageShowsTheWord)
{
    QTemporaryDir dir;
    open(writeFile(dir, "turned.pdf", buildTurnedTextPdf()));
    PdfTextSearch search(&controller);
    for (int i = 0; i < int(turnedPages().size()); ++i) {
        const TurnedPage& p = turnedPages()[size_t(i)];
        SCOPED_TRACE(p.name);
        search.startTextSearch(pattern(QString::fromStdString(p.word)));
        ASSERT_TRUE(waitDone(search));
        ASSERT_EQ(search.matches().size(), 1);
        EXPECT_EQ(search.matches().first().pageNumber, i + 1);
        awaitTask(search.ensureMatchBounds(i + 1));
        const QList<QRectF> bounds = search.matches().first().bounds;
        ASSERT_EQ(bounds.size(), 1);
        const QRectF expected = p.shown(p.x, p.x + fx::textWidth(p.word), p.y - 2.5, p.y + 8.6);
        // Glyph boxes hug the letters (no descender in these words): a few points of slack
        // across the line, while a box left unturned or uncropped is off by a hundred or more.
        EXPECT_NEAR(bounds[0].left(), expected.left(), 3);
        EXPECT_NEAR(bounds[0].right(), expected.right(), 3);
        EXPECT_NEAR(bounds[0].top(), expected.top(), 3);
        EXPECT_NEAR(bounds[0].bottom(), expected.bottom(), 3);
        // Inside the page as the viewer shows it.
        EXPECT_TRUE(QRectF(QPointF(0, 0), controller.document()->pageSize(i)).contains(bounds[0]));
    }
}

TEST_F(PdfTextSearchTest, KeepsDocumentOrderAndContext)
{
    open(fixturePdfPath());
    PdfTextSearch search(&controller, 10);
    QSignalSpy inserted(&search, &PdfTextSearch::matchesInserted);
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

class PdfTextSearchLongTest : public PdfTextSearchTest
{
protected:
    void SetUp() override { open(writeFile(dir, "long.pdf", fx::buildLargePdf(benchPageCount))); }
    static constexpr int benchPageCount = 60;
    QTemporaryDir dir;
};

TEST_F(PdfTextSearchLongTest, ASupersededRunDeliversNothingMore)
{
    PdfTextSearch search(&controller);
    search.startTextSearch(pattern("\\bthe\\b"));
    ASSERT_TRUE(waitFor([&] { return search.searchedPageCount() >= 2; }));
    ASSERT_TRUE(search.isSearching());
    const int firstRun = search.runNumber();
    QList<QString> delivered;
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
    ASSERT_TRUE(waitFor([&] { return search.searchedPageCount() >= 1; }));
    search.stopTextSearch();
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
    ASSERT_TRUE(waitFor([&] { return search.searchedPageCount() >= 1; }));
    EXPECT_EQ(search.matches().first().pageNumber, 30);
    search.setActive(false);
    const int pausedRun = search.runNumber();
    EXPECT_FALSE(search.isSearching());
    drainPdfWorker(); // the page job still with the worker ends
    const qsizetype found = search.matches().size();
    const int searched = search.searchedPageCount();
    EXPECT_EQ(PdfWorker::instance().pendingCount(), 0) << "paused: no job given";
    drainPdfWorker();
    EXPECT_EQ(search.matches().size(), found) << "paused: nothing more";
    EXPECT_EQ(search.searchedPageCount(), searched);
    search.setActive(true);
    EXPECT_EQ(search.runNumber(), pausedRun + 1) << "resuming starts a new run";
    ASSERT_TRUE(waitDone(search));
    EXPECT_EQ(search.searchedPageCount(), benchPageCount);
    EXPECT_EQ(search.matches().size(), fx::largePdfTheCount(benchPageCount));
}

TEST_F(PdfTextSearchLongTest, AJumpDuringARunReachesItsMatchWhileEarlierPagesArrive)
{
    // Started on page 50, the run wraps to page 1 after the last page. The jump to the last
    // match is asked for once the worker has found the next pages, so they arrive while the
    // jump waits for its match's boxes and put their matches in front of it.
    // The worker alone reads, one job after another, each job given when the run has taken
    // the last one's pages: helper processes would read at a pace of their own. A hold queued
    // behind each job keeps the next from running before the run has reported the last, and
    // no job reads more than 32 pages, fewer than the 49 after the wrap: so the run always
    // reports a page below 50 before it ends, however this thread and the worker are scheduled.
    constexpr int start = 50;
    PdfTextSearch search(&controller, 81, PdfTextHelperOptions::none());
    std::optional<QCoro::Task<int>> jump;
    std::vector<QCoro::Task<int>> holds;
    std::deque<std::atomic<bool>> holdOpen;
    const auto holdTheWorker = [&] {
        std::atomic<bool>& open = holdOpen.emplace_back(false);
        holds.push_back(PdfWorker::instance().run<int>(PdfWorkPriority::text, [&open] {
            while (!open)
                std::this_thread::yield();
            return 0;
        }));
    };
    const auto releaseAllButTheLastHold = [&] {
        for (std::size_t i = 0; i + 1 < holdOpen.size(); ++i)
            holdOpen[i] = true;
    };
    std::optional<QCoro::Task<int>> gate;
    std::atomic<bool> gateRunning = false;
    std::atomic<bool> gateOpen = false;
    // A failing case leaves no job spinning on the worker for the cases after it.
    const auto releaseEverything = qScopeGuard([&] {
        for (std::atomic<bool>& open : holdOpen)
            open = true;
        gateOpen = true;
    });
    bool asked = false;
    QObject::connect(&search, &PdfTextSearch::changed, &search, [&] {
        const std::optional<int> working = search.searchingPageNumber();
        if (asked || !working || *working == start)
            return;
        if (*working > start) {
            holdTheWorker();
            releaseAllButTheLastHold();
            return;
        }
        // Set before the jump starts: starting it reports a change, which comes back here.
        asked = true;
        // Behind the pages just given to the worker: once it runs, they are found.
        gate.emplace(PdfWorker::instance().run<int>(PdfWorkPriority::text, [&] {
            gateRunning = true;
            while (!gateOpen)
                std::this_thread::yield();
            return 0;
        }));
        for (std::atomic<bool>& open : holdOpen)
            open = true;
        while (!gateRunning)
            std::this_thread::yield();
        jump.emplace(search.goToMatchOfIndex(int(search.matches().size()) - 1));
        gateOpen = true;
    });
    search.startTextSearch(pattern("\\bthe\\b"), false, start);
    ASSERT_TRUE(waitFor([&] { return jump.has_value(); }, waitLimitMs));
    ASSERT_GE(awaitTask(std::move(*jump)), 0);
    awaitTask(std::move(*gate));
    for (QCoro::Task<int>& hold : holds)
        awaitTask(std::move(hold));
    ASSERT_TRUE(search.currentIndex());
    EXPECT_EQ(search.matches()[*search.currentIndex()].pageNumber, benchPageCount);
    EXPECT_EQ(controller.currentPageNumber(), benchPageCount);
    ASSERT_TRUE(waitDone(search));
    EXPECT_EQ(search.matches()[*search.currentIndex()].pageNumber, benchPageCount)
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
    const QRectF box = controller.pageSpaceToDocument(3, m.bounds.first());
    EXPECT_TRUE(controller.visibleRect().contains(box));
    EXPECT_EQ(awaitTask(search.goToMatchOfIndex(99)), -1);

    // The view paints the current match in its own colour, at the page's scale.
    const QImage shown = settledGrab(view);
    EXPECT_EQ(pixelAt(shown, controller.documentToWidget(box).center()), QColor(255, 0, 255));

    // Showing a page not measured yet asks for its boxes; they are painted once they arrive.
    EXPECT_FALSE(search.hasMatchBounds(5));
    EXPECT_TRUE(awaitTask(controller.goToPage(5)));
    ASSERT_TRUE(waitFor([&] {
        view.viewport()->repaint();
        return search.hasMatchBounds(5);
    }));
    const QRectF box5 = controller.pageSpaceToDocument(4, search.matches()[4].bounds.first());
    EXPECT_TRUE(awaitTask(controller.goToRect(box5, 5)));
    const QImage fifth = settledGrab(view);
    EXPECT_EQ(pixelAt(fifth, controller.documentToWidget(box5).center()), QColor(0, 255, 0));
}

// The pages a search wants are asked of it once per change of them, then handed out one after
// the other: asked again for each page handed out, a search of ten thousand pages walked a
// hundred million entries on the GUI thread.
TEST(PdfPageTextSourceTest, HandsOutTenThousandPagesAskingForThemOnce)
{
    QTemporaryDir dir;
    const PdfDocumentRef document
        = openPdf(writeFile(dir, "long.pdf", fx::buildManyPagesPdf(10000)));
    ASSERT_TRUE(document);
    constexpr int pages = 10000;
    int asked = 0;
    PdfPageTextSource* reader = nullptr;
    PdfPageTextSource source(PdfTextHelperOptions::standard(), [&] {
        ++asked;
        QList<int> wanted;
        for (int page = 0; page < pages; ++page) {
            if (!reader->text(page))
                wanted.append(page);
        }
        return wanted;
    });
    reader = &source;
    source.setDocument(document);
    QObject::connect(&source, &PdfPageTextSource::textsArrived, &source, [&] {
        QMetaObject::invokeMethod(
            &source, [&] { source.read(true); }, Qt::QueuedConnection);
    });
    source.read(false);
    ASSERT_TRUE(waitFor(
        [&] {
            for (int page = pages - 1; page >= 0; --page) {
                if (!source.text(page))
                    return false;
            }
            return true;
        },
        120000));
    EXPECT_TRUE(source.text(pages - 1)->contains(QLatin1String(fx::lastPageWord)));
    EXPECT_LT(asked, 10);
}

} // namespace
} // namespace veloran
