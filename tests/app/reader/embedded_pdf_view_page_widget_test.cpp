/*
 * Checks the embedded PDF page from its pure helpers up to a real window: page layouts, path rules
 * and size texts first, then loading, links, visibility, search, layout switches and outline
 * failures. PageHarness builds the window around the page and records what the page asks to open
 * or log, while its holder carries the controller, document, searcher and outline that the tests
 * inspect. Loading, drawing and navigation finish asynchronously, so tests first wait until the
 * controller is ready and then poll for later effects. The PDF worker and the navigation session
 * state are shared by the whole process, so tests compare the worker's counters with an earlier
 * reading and put changed state back.
 */
#include "app/common/error_reporter.h"
#include "app/documents/pdf_document_config.h"
#include "app/log/app_log_service.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/reader/widgets/embedded_pdf_viewer.h"
#include "app/reader/widgets/pdf_navigation_settings_scope.h"
#include "app/reader/widgets/pdf_page_indicator_overlay.h"
#include "app/reader/widgets/pdf_viewer_banners.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "app/widgets/snack_message_host.h"
#include "engine/async.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/await.h"
#include "support/debug_print_capture.h"
#include "support/fake_text_search.h"
#include "support/memory_preferences_store.h"
#include "support/wait.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>

namespace veloran::test {
namespace {

using namespace pdf_fixtures;

QString fixturePath()
{
    return QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf");
}

// --- pure parts -----------------------------------------------------------------------------

struct GeometryCase
{
    const char* name;
    PdfPageDistribution distribution;
    QList<QSizeF> sizes;
    // Expected position and size of each page in document units, in the same order as sizes.
    QList<QRectF> rects;
    QSizeF documentSize;
};

TEST(HandbookPdfViewerParams, EachDistributionLaysThePagesOutAsTheApplicationDoes)
{
    // Outer margins and gaps are 8 units. In the first case the band is 100 wide, so the 60-wide
    // page starts at 8 + (100 - 60) / 2 = 28 and, below the first page, at 8 + 200 + 8 = 216. In
    // the double layout the first page stands alone on the right, and left pages end at the spine:
    // with 100-wide columns an 80-wide page starts at 108 - 80 = 28. Within a row the shorter page
    // is centred: 60 high in a row of 120 that starts at 116 gives 146.
    const GeometryCase cases[] = {
        {"standard: one column centred in the widest band", PdfPageDistribution::verticalSingle,
            {{100, 200}, {60, 50}}, {{8, 8, 100, 200}, {28, 216, 60, 50}}, {116, 274}},
        {"double: one page stands in the right column", PdfPageDistribution::verticalDouble,
            {{100, 200}}, {{116, 8, 100, 200}}, {224, 216}},
        {"double: an even count ends on a left page closing its row",
            PdfPageDistribution::verticalDouble, {{100, 100}, {80, 120}, {100, 60}, {90, 100}},
            {{116, 8, 100, 100}, {28, 116, 80, 120}, {116, 146, 100, 60}, {18, 244, 90, 100}},
            {224, 352}},
        {"double: a spread is centred in its taller row", PdfPageDistribution::verticalDouble,
            {{50, 50}, {50, 40}, {50, 80}}, {{66, 8, 50, 50}, {8, 86, 50, 40}, {66, 66, 50, 80}},
            {124, 154}},
        {"horizontal: mixed heights centred in the tallest band",
            PdfPageDistribution::horizontalSingle, {{100, 200}, {150, 100}, {80, 300}},
            {{8, 58, 100, 200}, {116, 108, 150, 100}, {274, 8, 80, 300}}, {362, 316}},
    };
    SharedPdfViewerControllerHolder holder;
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandbookPdfViewerParamsInput input;
        input.holder = &holder;
        input.distribution = c.distribution;
        const PdfPageLayout layout = handbookPdfViewerParams(input).layoutFor(c.sizes);
        EXPECT_EQ(layout.pageRects, c.rects);
        EXPECT_EQ(layout.documentSize, c.documentSize);
    }
}

// The horizontal layout differs from the two vertical ones in its anchor and wheel axes; the wheel
// speed is the same for all three. Input marked as not visible must switch rendering off whatever
// the layout.
TEST(HandbookPdfViewerParams, SidewaysPagesStartAtTheLeftAndTheWheelSwapsItsAxes)
{
    SharedPdfViewerControllerHolder holder;
    for (const auto distribution : {PdfPageDistribution::verticalSingle,
             PdfPageDistribution::verticalDouble, PdfPageDistribution::horizontalSingle}) {
        HandbookPdfViewerParamsInput input;
        input.holder = &holder;
        input.distribution = distribution;
        input.visible = false;
        const PdfViewerParams params = handbookPdfViewerParams(input);
        const bool horizontal = distribution == PdfPageDistribution::horizontalSingle;
        EXPECT_EQ(params.pageAnchor, horizontal ? PdfPageAnchor::left : PdfPageAnchor::top);
        EXPECT_EQ(params.swapWheelAxes, horizontal);
        EXPECT_DOUBLE_EQ(params.scrollByMouseWheel, 0.2);
        EXPECT_FALSE(params.renderingEnabled) << "a hidden panel renders nothing";
    }
    EXPECT_EQ(pdfViewerImageCacheBytes, 140 * 1024 * 1024);
    EXPECT_EQ(sharedPdfImageCacheBudget()->limitBytes(), 240 * 1024 * 1024);
    // Compares the pointers from two calls, which shows that the same budget object is handed out
    // each time.
    EXPECT_EQ(sharedPdfImageCacheBudget(), sharedPdfImageCacheBudget()) << "one budget for both";
}

// Both rule sets apply whatever system runs the test. A drive letter counts when it stands alone
// or is followed by a slash or backslash; "C:docs" is relative to that drive's current folder, so
// it does not. The tilde is shell notation and is not expanded here.
TEST(EmbeddedPdfViewPage, AbsolutePathsByPosixOrWindowsRules)
{
    const struct
    {
        const char* path;
        bool absolute;
    } cases[] = {
        {"/home/a/brindlebook.pdf", true},
        {"C:\\Users\\a\\brindlebook.pdf", true},
        {"c:/docs/a.pdf", true},
        {"C:", true},
        {"\\\\server\\share\\a.pdf", true},
        {"\\docs\\a.pdf", true},
        {"C:docs\\a.pdf", false},
        {"docs/a.pdf", false},
        {"./a.pdf", false},
        {"", false},
        {"~/a.pdf", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAbsolutePdfFilePath(QString::fromUtf8(c.path)), c.absolute) << c.path;
}

// A total of 0 is treated like a missing total: only the loaded amount is shown. Values are
// divided by 1,048,576 and rounded to one decimal, so 1,000,000 bytes, about 0.95, read as 1.0,
// and 31,457,280 bytes are exactly 30.0.
TEST(EmbeddedPdfViewPage, LoadingBannerCountsMegabytesOfTwoToTheTwentieth)
{
    EXPECT_EQ(pdfLoadingSizeLine(0, std::nullopt), "0.0 MB loaded");
    EXPECT_EQ(pdfLoadingSizeLine(1'048'576, 0), "1.0 MB loaded");
    EXPECT_EQ(pdfLoadingSizeLine(524'288, 2'097'152), "0.5 / 2.0 MB");
    EXPECT_EQ(pdfLoadingSizeLine(1'000'000, 31'457'280), "1.0 / 30.0 MB");
}

// --- the page over real documents -----------------------------------------------------------

// A page of links in page space: each a 40 × 14 box on one line; page 3 is the internal target.
struct LinkCase
{
    const char* name;
    // Raw dictionary entries pasted into the link annotation.
    std::string action;
};

const std::vector<LinkCase>& linkCases()
{
    // The order matters: a case's position is the number passed to linkBox() and clickLink(), and
    // it also selects the case in the link matrix.
    static const std::vector<LinkCase> cases = {
        {"internal", ""}, // filled in with the page's object number
        {"https", "/A << /S /URI /URI (https://example.org/docs?q=1) >>"},
        {"mailto", "/A << /S /URI /URI (mailto:help@example.org?subject=Hi) >>"},
        {"file", "/A << /S /URI /URI (file:///etc/hosts) >>"},
        {"custom scheme", "/A << /S /URI /URI (veloran-internal:open) >>"},
    };
    return cases;
}

// Boxes start 60 apart and are 40 wide, which leaves gaps of 20: box 0 spans 72 to 112 and box 4
// spans 312 to 352. The y value counts down from the top of the page.
Box linkBox(int i)
{
    return {72.0 + i * 60.0, 100, 40, 14};
}

// Builds a three-page document whose first page carries one annotation for each link case. Object
// numbers are reserved before contents are written because the catalog, page tree, pages and
// internal link refer to one another; set() then fills the reserved numbers.
std::string buildLinkPdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    std::vector<int> pageObjs = {pdf.reserve(), pdf.reserve(), pdf.reserve()};
    std::string annots = "[";
    for (size_t i = 0; i < linkCases().size(); ++i) {
        // Case 0 gets its destination here, since the object number of page 3 is known only now.
        // The null in its /XYZ destination tells a viewer to keep the zoom it has, which the link
        // matrix checks.
        const Box b = linkBox(int(i));
        const std::string action = i == 0 ? "/Dest " + destArray(pageObjs[2], "/XYZ 100 500 null")
                                          : linkCases()[i].action;
        // PDF rectangles count up from the bottom edge, so the box is flipped: on a page 792 high,
        // 100 to 114 from the top becomes 678 to 692.
        const int a = pdf.add("<< /Type /Annot /Subtype /Link /Rect [" + num(b.x) + " "
            + num(letterH - b.y - b.h) + " " + num(b.x + b.w) + " " + num(letterH - b.y)
            + "] /Border [0 0 0] " + action + " >>");
        annots += PdfBuilder::ref(a) + " ";
    }
    annots += "]";
    std::string kids = "[";
    for (size_t p = 0; p < pageObjs.size(); ++p) {
        PageContent c(letterH);
        c.text(textLeft, 80, "Page " + std::to_string(p + 1) + " of the link test");
        const int content = pdf.add(PdfBuilder::stream("", c.ops()));
        std::string page = "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj)
            + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + PdfBuilder::ref(font)
            + " >> >> /Contents " + PdfBuilder::ref(content);
        // Only the first page gets the annotations, which is why clickLink() converts positions on
        // page index 0.
        if (p == 0)
            page += " /Annots " + annots;
        pdf.set(pageObjs[p], page + " >>");
        kids += PdfBuilder::ref(pageObjs[p]) + " ";
    }
    kids += "]";
    pdf.set(pagesObj, "<< /Type /Pages /Kids " + kids + " /Count 3 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " >>");
    return pdf.finish(catalog);
}

// The byte count is passed explicitly so that zero bytes inside a PDF do not cut it short. The
// file is closed when it leaves scope, before a caller opens the path, and it lasts only as long
// as dir.
QString writeFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// Collects what reaches the error reporter while it lives.
class ReportCapture
{
public:
    // The installed reporter holds a pointer to this object, so the capture must stay in place for
    // its whole life. It keeps the first argument of each report and drops the second.
    ReportCapture()
        : m_previous(
            setErrorReporter([this](const QString& e, const QString&) { lines.append(e); }))
    { }
    // Puts back the reporter that was active before, so nested captures have to end in reverse
    // order.
    ~ReportCapture() { setErrorReporter(m_previous); }
    QStringList lines;

private:
    ErrorReporter m_previous;
};

// The page as its hub panel holds it: under a visibility scope, in a window with a snack host.
class PageHarness
{
public:
    explicit PageHarness(const QString& path, bool visible = true,
        PdfNavigationSettingsController* settings = nullptr)
    {
        // Attached before the page is built, so the settings are in place whenever the page looks
        // for them.
        if (settings)
            PdfNavigationSettingsScope::attach(&window, settings);
        window.resize(900, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new QWidget(&window);
        layout->addWidget(panel);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        scope = new PdfViewerVisibilityScope(panel, visible);
        snack = new SnackMessageHost(&window);
        EmbeddedPdfViewPageOptions options;
        options.openUrl = [this](QUrl url) -> QCoro::Task<bool> {
            // Recorded before the outcome is decided, so a test can see that the opener was asked
            // even when it refuses or throws.
            opened.append(url);
            if (openThrows)
                throw std::runtime_error("the desktop refused");
            co_return openAnswer;
        };
        // Returns a finished task, so logging adds no wait of its own to the page's work.
        options.log = [this](QString message, QString) {
            logEntries.append(message);
            return readyTask();
        };
        page
            = new EmbeddedPdfViewPage(path, PdfDocumentConfig::handbook(), &holder, options, panel);
        panelLayout->addWidget(page);
        window.show();
        // Painting and mouse clicks need a window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    PdfViewerController& controller() { return *holder.controller(); }
    // The page must have a viewer: for a rejected path viewer() is null and there is nothing to
    // search in.
    PdfViewerWidget* viewerWidget() { return page->viewer()->findChild<PdfViewerWidget*>(); }

    bool waitUntilReady()
    {
        return waitFor([&] { return controller().isReady(); }, 10000);
    }

    // Clicks the link box of page 1 (page space) as the user does.
    void clickLink(int i)
    {
        // Converts from page space through document space to widget space at the moment of the
        // click, so the current zoom and scroll position are taken into account. Page indexes
        // count from 0 here, while page numbers start at 1. Page 1 has to be in view for the click
        // to hit the link.
        PdfViewerController& c = controller();
        const QRectF box(linkBox(i).x, linkBox(i).y, linkBox(i).w, linkBox(i).h);
        const QPointF at = c.documentToWidget(c.pageSpaceToDocument(0, box)).center();
        QTest::mouseClick(viewerWidget()->viewport(), Qt::LeftButton, {}, at.toPoint());
    }

    // Declared before the window and so destroyed after it; the page and its viewer, children of
    // the window, still have their holder while they are torn down.
    SharedPdfViewerControllerHolder holder;
    QWidget window;
    // This and the widget pointers below are owned by their Qt parents and go with the window.
    QWidget* panel = nullptr;
    PdfViewerVisibilityScope* scope = nullptr;
    SnackMessageHost* snack = nullptr;
    EmbeddedPdfViewPage* page = nullptr;
    QList<QUrl> opened;
    bool openAnswer = true;
    bool openThrows = false;
    QStringList logEntries;
};

TEST(EmbeddedPdfViewPage, OpensTheCachedFileAndPublishesDocumentSearcherAndOutline)
{
    // Must exist before the harness, because the opening message is printed while the page is
    // being built.
    DebugPrintCapture prints;
    PageHarness h(fixturePath());
    EXPECT_TRUE(prints.lines.contains(QStringLiteral("[PdfDownload] Opening brindlebook.pdf from ")
        + QFileInfo(fixturePath()).absolutePath()))
        << prints.lines.join('\n').toStdString();
    ASSERT_TRUE(h.waitUntilReady());
    EXPECT_TRUE(waitFor([&] { return h.holder.outline().value().has_value(); }));
    EXPECT_EQ(h.holder.documentRef().value(), h.controller().document());
    ASSERT_TRUE(h.holder.textSearcher());
    EXPECT_TRUE(h.holder.textSearcher()->isActive());
    EXPECT_EQ(h.holder.outline().value()->first().title, "Chapter 1");
    auto* viewer = qobject_cast<EmbeddedPdfViewer*>(h.page->viewer());
    ASSERT_NE(viewer, nullptr);
    // The viewer widget is the layer shown once loading has succeeded, in place of a banner.
    EXPECT_EQ(viewer->currentLayer(), h.viewerWidget());
    // The badge reads the current page and the count.
    EXPECT_TRUE(waitFor([&] {
        return h.page->pageIndicator()->indicator()->text() == std::optional<QString>("1 / 5");
    }));
    // 12 from the right and bottom edges of the page area, never over a scroll bar.
    const QWidget* port = h.viewerWidget()->viewport();
    // The overlay covers the viewport rather than the whole viewer, which keeps it clear of the
    // scroll bars. The viewport's corner is mapped into the page's coordinates because the
    // overlay's geometry is given in them.
    EXPECT_EQ(
        h.page->pageIndicator()->geometry(), QRect(port->mapTo(h.page, QPoint()), port->size()));
    // Given in the overlay's own coordinates, which have the size of the viewport, so the 12-unit
    // margins can be measured from the port's width and height.
    const QRectF badge = h.page->pageIndicator()->indicator()->badgeRect();
    EXPECT_DOUBLE_EQ(badge.right(), port->width() - 12);
    EXPECT_DOUBLE_EQ(badge.bottom(), port->height() - 12);
}

// What the first screen does not need waits until the document's first page is drawn: the
// outline (the whole file read and parsed) and the search's helpers (a process each, whose
// engine loads the whole document). A search typed at once reads on the worker meanwhile.
TEST(EmbeddedPdfViewPage, TheOutlineAndTheSearchsHelpersWaitForTheFirstPage)
{
    QTemporaryDir dir;
    // Three hundred pages give the search enough work to be still under way when the helpers may
    // start.
    const QString path = writeFile(dir, "long.pdf", buildLargePdf(300, /*outline=*/true));
    // Whatever earlier work is left goes first; then the worker opens the document and is held
    // before its next job: no page can be drawn.
    awaitTask(PdfWorker::instance().run<int>(PdfWorkPriority::background, [] { return 0; }));
    std::promise<void> gate;
    // A shared future can be copied into the observer and waited on again for each later job.
    const std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> jobs = 0;
    PdfWorker::instance().setStartObserver([&jobs, opened](PdfWorkPriority) {
        // The first job, which opens the document, passes; from the second on, each job waits at
        // the gate. The observer runs for the worker's jobs while the test goes on, hence the
        // atomic counter.
        if (++jobs > 1)
            opened.wait();
    });
    bool released = false;
    const auto release = [&] {
        // Runs its body once. Both the test and the guard below call it, and setting a promise a
        // second time would throw.
        if (!std::exchange(released, true)) {
            // Removed before the gate opens, because the observer refers to a counter that lives
            // only in this test.
            PdfWorker::instance().setStartObserver({});
            gate.set_value();
        }
    };
    const quint64 drawnBefore = PdfWorker::instance().engineRenderCount();
    PageHarness h(path);
    // Released before the page goes, whatever the test's end.
    struct Release
    {
        std::function<void()> run;
        // The guard is declared after the page harness, so it runs first, also when an ASSERT
        // leaves the test early. Otherwise the page would be torn down while the worker is still
        // held at the gate.
        ~Release() { run(); }
    } releaseAtEnd {release};
    SharedPdfViewerControllerHolder* holder = &h.holder;
    ASSERT_TRUE(waitFor([&] { return holder->textSearcher() != nullptr; }));
    auto* searcher = holder->textSearcher().get();
    ASSERT_NE(searcher, nullptr);
    // The process ids of the helpers are offered by the concrete search class, so the interface
    // pointer has to be cast down.
    auto* search = dynamic_cast<PdfTextSearch*>(searcher->textSearch());
    ASSERT_NE(search, nullptr);
    searcher->startTextSearch(QStringLiteral("the"));
    // Confirms that the gate holds: nothing has been drawn since the harness was built.
    ASSERT_EQ(PdfWorker::instance().engineRenderCount(), drawnBefore);
    // A wait that is meant to fail: when all is well it takes the full 1000 ms, and an early
    // outline or helper ends it at once.
    EXPECT_FALSE(waitFor(
        [&] {
            return holder->outline().value().has_value() || !search->helperProcessIds().isEmpty();
        },
        1000))
        << "the outline or the helpers came before the first page";

    release();
    ASSERT_TRUE(waitFor([&] { return holder->outline().value().has_value(); }));
    EXPECT_EQ(holder->outline().value()->first().title, "Chapter 1");
    EXPECT_TRUE(waitFor([&] { return !search->helperProcessIds().isEmpty(); }))
        << "the helpers did not start once the page was drawn";
    EXPECT_TRUE(waitFor([&] { return !searcher->isSearching(); }, longWaitLimitMs));
    // The query was typed before any page was drawn, yet its result is complete: the work begun on
    // the worker and the helpers that joined later neither lose nor repeat a match.
    EXPECT_EQ(searcher->matches().size(), largePdfTheCount(300));
}

// Two pages with different files share one settings object, so a single change has to reach both.
// The results are read right after the awaited setter, with no polling, which is what checks that
// the badge reacts at once.
TEST(EmbeddedPdfViewPage, TheOverlaySettingRemovesTheBadgeAtOnce)
{
    MemoryPreferencesStore preferences;
    PdfNavigationSettingsController settings(&preferences, PdfNavigationTabId::tableOfContent,
        PdfPageDistribution::verticalSingle, true);
    QTemporaryDir dir;
    QFile::copy(fixturePath(), dir.filePath(QStringLiteral("user_manual.pdf")));
    PageHarness handbook(fixturePath(), true, &settings);
    PageHarness manual(dir.filePath(QStringLiteral("user_manual.pdf")), true, &settings);
    for (PageHarness* h : {&handbook, &manual}) {
        ASSERT_TRUE(h->waitUntilReady());
        EXPECT_TRUE(h->page->pageIndicator()->indicator()->isVisible());
    }
    awaitTask(settings.setPageNumberOverlayVisible(false));
    for (PageHarness* h : {&handbook, &manual})
        EXPECT_FALSE(h->page->pageIndicator()->indicator()->isVisible());
    awaitTask(settings.setPageNumberOverlayVisible(true));
    for (PageHarness* h : {&handbook, &manual})
        EXPECT_TRUE(h->page->pageIndicator()->indicator()->isVisible());
}

// The path is refused before a viewer is created, so the page shows its own error banner, sends
// exactly one report, prints no opening message and leaves the controller without a document.
TEST(EmbeddedPdfViewPage, ARelativePathNeverReachesTheViewer)
{
    ReportCapture reports;
    DebugPrintCapture prints;
    PageHarness h(QStringLiteral("pdf/brindlebook.pdf"));
    EXPECT_EQ(h.page->viewer(), nullptr);
    ASSERT_NE(h.page->errorBanner(), nullptr);
    EXPECT_TRUE(h.page->errorBanner()->isVisible());
    ASSERT_EQ(reports.lines.size(), 1);
    EXPECT_TRUE(
        reports.lines[0].contains("EmbeddedPdfViewPage requires an absolute filesystem path."));
    EXPECT_TRUE(reports.lines[0].endsWith("(while preparing PDF file pdf/brindlebook.pdf)"));
    EXPECT_TRUE(prints.lines.filter("Opening").isEmpty());
    EXPECT_EQ(h.controller().document(), nullptr);
}

TEST(EmbeddedPdfViewPage, ACorruptFileShowsTheErrorBannerWithItsReports)
{
    QTemporaryDir dir;
    // The text starts like a PDF but has no objects behind it, so the path is accepted and the
    // failure comes from loading, in the viewer rather than in the page.
    const QString path = writeFile(dir, QStringLiteral("brindlebook.pdf"), "%PDF-1.7 not really");
    ReportCapture reports;
    DebugPrintCapture prints;
    PageHarness h(path);
    auto* viewer = qobject_cast<EmbeddedPdfViewer*>(h.page->viewer());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewer->errorBanner() != nullptr; }));
    EXPECT_EQ(viewer->currentLayer(), viewer->errorBanner());
    EXPECT_TRUE(prints.lines.contains(
        QStringLiteral("[PdfDownload] PdfDownload error: viewer load failed for brindlebook.pdf "
                       "from ")
        + QFileInfo(path).absolutePath()))
        << prints.lines.join('\n').toStdString();
    // One failure is reported from three places: the end of the load, the loading step and the
    // rendering step. Each may report it once, so a repeated load or paint that reports again
    // would break these counts.
    EXPECT_EQ(reports.lines.filter("PDF load finished unsuccessfully for " + path + ".").size(), 1);
    EXPECT_EQ(reports.lines.filter("(while loading PDF file " + path + ")").size(), 1);
    EXPECT_EQ(reports.lines.filter("(while rendering PDF file " + path + ")").size(), 1);
    // After a failed load the holder must offer neither a searcher nor a document.
    EXPECT_FALSE(h.holder.textSearcher());
    EXPECT_FALSE(h.holder.documentRef().value());
}

TEST(EmbeddedPdfViewPage, LinkMatrix)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("brindlebook.pdf"), buildLinkPdf());
    PageHarness h(path);
    ASSERT_TRUE(h.waitUntilReady());
    // Links are read asynchronously, and until those of page index 0 are cached a click would find
    // none.
    ASSERT_TRUE(waitFor([&] { return h.controller().document()->cachedLinks(0); }));

    // Internal: lands on page 3 at the zoom it had.
    awaitTask(h.controller().setZoom(h.controller().centerPosition(), 1.5));
    // Read back instead of assuming 1.5, so the comparison uses the zoom that was really reached.
    const double zoom = h.controller().zoom();
    h.clickLink(0);
    ASSERT_TRUE(waitFor([&] { return h.controller().currentPageNumber() == 3; }));
    EXPECT_DOUBLE_EQ(h.controller().zoom(), zoom);
    EXPECT_TRUE(h.logEntries.isEmpty());
    // The external links are on page 1, and the check at the end of the loop expects the view to
    // be there still.
    awaitTask(h.controller().goToPage(1));

    struct ExternalCase
    {
        // Position in linkCases(), so 1 is the https link and 4 the custom scheme.
        int link;
        bool answer;
        bool throws;
        // Whether the panel counts as shown. On a hidden panel a refusal is still logged but
        // brings up no message.
        bool visible;
        QString expectedOpen; // empty: the opener is not asked
        QString expectedLog; // empty: nothing logged
        bool expectSnack;
    };
    const QString refusedFile = "EmbeddedPdfViewPage: refused PDF link file:///etc/hosts "
                                "(unsupported scheme).";
    // Rows 1 and 2 open normally. In row 3 the opener answers false and in row 4 it throws; both
    // are logged and shown. The remaining rows use schemes that are refused before the opener is
    // asked, the last of them on a hidden panel.
    const ExternalCase cases[] = {
        {1, true, false, true, "https://example.org/docs?q=1", "", false},
        {2, true, false, true, "mailto:help@example.org?subject=Hi", "", false},
        {1, false, false, true, "https://example.org/docs?q=1",
            "EmbeddedPdfViewPage: unable to open PDF link https://example.org/docs?q=1 (no "
            "application opened it).",
            true},
        {2, true, true, true, "mailto:help@example.org?subject=Hi",
            "EmbeddedPdfViewPage: unable to open PDF link mailto:help@example.org?subject=Hi "
            "(the desktop refused).",
            true},
        {3, true, false, true, "", refusedFile, true},
        {4, true, false, true, "",
            "EmbeddedPdfViewPage: refused PDF link veloran-internal:open (unsupported scheme).",
            true},
        {3, true, false, false, "", refusedFile, false},
    };
    for (const ExternalCase& c : cases) {
        SCOPED_TRACE(std::string(linkCases()[size_t(c.link)].name)
            + (c.answer ? "" : ", not opened") + (c.throws ? ", opener fails" : "")
            + (c.visible ? "" : ", hidden panel"));
        // One harness serves all rows, so the traces of the previous row are cleared before the
        // next click.
        h.opened.clear();
        h.logEntries.clear();
        h.snack->clearMessages();
        h.openAnswer = c.answer;
        h.openThrows = c.throws;
        h.scope->setVisible(c.visible);
        h.clickLink(c.link);
        if (!c.expectedOpen.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return !h.opened.isEmpty(); }));
        }
        if (!c.expectedLog.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return !h.logEntries.isEmpty(); }));
        }
        // An expected event has been waited for above, but an absent one offers nothing to wait
        // for. This pass lets an unwanted open, log entry or message arrive before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(h.opened.isEmpty() ? QString() : h.opened.first().toString(), c.expectedOpen);
        EXPECT_EQ(h.logEntries.isEmpty() ? QString() : h.logEntries.first(), c.expectedLog);
        EXPECT_EQ(h.snack->isShowingMessage(), c.expectSnack);
        if (c.expectSnack) {
            // With the link's address, to copy.
            const QString address = QString::fromLatin1(linkCases()[size_t(c.link)].action)
                                        .section(QLatin1Char('('), 1)
                                        .section(QLatin1Char(')'), 0, 0);
            EXPECT_EQ(h.snack->currentText(),
                QStringLiteral("Unable to open the link on this device.\n") + address);
        }
        EXPECT_EQ(h.controller().currentPageNumber(), 1) << "an external link moves nothing";
    }
}

