// The navigation popover's thumbnails strip over the 500-page generated document, beside the
// reader that shows the same document:
//   the strip scrolled from end to end: renders asked of the worker per page (1 when only what
//   became visible was rendered, once), the shared image budget's peak against its limit and
//   the peak resident memory;
//   the reader's far jump until every visible page is sharp, with the strip idle (0) and with
//   the strip scrolling all the while (1): thumbnails run below the reader on the worker. Each
//   jump lands on pages the reader has never shown in the open document (it is opened anew,
//   untimed, when the second half has been shown); renders_per_jump counts the reader's and
//   the strip's engine renders during a jump.
// Run with --benchmark_repetitions=9 --benchmark_report_aggregates_only=true for medians.

#include "app/documents/pdf_document_config.h"
#include "app/navigation_popover/widgets/pdf_thumbnail_strip.h"
#include "app/navigation_popover/widgets/pdf_thumbnails_tab.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "benchmarks/app/unseen_pages.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_thumbnail_images.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace {

using namespace veloran;
constexpr int benchPageCount = 500;

struct Document
{
    QTemporaryDir dir;
    QString path = dir.filePath("brindlebook.pdf");
    Document()
    {
        const std::string bytes = pdf_fixtures::buildLargePdf(benchPageCount, true);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes.data(), qint64(bytes.size()));
    }
};

Document& document()
{
    static Document d;
    return d;
}

// The handbook's page in its visible panel, and the Thumbnails tab as the popover holds it.
struct Reader
{
    QWidget window;
    QWidget popover;
    EmbeddedPdfViewPage* page = nullptr;
    PdfThumbnailsTab* thumbnails = nullptr;
    SharedPdfViewerControllerHolder& holder = handbookPdfViewerControllerHolder();

