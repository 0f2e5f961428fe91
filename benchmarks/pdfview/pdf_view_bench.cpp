// Side by side with poppler's command-line tools on the same generated 500-page document:
//   open + first page at 100 %   vs  pdftoppm -f 1 -l 1 -r 72
//   every match of "the"          vs  pdftotext | grep -c -w the
//   memory after scrolling the whole document in a viewer, against its cache budgets.
// Needs poppler-utils for the comparison rows (they are skipped without it). Run with
//   --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians.

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_text_search.h"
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
#include <benchmark/benchmark.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

using namespace veloran;
// Sizes both the generated document and the expected match count in BM_FindEveryMatch, so the two
// stay in step.
constexpr int benchPageCount = 500;

// Writes the generated document into a temporary directory that is removed together with the
// object, so the path is valid only while the fixture lives.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    Fixture()
    {
        path = dir.filePath("long.pdf");
        QFile file(path);
        const std::string bytes = pdf_fixtures::buildLargePdf(benchPageCount);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes.data(), qint64(bytes.size()));
    }
};

// The function-local static puts off generating the document until the first caller needs it;
// later calls reuse the same file.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Runs the event loop until `done` holds, re-checking whenever `source` signals (benchmark
// driver only; QTest::qWaitFor would sleep 10 ms between checks).
template<class Signal>
void runUntil(const typename QtPrivate::FunctionPointer<Signal>::Object* source, Signal signal,
    const std::function<bool()>& done)
{
    // A condition that already holds may never be followed by another signal, so entering the loop
    // without this check could wait for ever.
    if (done())
        return;
    QEventLoop loop;
    // The loop is the connection's context object, so the connection ends with it and the lambda
    // cannot run later with references to dead locals.
    QObject::connect(source, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
}

// Blocks the calling benchmark on a coroutine while events keep running, since the task may need
// the event loop to finish.
template<class T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    task.then([&](T value) {
        result = std::move(value);
        loop.quit();
    });
    // A task that finished at once has already stored its result, and its quit() came before
    // exec() and had no effect. Entering the loop then would never return.
    if (!result)
        loop.exec();
    return std::move(*result);
}

bool haveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

void BM_OpenAndRenderFirstPage(benchmark::State& state)
{
    const QString path = fixture().path;
    for (auto _ : state) {
        PdfOpenResult opened = wait(PdfDocument::open(path));
        PdfRenderRequest request;
        request.document = opened.document;
        request.fullSize = (opened.document->pageSize(0)).toSize(); // 100 %: one pixel per point
        const QImage image = wait(PdfWorker::instance().renderImage(request));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Pdftoppm(benchmark::State& state)
{
    if (!haveTool("pdftoppm")) {
        state.SkipWithError("pdftoppm not installed (poppler-utils)");
        return;
    }
    QTemporaryDir out;
    for (auto _ : state) {
        QProcess p;
        p.start("pdftoppm", {"-f", "1", "-l", "1", "-r", "72", fixture().path, out.filePath("p")});
        // Waiting inside the loop puts the whole process run, start-up included, into the measured
        // time. The limit is 60 seconds.
        p.waitForFinished(60000);
    }
}

void BM_FindEveryMatch(benchmark::State& state)
{
    int found = 0;
    for (auto _ : state) {
        PdfViewerController controller;
        // The document is opened anew in each iteration, as pdftotext has to do in the row this is
        // compared with.
        PdfOpenResult opened = wait(PdfDocument::open(fixture().path));
        controller.setDocument(opened.document);
        // No widget is attached here, so the view size is given by hand.
        controller.setViewSize({800, 600});
        PdfTextSearch search(&controller);
        // The word boundaries and the case option accept "The" but not "then".
        search.startTextSearch(QRegularExpression("\\bthe\\b",
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::UseUnicodePropertiesOption));
        runUntil(&search, &PdfTextSearch::changed, [&] { return !search.isSearching(); });
        found = int(search.matches().size());
    }
    // Reported side by side so that a wrong count shows in the output; a difference does not fail
    // the run.
    state.counters["matches"] = found;
    state.counters["expected"] = pdf_fixtures::largePdfTheCount(benchPageCount);
}

void BM_PdftotextGrep(benchmark::State& state)
{
    if (!haveTool("pdftotext")) {
        state.SkipWithError("pdftotext not installed (poppler-utils)");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        QProcess p;
        // The shell receives the path as $0, so it needs no escaping inside the command string.
        // grep -c counts lines, not matches: a line holding "the" twice adds 1 here but 2 to the
        // matches of BM_FindEveryMatch.
        p.start("sh", {"-c", "pdftotext \"$0\" - | grep -c -w the", fixture().path});
        p.waitForFinished(60000);
        lines = p.readAllStandardOutput().trimmed().toInt();
    }
    state.counters["matching_lines"] = lines;
}

// Reads the resident set size from Linux's /proc, and returns 0 where the file or the entry is
// absent.
qint64 residentBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

void BM_ScrollWholeDocument(benchmark::State& state)
{
    const auto budget = std::make_shared<PdfImageCacheBudget>(240 * 1024 * 1024);
    qint64 peakCache = 0;
    qint64 rssBefore = 0;
    qint64 rssAfter = 0;
    qint64 limit = 0;
    for (auto _ : state) {
        rssBefore = residentBytes();
        PdfViewerController controller;
        PdfViewerParams params;
        params.sharedImageCacheBudget = budget;
        // The reported limit is the viewer's own default cache size, not the shared budget of 240
        // MiB created above.
        limit = params.imageCacheBytes;
        controller.setParams(params);
        controller.setDocument(wait(PdfDocument::open(fixture().path)).document);
        PdfViewerWidget widget(&controller);
        widget.resize(1000, 800);
        widget.show();
        (void)QTest::qWaitForWindowExposed(&widget);
        (void)QTest::qWaitFor([&] { return controller.isReady(); });
        // Stops once the view is within one unit of the document's end: at a height of 10000, a
        // bottom edge of 9999 is enough.
        while (controller.visibleRect().bottom() < controller.documentSize().height() - 1) {
            // The step is smaller than the widget's height of 800, which leaves an overlap between
            // one view and the next.
            controller.scrollBy({0, 700});
            (void)QTest::qWaitFor([&] {
                // Painting at once on each check lets the view catch up before the pending tiles
                // are counted. The wait gives up after QTest's default of five seconds, and the
                // cache is then sampled as it stands.
                widget.viewport()->repaint();
                return widget.pendingTileCount() == 0;
            });
            peakCache = std::max(peakCache, widget.imageCacheBytes());
        }
        // Taken while the widget, controller and document are still alive; after the iteration
        // their memory would no longer be counted in full.
        rssAfter = residentBytes();
    }
    state.counters["cache_peak_MiB"] = double(peakCache) / (1 << 20);
    state.counters["cache_limit_MiB"] = double(limit) / (1 << 20);
    state.counters["rss_growth_MiB"] = double(rssAfter - rssBefore) / (1 << 20);
}

// Wall-clock time is needed because the benchmark thread mostly waits: its own CPU time would miss
// the work done by child processes and other threads.
BENCHMARK(BM_OpenAndRenderFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindEveryMatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftotextGrep)->Unit(benchmark::kMillisecond)->UseRealTime();
// A single pass, because each iteration overwrites both memory readings and a second one would
// start with whatever memory the first left in the process.
BENCHMARK(BM_ScrollWholeDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Lets the viewer benchmark run without a display, while a platform chosen by the caller is
    // kept. It must come before QApplication, which loads the platform plugin in its constructor.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    veloran::PdfWorker::initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