TEST(EmbeddedPdfViewPage, AHiddenPanelAsksTheWorkerForNothingUntilShown)
{
    PageHarness h(fixturePath(), /*visible=*/false);
    // Being hidden holds back drawing, not loading: the document opens and the searcher is
    // published all the same.
    ASSERT_TRUE(h.waitUntilReady());
    ASSERT_TRUE(waitFor([&] { return h.holder.textSearcher() != nullptr; }));
    EXPECT_FALSE(h.holder.textSearcher()->isActive()) << "its search is paused from the start";
    // The counter covers the whole process, so only its change from here on says something about
    // this panel.
    const quint64 before = PdfWorker::instance().renderRequestCount();
    // Paints and scrolls of the hidden panel's viewer request nothing.
    h.viewerWidget()->viewport()->repaint();
    h.controller().scrollBy({0, 400});
    h.viewerWidget()->viewport()->repaint();
    EXPECT_EQ(PdfWorker::instance().renderRequestCount(), before);
    EXPECT_EQ(h.viewerWidget()->pendingTileCount(), 0);

    h.scope->setVisible(true);
    EXPECT_TRUE(waitFor([&] { return PdfWorker::instance().renderRequestCount() > before; }));
    EXPECT_TRUE(waitFor([&] { return h.holder.textSearcher()->isActive(); }));
    EXPECT_TRUE(waitFor([&] {
        // Each poll paints again, so tiles that have arrived are used and missing ones requested.
        // No pending tiles alone would also be true before the first request, hence the check that
        // the cache is filled.
        h.viewerWidget()->viewport()->repaint();
        return h.viewerWidget()->pendingTileCount() == 0 && h.viewerWidget()->imageCacheBytes() > 0;
    })) << "shown again, it renders";
}

