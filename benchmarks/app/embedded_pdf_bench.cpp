// The reader as the Resources hub shows it, beside poppler's pdftoppm on the same generated
// document:
//   a jump to a far page until every visible page is sharp  vs  pdftoppm of those pages at the
//                                                                same resolution
//     each jump lands on pages never shown before in the open document (the document is opened
//     anew, untimed, when the second half has been shown); renders_per_jump counts the engine
//     renders a jump asked for (0 would mean it timed cached images);
//   both documents opened anew and scrolled end to end in every iteration: the page-image
//   caches' peak against their shared budget, and the peak resident memory.
// Needs poppler-utils for the comparison row. Run with
//   --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians.

#include "app/documents/pdf_document_config.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "benchmarks/app/unseen_pages.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <sys/resource.h>

namespace {

using namespace veloran;
constexpr int benchPageCount = 500;

struct Documents
{
    QTemporaryDir dir;
    QString handbook;
    QString manual;
    Documents()
    {
        const std::string bytes = pdf_fixtures::buildLargePdf(benchPageCount);
        for (QString* path : {&handbook, &manual}) {
            *path = dir.filePath(path == &handbook ? "brindlebook.pdf" : "user_manual.pdf");
            QFile file(*path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes.data(), qint64(bytes.size()));
        }
    }
};

Documents& documents()
{
    static Documents d;
    return d;
}

// One document's page in its visible panel, as the hub holds it.
struct Panel
{
    QWidget window;
    EmbeddedPdfViewPage* page = nullptr;
    Panel(const QString& path, const PdfDocumentConfig& config, PdfViewerControllerHolding* holder)
    {
        window.resize(1000, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* host = new QWidget(&window);
        layout->addWidget(host);
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        new PdfViewerVisibilityScope(host, true);
        page = new EmbeddedPdfViewPage(path, config, holder, {}, host);
        hostLayout->addWidget(page);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    PdfViewerWidget* viewer() const { return page->findChild<PdfViewerWidget*>(); }
};

// Runs the event loop until every tile the view shows is painted sharp (benchmark driver only:
// QTest::qWaitFor would sleep 10 ms between checks).
void settle(PdfViewerWidget* widget)
{
    QEventLoop loop;
    QObject::connect(widget, &PdfViewerWidget::renderingSettled, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    widget->viewport()->update();
    loop.exec();
}

double ratioKey(double zoom)
{
    return std::round(zoom * 1000) / 1000;
}

double g_farJumpZoom = 0; // the zoom the jump ran at, for pdftoppm's resolution
QList<int> g_farJumpPages; // the pages visible after the jump

// The pages (numbers from 1) in view.
QList<int> visiblePages(const PdfViewerController& c)
{
    QList<int> pages;
    for (int i = 0; i < c.pageCount(); ++i) {
        if (c.pageRect(i).intersects(c.visibleRect()))
            pages.append(i + 1);
    }
    return pages;
}

// Opens the document anew in the holder's controller (new engine, empty caches) and waits for
// its first screen.
void reopen(PdfViewerController& c, PdfViewerWidget* viewer, const QString& path)
{
    auto opening = c.openFile(path);
    (void)opening;
    (void)QTest::qWaitFor([&] { return c.isReady() && c.document()->filePath() == path; }, 30000);
    settle(viewer);
}

void BM_FarJumpUntilSharp(benchmark::State& state)
{
    SharedPdfViewerControllerHolder& holder = handbookPdfViewerControllerHolder();
    Panel panel(documents().handbook, PdfDocumentConfig::handbook(), &holder);
    PdfViewerController& c = *holder.controller();
    (void)QTest::qWaitFor([&] { return c.isReady(); }, 30000);
    settle(panel.viewer());
    UnseenPages far(benchPageCount / 2, benchPageCount);
    int span = 3;
    quint64 renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<int> target = far.next(span);
        if (!target) {
            reopen(c, panel.viewer(), documents().handbook);
            far.clear();
            target = far.next(span);
        }
        c.scrollTo({0, 0});
        settle(panel.viewer());
        QCoreApplication::processEvents();
        const quint64 rendersBefore = PdfWorker::instance().renderRequestCount();
        state.ResumeTiming();
        auto jump = c.goToPage(*target);
        (void)jump;
        settle(panel.viewer());
        state.PauseTiming();
        renders += PdfWorker::instance().renderRequestCount() - rendersBefore;
        g_farJumpPages = visiblePages(c);
        if (!g_farJumpPages.isEmpty()) {
            far.markShown(g_farJumpPages.first(), g_farJumpPages.last());
            span = int(g_farJumpPages.size()) + 1;
        }
        state.ResumeTiming();
    }
    g_farJumpZoom = ratioKey(c.zoom());
    state.counters["zoom"] = g_farJumpZoom;
    state.counters["visible_pages"] = double(g_farJumpPages.size());
    state.counters["renders_per_jump"]
        = benchmark::Counter(double(renders), benchmark::Counter::kAvgIterations);
}

void BM_PdftoppmFarPages(benchmark::State& state)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) {
        state.SkipWithError("pdftoppm not installed (poppler-utils)");
        return;
    }
    if (g_farJumpPages.isEmpty()) {
        state.SkipWithError("run after BM_FarJumpUntilSharp");
        return;
    }
    // The pages of the last jump: far pages of the same document, like every other jump's.
    const double dpr = qApp->devicePixelRatio();
    const QString dpi = QString::number(72 * g_farJumpZoom * dpr, 'f', 2);
    QTemporaryDir out;
    for (auto _ : state) {
        QProcess p;
        p.start("pdftoppm",
            {"-f", QString::number(g_farJumpPages.first()), "-l",
                QString::number(g_farJumpPages.last()), "-r", dpi, documents().handbook,
                out.filePath("p")});
        p.waitForFinished(60000);
    }
}

qint64 peakResidentBytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Closes what the holder's controller shows, as when the reader's documents are dropped.
void closeDocument(SharedPdfViewerControllerHolder& holder)
{
    holder.replaceTextSearcher(nullptr);
    holder.replaceOutline(std::nullopt);
    holder.replaceDocumentRef(nullptr);
    holder.controller()->setDocument(nullptr);
}

void BM_BothDocumentsScrolledEndToEnd(benchmark::State& state)
{
    qint64 peakShared = 0;
    qint64 peakViewers = 0;
    for (auto _ : state) {
        // Both documents from a fresh open: the run's controllers outlive the pages.
        closeDocument(handbookPdfViewerControllerHolder());
        closeDocument(userManualPdfViewerControllerHolder());
        Panel handbook(documents().handbook, PdfDocumentConfig::handbook(),
            &handbookPdfViewerControllerHolder());
        Panel manual(documents().manual, PdfDocumentConfig::userManual(),
            &userManualPdfViewerControllerHolder());
        for (Panel* panel : {&handbook, &manual}) {
            PdfViewerController& c = *panel->viewer()->controller();
            (void)QTest::qWaitFor([&] { return c.isReady(); }, 30000);
            // Zoomed in, so that pages come in tiles and the caches fill up.
            auto zooming = c.setZoom(c.centerPosition(), c.coverScale() * 1.5);
            (void)zooming;
            while (c.visibleRect().bottom() < c.documentSize().height() - 1) {
                c.scrollBy({0, 700});
                settle(panel->viewer());
                peakShared = std::max(peakShared, sharedPdfImageCacheBudget()->usedBytes());
                peakViewers = std::max(peakViewers,
                    handbook.viewer()->imageCacheBytes() + manual.viewer()->imageCacheBytes());
            }
        }
    }
    state.counters["shared_cache_peak_MiB"] = double(peakShared) / (1 << 20);
    state.counters["viewers_cache_peak_MiB"] = double(peakViewers) / (1 << 20);
    state.counters["shared_limit_MiB"] = double(sharedPdfImageCacheBytes) / (1 << 20);
    state.counters["peak_rss_MiB"] = double(peakResidentBytes()) / (1 << 20);
}

BENCHMARK(BM_FarJumpUntilSharp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftoppmFarPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BothDocumentsScrolledEndToEnd)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