    Reader()
    {
        window.resize(1000, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* host = new QWidget(&window);
        layout->addWidget(host);
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        new PdfViewerVisibilityScope(host, true);
        page = new EmbeddedPdfViewPage(
            document().path, PdfDocumentConfig::handbook(), &holder, {}, host);
        hostLayout->addWidget(page);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        (void)QTest::qWaitFor([&] { return holder.documentRef().value() != nullptr; }, 30000);

        popover.resize(628, 400);
        auto* popoverLayout = new QVBoxLayout(&popover);
        thumbnails = new PdfThumbnailsTab(holder.documentRef(), &holder,
            PdfNavigationSessionState::of(PdfDocumentType::handbook).pageDistributionListenable());
        popoverLayout->addWidget(thumbnails);
        popover.show();
        (void)QTest::qWaitForWindowExposed(&popover);
    }

    PdfViewerWidget* viewer() const { return page->findChild<PdfViewerWidget*>(); }
    PdfThumbnailStrip* strip() const { return thumbnails->strip(); }
};

// Made on first use; gone before the application object.
std::unique_ptr<Reader> g_reader;

Reader& reader()
{
    if (!g_reader)
        g_reader = std::make_unique<Reader>();
    return *g_reader;
}

// Paints the strip and runs the event loop until the thumbnails in view have arrived
// (benchmark driver only).
void settleStrip(PdfThumbnailStrip* strip)
{
    strip->viewport()->repaint();
    QEventLoop loop;
    QObject::connect(&strip->images(), &PdfThumbnailImages::imageArrived, &loop, [&] {
        if (strip->images().pendingCount() == 0)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (strip->images().pendingCount() > 0)
        loop.exec();
    strip->viewport()->repaint();
}

void settleViewer(PdfViewerWidget* widget)
{
    QEventLoop loop;
    QObject::connect(widget, &PdfViewerWidget::renderingSettled, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    widget->viewport()->update();
    loop.exec();
}

qint64 peakResidentBytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

void BM_ThumbnailStripEndToEnd(benchmark::State& state)
{
    Reader& r = reader();
    qint64 peakShared = 0;
    int renders = 0;
    int mostPerPage = 0;
    int pagesRendered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh strip: nothing rendered yet.
        PdfNavigationSessionState::of(PdfDocumentType::handbook)
            .rememberPageDistribution(PdfPageDistribution::verticalDouble);
        PdfNavigationSessionState::of(PdfDocumentType::handbook)
            .rememberPageDistribution(PdfPageDistribution::verticalSingle);
        r.holder.replaceDocumentRef(nullptr);
        r.holder.replaceDocumentRef(r.holder.controller()->document());
        QCoreApplication::processEvents();
        PdfThumbnailStrip* strip = r.strip();
        state.ResumeTiming();
        QScrollBar* bar = strip->verticalScrollBar();
        while (true) {
            settleStrip(strip);
            peakShared = std::max(peakShared, sharedPdfImageCacheBudget()->usedBytes());
            if (bar->value() >= bar->maximum())
                break;
            bar->setValue(bar->value() + bar->pageStep());
        }
        state.PauseTiming();
        renders = 0;
        mostPerPage = 0;
        const QHash<int, int>& counts = strip->images().renderCounts();
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            renders += it.value();
            mostPerPage = std::max(mostPerPage, it.value());
        }
        pagesRendered = int(counts.size());
        state.ResumeTiming();
    }
    state.counters["renders"] = renders;
    state.counters["pages_rendered"] = pagesRendered;
    state.counters["renders_per_page_max"] = mostPerPage;
    state.counters["shared_cache_peak_MiB"] = double(peakShared) / (1 << 20);
    state.counters["shared_limit_MiB"] = double(sharedPdfImageCacheBytes) / (1 << 20);
    state.counters["peak_rss_MiB"] = double(peakResidentBytes()) / (1 << 20);
}

// Arg 0: the strip idle; 1: the strip scrolling a page of thumbnails every frame.
void BM_ReaderFarJumpUntilSharp(benchmark::State& state)
{
    Reader& r = reader();
    PdfViewerController& c = *r.holder.controller();
    (void)QTest::qWaitFor([&] { return c.isReady(); }, 30000);
    settleViewer(r.viewer());
    QTimer scrolling;
    scrolling.setInterval(16);
    QObject::connect(&scrolling, &QTimer::timeout, [&r] {
        QScrollBar* bar = r.strip()->verticalScrollBar();
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        r.strip()->viewport()->repaint();
    });
    if (state.range(0) == 1)
        scrolling.start();
    UnseenPages far(benchPageCount / 2, benchPageCount);
    int span = 3;
    quint64 renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<int> target = far.next(span);
        if (!target) {
            auto opening = c.openFile(document().path);
            (void)opening;
            (void)QTest::qWaitFor(
                [&] { return c.isReady() && c.document() == r.holder.documentRef().value(); },
                30000);
            far.clear();
            target = far.next(span);
        }
        c.scrollTo({0, 0});
        settleViewer(r.viewer());
        const quint64 rendersBefore = PdfWorker::instance().renderRequestCount();
        state.ResumeTiming();
        auto jump = c.goToPage(*target);
        (void)jump;
        settleViewer(r.viewer());
        state.PauseTiming();
        renders += PdfWorker::instance().renderRequestCount() - rendersBefore;
        std::optional<int> first, last;
        for (int i = 0; i < c.pageCount(); ++i) {
            if (c.pageRect(i).intersects(c.visibleRect())) {
                first = first.value_or(i + 1);
                last = i + 1;
            }
        }
        if (first) {
            far.markShown(*first, *last);
            span = *last - *first + 2;
        }
        state.ResumeTiming();
    }
    scrolling.stop();
    state.counters["strip_busy"] = double(state.range(0));
    state.counters["renders_per_jump"]
        = benchmark::Counter(double(renders), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ThumbnailStripEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReaderFarJumpUntilSharp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_reader.reset();
    return 0;
}