TEST(EmbeddedPdfViewPage, HiddenPanelPausesTheSearchAndShownAgainResumes)
{
    PageHarness h(fixturePath());
    ASSERT_TRUE(h.waitUntilReady());
    ASSERT_TRUE(h.holder.textSearcher());
    h.scope->setVisible(false);
    EXPECT_TRUE(waitFor([&] { return !h.holder.textSearcher()->isActive(); }));
    // Rendering and the search follow the same visibility change, so once the search is seen
    // paused this needs no further wait.
    EXPECT_FALSE(h.controller().params().renderingEnabled);
    h.scope->setVisible(true);
    EXPECT_TRUE(waitFor([&] { return h.holder.textSearcher()->isActive(); }));
    EXPECT_TRUE(h.controller().params().renderingEnabled);
}

// The viewer paints the matches of whichever searcher the holder publishes: one published
// while it shows, one published before it was built (the page built again), and none.
TEST(EmbeddedPdfViewPage, TheViewerPaintsTheMatchesOfTheSearcherTheHolderPublishes)
{
    PageHarness h(fixturePath());
    ASSERT_TRUE(h.waitUntilReady());
    // The page publishes a searcher of its own after loading. Waiting for it makes sure that it
    // cannot later replace the one this test publishes.
    ASSERT_TRUE(waitFor([&] { return h.holder.textSearcher() != nullptr; }));
    // White of page 1 beside its red box.
    const QRectF box(230, 430, 30, 20);
    // Whether `view` shows the current match's orange over the white of the box.
    const auto currentMatchShown = [&](PdfViewerWidget* view) {
        // Paints now, so the image shows the present state and not an update that is still queued.
        view->viewport()->repaint();
        const QImage shown = view->viewport()->grab().toImage();
        PdfViewerController& c = h.controller();
        const QPointF at = c.documentToWidget(c.pageSpaceToDocument(0, box)).center();
        // The grabbed image is in device pixels: at a ratio of 2 the widget point (50, 40) is
        // image pixel (100, 80).
        const QColor pixel = shown.pixelColor((at * shown.devicePixelRatio()).toPoint());
        // The ranges accept orange only: white fails with green and blue at 255, and pure red
        // fails with green at 0.
        return pixel.red() > 200 && pixel.green() > 150 && pixel.green() < 230
            && pixel.blue() < 150;
    };
    // Rules out that the page itself already has this colour at the sampled point.
    EXPECT_FALSE(currentMatchShown(h.viewerWidget()));

    auto owned = std::make_unique<FakeTextSearch>(h.holder.controller());
    FakeTextSearch* search = owned.get();
    search->find(1, box);
    // Set directly, without a signal, which is enough because the searcher is not published until
    // the next statement.
    search->current = 0;
    h.holder.replaceTextSearcher(
        std::make_shared<DocumentTextSearcher>(std::move(owned), &h.holder));
    EXPECT_TRUE(waitFor([&] { return currentMatchShown(h.viewerWidget()); }))
        << "published while the viewer shows";

    // Takes the page and its viewer away while the holder keeps the published searcher for the
    // viewer built next.
    delete h.page;
    h.page = nullptr;
    auto* again = new EmbeddedPdfViewer(
        fixturePath(), PdfDocumentConfig::handbook(), &h.holder,
        [](QString, QString) { return readyTask(); }, h.panel);
    h.panel->layout()->addWidget(again);
    again->show();
    const auto againShown = [&] {
        // Checks the layer first: until the document is loaded, the viewer widget is not the one
        // shown and must not be sampled.
        return again->currentLayer() == again->viewerWidget()
            && currentMatchShown(again->viewerWidget());
    };
    EXPECT_TRUE(waitFor(againShown)) << "published before the viewer was built";

    h.holder.replaceTextSearcher(nullptr);
    EXPECT_TRUE(waitFor([&] { return !againShown(); })) << "no searcher, no matches";
}

