// The document searcher on the generated 500-page document, as the PDF page composes it
// (holder, its viewer controller, a searcher over a text search of context 81), beside
// poppler's `pdftotext | grep -c -w` on the same file:
//   every match of a common word ("the"), from opening the file to the end of the run, with the
//   page text read in the application only (/0) and by the helper processes (/1), whose
//   resident memory is reported;
//   the first match shown: from opening the file (the open timed) to the first jump having
//   settled, the search started as soon as the document is shown;
//   a second query on the same searcher, whose page text is already extracted;
//   the viewing engine's own text extraction of every page (what search used to read with);
//   a page render at the viewer's priority, on an idle worker and while a search runs (read in
//   the application or by the helpers).
// Needs poppler-utils for the comparison row. Run with
//   --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians.

#include "app/reader/document_text_searcher.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_text_searching.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

using namespace veloran;
constexpr int benchPageCount = 500;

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

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Runs the event loop until `done` holds, checked whenever `source` signals (benchmark driver
// only).
template<class Sender, class Signal>
void runUntil(const Sender* source, Signal signal, const std::function<bool()>& done)
{
    if (done())
        return;
    QEventLoop loop;
    QObject::connect(source, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
}

template<class T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    task.then([&](T value) {
        result = std::move(value);
        loop.quit();
    });
    if (!result)
        loop.exec();
    return std::move(*result);
}

// A holder showing the document, and its searcher: as the PDF page makes it, or with the page
// text read in the application only.
struct Reader
{
    explicit Reader(bool helpers = true)
    {
        const PdfDocumentRef document = wait(PdfDocument::open(fixture().path)).document;
        // The reader's page loads the outline as it opens a document, and the viewer the links
        // of the page it shows, as the application does: alongside, not before the search.
        outlineLoad.emplace(document->loadOutline());
        linksLoad.emplace(document->loadLinks(0));
        holder.controller()->setDocument(document);
        holder.controller()->setViewSize({800, 600});
        searcher = helpers
            ? std::make_shared<DocumentTextSearcher>(holder.controller(), &holder)
            : std::make_shared<DocumentTextSearcher>(
                std::make_unique<PdfTextSearch>(holder.controller(),
                    DocumentTextSearcher::contextLength, PdfTextHelperOptions::none()),
                &holder);
        holder.replaceTextSearcher(searcher);
    }
    // Resident memory of the helper processes, in MiB.
    double helperResidentMiB() const
    {
        double total = 0;
        const auto* search = qobject_cast<const PdfTextSearch*>(searcher->textSearch());
        for (const qint64 pid : search ? search->helperProcessIds() : QList<qint64>()) {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    total += line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
            }
        }
        return total;
    }
    // The searcher stops and the jump it made settles: the holder then can go.
    ~Reader()
    {
        searcher->dispose();
        runUntil(&holder, &PdfViewerControllerHolding::navigationInFlightChanged,
            [&] { return !holder.navigationInFlight(); });
    }
    void searchToTheEnd(const QString& query)
    {
        searcher->startTextSearch(query);
        runUntil(searcher.get(), &DocumentTextSearcher::changed,
            [&] { return !searcher->isSearching(); });
    }

    std::optional<QCoro::Task<QList<PdfOutlineNode>>> outlineLoad;
    std::optional<QCoro::Task<QList<PdfLink>>> linksLoad;
    SharedPdfViewerControllerHolder holder;
    std::shared_ptr<DocumentTextSearcher> searcher;
};

void BM_SearcherEveryMatch(benchmark::State& state)
{
    int found = 0;
    double helperMiB = 0;
    for (auto _ : state) {
        auto reader = std::make_unique<Reader>(state.range(0) != 0);
        reader->searchToTheEnd(QStringLiteral("the"));
        found = int(reader->searcher->matches().size());
        state.PauseTiming();
        helperMiB = reader->helperResidentMiB();
        reader.reset(); // closing the document is not measured
        state.ResumeTiming();
    }
    state.counters["helpers_rss_mib"] = helperMiB;
    state.counters["matches"] = found;
    state.counters["expected"] = pdf_fixtures::largePdfTheCount(benchPageCount);
}