TEST(EmbeddedPdfViewPage, ADistributionSwitchEndsAtTheCoverScaleOfTheNewLayout)
{
    PdfNavigationSessionState& session = PdfNavigationSessionState::of(PdfDocumentType::handbook);
    // The session state is shared by the process, so the test starts from a known layout and puts
    // it back at the end for the tests that follow.
    session.rememberPageDistribution(PdfPageDistribution::verticalSingle);
    PageHarness h(fixturePath());
    ASSERT_TRUE(h.waitUntilReady());
    // Moves the zoom away from the cover scale, so that reaching that scale later is an effect of
    // the switch.
    awaitTask(h.controller().setZoom(h.controller().centerPosition(), 2.0));
    // A shared pointer, so the object stays alive and the comparison below cannot match a new
    // searcher at a reused address.
    const auto searcher = h.holder.textSearcher();

    for (const auto distribution :
        {PdfPageDistribution::verticalDouble, PdfPageDistribution::horizontalSingle}) {
        session.rememberPageDistribution(distribution);
        EXPECT_TRUE(waitFor(
            [&] { return std::abs(h.controller().zoom() - h.controller().coverScale()) < 1e-9; }));
        EXPECT_EQ(
            h.controller().isHorizontal(), distribution == PdfPageDistribution::horizontalSingle);
    }
    // Page 1 stood alone in the right column of the double layout; now it starts the row.
    EXPECT_DOUBLE_EQ(h.controller().pageRect(0).left(), 8);
    EXPECT_EQ(h.holder.textSearcher(), searcher) << "the searcher survives a switch";
    session.rememberPageDistribution(PdfPageDistribution::verticalSingle);
}

TEST(EmbeddedPdfViewPage, OutlineThatFailsIsPublishedAsNoneAndLogged)
{
    QTemporaryDir support;
    AppLogService::Options options;
    options.supportDirectoryProvider = [folder = support.path()] { return folder; };
    AppLogService log(std::move(options));
    awaitTask(log.initialize());
    SharedPdfViewerControllerHolder holder;
    // An outline from before makes the clearing visible; with an empty holder the check would pass
    // even if nothing had been published.
    holder.replaceOutline(QList<PdfOutlineNode> {{QStringLiteral("old"), std::nullopt, {}}});

    // With no co_await or co_return in its body, this is an ordinary function that throws while
    // being called, before a task exists. The loader therefore has to guard the call itself and
    // not just the wait for its result.
    const auto failing = []() -> QCoro::Task<QList<PdfOutlineNode>> {
        throw std::runtime_error("outline tree is damaged");
    };
    awaitTask(loadPdfOutlineSafely(holder, failing,
        [&log](QString message, QString stack) { return log.log(message, stack); }));
    EXPECT_FALSE(holder.outline().value().has_value());
    // Closes the log before the file is read, so the entry is sure to be on disk.
    awaitTask(log.flushAndClose());
    QFile file(support.filePath(QStringLiteral("logs/veloran.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The leading bracket belongs to the prefix the log puts before each message, so the check
    // covers where the message starts but not the prefix's contents.
    EXPECT_TRUE(QString::fromUtf8(file.readAll())
                    .contains("] PDF outline unavailable: outline tree is damaged"));

    // When even the log fails, the diagnostic print says so.
    DebugPrintCapture prints;
    // This log callback also throws from the call itself. The awaited load must still end
    // normally, leaving the printed line as the one trace of the failure.
    awaitTask(loadPdfOutlineSafely(holder, failing,
        [](QString, QString) -> QCoro::Task<> { throw std::runtime_error("disk full"); }));
    EXPECT_TRUE(prints.lines.contains("Unable to log PDF outline failure: disk full\n"));
}

} // namespace
} // namespace veloran::test