void BM_SearcherFirstMatchShown(benchmark::State& state)
{
    for (auto _ : state) {
        // A search started right after opening the file: the open is timed with it.
        auto reader = std::make_unique<Reader>(state.range(0) != 0);
        bool settled = false;
        QObject::connect(
            &reader->holder, &PdfViewerControllerHolding::pageSettled, [&] { settled = true; });
        reader->searcher->startTextSearch(QStringLiteral("the"));
        runUntil(
            &reader->holder, &PdfViewerControllerHolding::pageSettled, [&] { return settled; });
        state.PauseTiming();
        reader.reset(); // the rest of the run is not measured
        state.ResumeTiming();
    }
}

void BM_SearcherSecondQuery(benchmark::State& state)
{
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<Reader>(state.range(0) != 0);
        reader->searchToTheEnd(QStringLiteral("the"));
        state.ResumeTiming();
        reader->searchToTheEnd(QStringLiteral("reader"));
        found = int(reader->searcher->matches().size());
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["matches"] = found;
}

void BM_ViewerEngineTextOfEveryPage(benchmark::State& state)
{
    const PdfDocumentRef document = wait(PdfDocument::open(fixture().path)).document;
    for (auto _ : state) {
        const int characters
            = wait(PdfWorker::instance().run<int>(PdfWorkPriority::text, [document]() {
                  int n = 0;
                  for (int page = 0; page < document->pageCount(); ++page)
                      n += int(document->engineDocument()->getAllText(page).text().size());
                  return n;
              }));
        benchmark::DoNotOptimize(characters);
    }
}

// A Letter page at 2x, as the viewer asks for a visible page.
QImage renderVisiblePage(const PdfDocumentRef& document)
{
    PdfRenderRequest request;
    request.document = document;
    request.pageIndex = benchPageCount / 2;
    request.fullSize = QSize(1224, 1584);
    request.priority = PdfWorkPriority::viewer;
    return wait(PdfWorker::instance().renderImage(request));
}

void BM_RenderPage(benchmark::State& state)
{
    const bool searching = state.range(0) != 0;
    int overlapped = 0; // renders that ended with the search still running
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<Reader>(state.range(1) != 0);
        if (searching) {
            reader->searcher->startTextSearch(QStringLiteral("the"));
            // In full swing: a hundred pages in, the helpers (if any) have taken over.
            runUntil(reader->searcher.get(), &DocumentTextSearcher::changed,
                [&] { return reader->searcher->matches().size() >= 6000; });
        }
        state.ResumeTiming();
        const QImage image = renderVisiblePage(reader->holder.controller()->document());
        state.PauseTiming();
        if (image.isNull())
            state.SkipWithError("the page did not render");
        overlapped += reader->searcher->isSearching() ? 1 : 0;
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["search_running_at_end"]
        = benchmark::Counter(overlapped, benchmark::Counter::kAvgIterations);
}

void BM_PdftotextGrep(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        state.SkipWithError("pdftotext not installed (poppler-utils)");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        QProcess p;
        p.start("sh", {"-c", "pdftotext \"$0\" - | grep -c -w the", fixture().path});
        p.waitForFinished(60000);
        lines = p.readAllStandardOutput().trimmed().toInt();
    }
    state.counters["matching_lines"] = lines;
}

// Interleaved so that both sides see the same load on a shared machine.
BENCHMARK(BM_PdftotextGrep)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument: page text read by the helpers (1) or in the application only (0).
BENCHMARK(BM_SearcherEveryMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearcherFirstMatchShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each iteration first reads the whole document, untimed: a few iterations are enough.
BENCHMARK(BM_SearcherSecondQuery)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ViewerEngineTextOfEveryPage)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments: a search running; its text read by the helpers.
BENCHMARK(BM_RenderPage)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PdfWorker::initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
