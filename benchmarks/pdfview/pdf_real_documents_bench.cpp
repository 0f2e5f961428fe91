// The reader on real documents, side by side with poppler's command-line tools, one document at
// a time. Ours is the reader's own document page (EmbeddedPdfViewPage: its session, viewer with
// the reader's parameters, links, outline, page badge and text searcher) in a 1000×800 window
// at its fit zoom. Each repetition runs both sides back to back and every other repetition
// runs poppler's side first; the figures are medians of the repetitions:
//   first screen       from opening the file until the screen is sharp and stays so (a later
//                      change of layout or zoom, e.g. once landscape pages further on are
//                      measured, moves the clock to the sharp screen after it; the first
//                      sharp screen is given beside it), against pdftoppm of every page on that
//                      screen at its resolution;
//   floor              the engine's own load of the file and its drawing of the first page at
//                      that resolution, each timed alone on the PDF worker in processor time
//                      (which a busy machine does not stretch), beside the processor time of
//                      the whole process from opening until the first sharp screen: ours −
//                      floor is what we add on top of the engine;
//   process start      pdftoppm of a one-page blank file: what every poppler cell pays before
//                      it opens anything;
//   far jump           a jump to a page not shown before until the pages in view are sharp,
//                      against pdftoppm of those pages less pdftoppm's own open of the file
//                      (the same command with an empty page range), which is given beside it;
//   first match        "the" searched through the page's searcher as soon as it is published,
//                      from opening the file until the viewer has jumped to the first match
//                      and drawn it sharp, against pdftotext | grep -m1 (which also stops at the
//                      first match);
//   whole search       the same until every match is in, against pdftotext | grep -o | wc -l;
//                      the match counts of both sides are printed (they differ where the
//                      engines extract text differently);
//   engine text        the engine alone on one thread (once per document): its load and each
//                      page's text in order, processor ms until the first page with a match
//                      (the floor of the first match) and until the last page (the whole
//                      search's work, which the helpers share out);
//   CPU                processor time of the whole process and its reaped children (the
//                      search's helpers, poppler's tools) beside each wall time;
//   GUI stall          the longest the GUI thread did not run its event loop (open + first
//                      screen, far jump, search, close);
//   close              from closing the page until the worker has freed the engine.
//   load               the machine's one-minute load average when the row starts and ends.
//   scroll (--scroll)   the whole document scrolled a screen at a time, each screen waited
//                       for until sharp: cache peak against its budget and resident memory;
//   VELORAN_BENCH_SHOTS=folder saves the first screen and the first far jump as PNG.
//   reopen (--reopen N) resident memory after opening each document until its first screen is
//                       sharp (outline and page 1 links included) and closing it, N times.
//   search memory (--search-memory)  the search above in the reader's page, from opening the
//                       file to its last match: the peak of the application's resident memory
//                       above where it stood before the open (its kernel high-water mark, reset
//                       before, so no peak is missed) and the helpers' proportional resident
//                       memory (sampled every millisecond, with the application's at the same
//                       moment), against pdftotext's peak: its whole process and its rise above
//                       pdftotext of a one-page file (the like of our rise).
//   The scroll, reopen and search-memory lines also give the allocator's bytes in use and
//   bytes freed but held, where they help tell a leak from memory not yet returned.
//
//   pdfview_pdf_real_documents_bench [folder|file] [--repetitions N] [--scroll] [--reopen N]
//       [--search-memory] [--view-only | --search-only] [--helpers N] [--scale F]
//   (--repetitions 0 skips the table). --helpers N searches with N page-text helpers (0: none)
//   instead of the application's own choice; --scale 2 runs the window at a device pixel ratio
//   of 2 (HiDPI). For the 2-core figures run it under taskset -c 0,1 (both sides are bound).
// folder: the PDFs to measure (default: what tools/benchmark_pdfs/fetch makes). Needs
// poppler-utils (and GNU time for --search-memory).

#include "app/documents/pdf_document_config.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace veloran;

constexpr QSize viewSize(1000, 800);
const QString searchQuery = QStringLiteral("the");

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

// Runs the event loop until `done` holds, checking every millisecond (the loop sleeps in
// between, as the application's does).
void runUntil(const std::function<bool()>& done, int timeoutMs = 600000)
{
    if (done())
        return;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
}

// One clock for the whole run.
const QElapsedTimer& clock()
{
    static const QElapsedTimer c = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return c;
}

double msSince(qint64 startNs)
{
    return double(clock().nsecsElapsed() - startNs) / 1e6;
}

// The longest gap between two turns of the GUI thread's event loop while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout,
            [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.elapsed());
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Processor time of this process (every thread) and of its children reaped so far, in ms.
double cpuMs()
{
    const auto ms = [](const rusage& u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
            + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    rusage self {}, children {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return ms(self) + ms(children);
}

// Processor ms of each thread of this process by its name (for the trace).
std::map<QString, double> threadCpuMs()
{
    std::map<QString, double> byName;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString& task :
        QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/self/task/" + task + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        byName[QString::fromUtf8(line.mid(open + 1, close - open - 1))]
            += double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(ticks);
    }
    return byName;
}

QString threadCpuSince(const std::map<QString, double>& before)
{
    QStringList parts;
    for (const auto& [name, ms] : threadCpuMs()) {
        const auto it = before.find(name);
        const double used = ms - (it == before.end() ? 0 : it->second);
        if (used > 0)
            parts.append(QStringLiteral("%1 %2").arg(name).arg(used, 0, 'f', 0));
    }
    return parts.join(", ");
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double loadAverage()
{
    double load = NAN;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = NAN;
        std::fclose(f);
    }
    return load;
}

qint64 residentBytes(qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : "/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// The resident size once it has stopped falling (a closed document's memory is handed back to
// the system in the background, which takes a few hundred ms on a busy machine before the
// size starts to fall): unchanged or rising for 2 s, at most 10 s.
qint64 settledResidentBytes()
{
    QElapsedTimer total, steady;
    total.start();
    steady.start();
    qint64 last = residentBytes();
    runUntil([&] {
        const qint64 now = residentBytes();
        if (now < last)
            steady.restart();
        last = now;
        return steady.elapsed() >= 2000 || total.elapsed() >= 10000;
    });
    return last;
}

// The allocator's view beside the resident size: bytes in use, and bytes freed but still held.
QString heapState()
{
    const struct mallinfo2 info = mallinfo2();
    return QStringLiteral("heap in use %1 MiB, freed but held %2 MiB")
        .arg(double(info.uordblks + info.hblkhd) / 1048576.0, 0, 'f', 0)
        .arg(double(info.fordblks) / 1048576.0, 0, 'f', 0);
}

// A command's wall time and processor time (it is reaped before this returns), in ms.
struct Timed
{
    double wall = 0;
    double cpu = 0;
    QByteArray output;
};

Timed runTimed(const QString& command, const QStringList& args)
{
    const double cpuBefore = cpuMs();
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(command, args);
    p.waitForFinished(600000);
    Timed timed;
    timed.wall = double(t.nsecsElapsed()) / 1e6;
    timed.output = p.readAllStandardOutput();
    timed.cpu = cpuMs() - cpuBefore;
    return timed;
}

// Drains the worker: every job given before has run, even the lowest.
void drainWorker()
{
    (void)wait(PdfWorker::instance().run<int>(PdfWorkPriority::background, [] { return 0; }));
}

// Notes when a widget's paint pass begins.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(qint64* at)
        : m_at(at)
    { }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            *m_at = clock().nsecsElapsed();
        return false;
    }

private:
    qint64* m_at;
};

// The reader's document page as the Resources hub holds it: a window with the page's
// visibility scope, the page made in it when the clock starts.
struct Reader
{
    QWidget window;
    QWidget* host = nullptr;
    SharedPdfViewerControllerHolder holder;
    EmbeddedPdfViewPage* page = nullptr;
    PdfViewerWidget* viewer = nullptr;
    qint64 lastChangeNs = 0; // the view's layout, zoom or position last changed
    std::vector<qint64> settles; // paint passes that drew a ready view sharp
    qint64 lastPaintNs = 0; // the view's last paint pass began
    std::unique_ptr<QObject> paintWatch;
    bool replacedSearcher = false; // by one with the helpers asked for (--helpers)
    qint64 loadedNs = 0, readyNs = 0; // the open ended, the view became ready

    Reader()
    {
        window.resize(viewSize);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        host = new QWidget(&window);
        layout->addWidget(host);
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        new PdfViewerVisibilityScope(host, true);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        PdfViewerController* c = holder.controller();
        for (auto signal :
            {&PdfViewerController::layoutChanged, &PdfViewerController::paramsChanged})
            QObject::connect(c, signal, &window, [this] { lastChangeNs = clock().nsecsElapsed(); });
        QObject::connect(c, &PdfViewerController::zoomChanged, &window,
            [this] { lastChangeNs = clock().nsecsElapsed(); });
        QObject::connect(c, &PdfViewerController::visibleRectChanged, &window,
            [this] { lastChangeNs = clock().nsecsElapsed(); });
        QObject::connect(c, &PdfViewerController::documentLoadFinished, &window,
            [this] { loadedNs = clock().nsecsElapsed(); });
        QObject::connect(c, &PdfViewerController::readyChanged, &window, [this](bool ready) {
            if (ready)
                readyNs = clock().nsecsElapsed();
        });
    }
    ~Reader()
    {
        delete page;
        // Withdraws the searcher (its helpers are reaped) and the document.
        holder.controller()->setDocument(nullptr);
    }
    // Opens the file in the reader's page.
    void open(const QString& path)
    {
        page = new EmbeddedPdfViewPage(path, PdfDocumentConfig::handbook(), &holder, {}, host);
        host->layout()->addWidget(page);
        viewer = page->findChild<PdfViewerWidget*>();
        paintWatch = std::make_unique<PaintWatch>(&lastPaintNs);
        viewer->viewport()->installEventFilter(paintWatch.get());
        QObject::connect(viewer, &PdfViewerWidget::renderingSettled, viewer, [this] {
            const qint64 at = clock().nsecsElapsed();
            // A settle queued by a pass before a move may arrive after it: then a pass now (which
            // asks for whatever the view lacks) has the word. A settle with no change since its
            // pass stands as it is (a pass of our own would double the view's painting).
            if (lastChangeNs >= lastPaintNs)
                viewer->viewport()->repaint();
            if (controller().isReady() && viewer->pendingTileCount() == 0)
                settles.push_back(at);
        });
    }
    PdfViewerController& controller() const { return *holder.controller(); }
    // The first sharp pass after `sinceNs`, and after the view last changed; none yet.
    std::optional<qint64> sharpAfter(qint64 sinceNs) const
    {
        for (const qint64 at : settles) {
            if (at >= sinceNs && at >= lastChangeNs)
                return at;
        }
        return std::nullopt;
    }
    // Waits until the view is sharp after `sinceNs` and stays so: the document's page sizes are
    // all known, nothing is left for the worker, and nothing changes for 300 ms. Returns the
    // times of the first sharp pass and of the sharp pass that stayed, from `sinceNs`, in ms.
    std::pair<double, double> waitStaysSharp(qint64 sinceNs)
    {
        std::optional<qint64> first;
        QElapsedTimer quiet;
        quiet.start();
        qint64 seenChange = lastChangeNs;
        runUntil(
            [&] {
                if (!first)
                    first = sharpAfter(sinceNs);
                const PdfDocumentRef& document = controller().document();
                if (lastChangeNs != seenChange || !document || !document->sizes().isComplete()
                    || PdfWorker::instance().pendingCount() > 0 || viewer->pendingTileCount() > 0
                    || !sharpAfter(sinceNs)) {
                    seenChange = lastChangeNs;
                    quiet.restart();
                    return false;
                }
                return quiet.elapsed() >= 300;
            },
            60000);
        const qint64 stayed = sharpAfter(sinceNs).value_or(clock().nsecsElapsed());
        return {double(first.value_or(stayed) - sinceNs) / 1e6, double(stayed - sinceNs) / 1e6};
    }
    // Waits for the view to be drawn sharp after `sinceNs` (after a move); ms from `sinceNs`.
    double waitSharp(qint64 sinceNs)
    {
        runUntil([&] { return sharpAfter(sinceNs).has_value(); });
        return double(sharpAfter(sinceNs).value_or(clock().nsecsElapsed()) - sinceNs) / 1e6;
    }
    // Pixels per point of the pages drawn, and the pages in view (indexes).
    double resolution() const { return controller().zoom() * viewer->devicePixelRatioF(); }
    std::pair<int, int> visiblePages() const
    {
        int first = -1, last = -1;
        const QRectF view = controller().visibleRect();
        for (int i = 0; i < controller().layout().pageRects.size(); ++i) {
            if (controller().layout().pageRects[i].intersects(view)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return {first, last};
    }
    DocumentTextSearcher* searcher() const { return holder.textSearcher().get(); }
};

struct Row
{
    QString name;
    int pages = 0;
    double mb = 0;
    std::vector<double> firstScreen, firstSharp, firstScreenCpu, screenRef, processStart,
        engineLoad, pageRender, openStall, jump, jumpRef, popplerOpen, jumpStall, close, closeStall,
        firstMatch, firstMatchRef, firstMatchCpu, firstMatchRefCpu, whole, wholeRef, wholeCpu,
        wholeRefCpu, searchStall, engineTextFirst, engineTextWhole;
    int matches = 0;
    int popplerMatches = 0;
    double loadBefore = NAN, loadAfter = NAN;
};

double ratio(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> rs;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        rs.push_back(a[i] / b[i]);
    return median(rs);
}

std::vector<double> minus(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> d;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d.push_back(a[i] - b[i]);
    return d;
}

void printHeader(int repetitions)
{
    std::printf(
        "Milliseconds, medians of %d; ratio = ours / poppler's (median of the per-repetition "
        "ratios); stall = longest GUI-thread gap (ms); CPU = processor ms (process and "
        "reaped children)\n",
        repetitions);
    std::printf("| document | pages | first screen that stays (first sharp) vs pdftoppm of its "
                "pages = ratio [less process start] | floor: engine load + page 1, processor ms "
                "(ours: processor ms until the first sharp screen, − floor) | "
                "far jump vs pdftoppm's pages less its open (open) | first match in the viewer vs "
                "pdftotext\\|grep -m1 (CPU ours/theirs; engine: its load and the text up to the "
                "match's page alone, processor ms) | whole search vs pdftotext\\|grep (CPU "
                "ours/theirs; engine: its load and every page's text on one thread; stall) | "
                "matches ours/poppler's | close (stall) | load |\n"
                "|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
}

void print(const Row& r)
{
    const double start = median(r.processStart);
    const std::vector<double> floor = [&] {
        std::vector<double> f;
        for (size_t i = 0; i < std::min(r.engineLoad.size(), r.pageRender.size()); ++i)
            f.push_back(r.engineLoad[i] + r.pageRender[i]);
        return f;
    }();
    std::printf(
        "| %s | %d | %.0f (%.0f) / %.0f = **%.2f×** [%.2f×; start %.0f] (stall %.0f) | "
        "%.0f + %.0f (%.0f, **%+.0f**) | %.0f / %.0f = %.2f× (open %.0f; stall %.0f) | "
        "%.0f / %.0f = **%.2f×** (CPU %.0f/%.0f; engine %.0f) | %.0f / %.0f = **%.2f×** (CPU "
        "%.0f/%.0f = %.2f×; engine %.0f; stall %.0f) | %d/%d | %.0f (%.0f) | %.1f–%.1f |\n",
        qPrintable(r.name), r.pages, median(r.firstScreen), median(r.firstSharp),
        median(r.screenRef), ratio(r.firstScreen, r.screenRef),
        median(r.firstScreen) / (median(r.screenRef) - start), start, median(r.openStall),
        median(r.engineLoad), median(r.pageRender), median(r.firstScreenCpu),
        median(minus(r.firstScreenCpu, floor)), median(r.jump), median(r.jumpRef),
        ratio(r.jump, r.jumpRef), median(r.popplerOpen), median(r.jumpStall), median(r.firstMatch),
        median(r.firstMatchRef), ratio(r.firstMatch, r.firstMatchRef), median(r.firstMatchCpu),
        median(r.firstMatchRefCpu), median(r.engineTextFirst), median(r.whole), median(r.wholeRef),
        ratio(r.whole, r.wholeRef), median(r.wholeCpu), median(r.wholeRefCpu),
        ratio(r.wholeCpu, r.wholeRefCpu), median(r.engineTextWhole), median(r.searchStall),
        r.matches, r.popplerMatches, median(r.close), median(r.closeStall), r.loadBefore,
        r.loadAfter);
    std::fflush(stdout);
}

// The search's helpers as the application starts them, or a given count of them (--helpers N;
// 0 reads every page in the application): the page's own searcher is then replaced by one
// over such a search as soon as it is published.
std::optional<int> s_helperCount;

DocumentTextSearcher* searcherOf(Reader& reader)
{
    DocumentTextSearcher* published = reader.searcher();
    if (!published || !s_helperCount || reader.replacedSearcher)
        return published;
    PdfTextHelperOptions options = PdfTextHelperOptions::standard();
    if (*s_helperCount <= 0) {
        options = PdfTextHelperOptions::none();
    } else {
        options.count = *s_helperCount;
        options.pagesPerHelper = 1;
    }
    PdfViewerController* controller = reader.holder.controller();
    auto searcher = std::make_shared<DocumentTextSearcher>(
        std::make_unique<PdfTextSearch>(
            controller, DocumentTextSearcher::contextLength, std::move(options)),
        &reader.holder);
    reader.holder.replaceTextSearcher(searcher);
    reader.replacedSearcher = true;
    return reader.searcher();
}

// Processor ms of the calling thread: the machine's load does not stretch it.
double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The engine alone on the worker: its load of the file, and its drawing of page 1 at `scale`
// pixels per point; processor ms each.
std::pair<double, double> engineAlone(const QString& path, double scale)
{
    return wait(PdfWorker::instance().run<std::pair<double, double>>(
        PdfWorkPriority::lens, [path, scale]() -> std::pair<double, double> {
            QPdfDocument engine;
            double t = threadMs();
            engine.load(path);
            const double load = threadMs() - t;
            if (engine.status() != QPdfDocument::Status::Ready)
                return {load, NAN};
            const QSize size = (engine.pagePointSize(0) * scale).toSize();
            t = threadMs();
            const QImage image = engine.render(0, size);
            return {load, image.isNull() ? NAN : threadMs() - t};
        }));
}

// The engine alone on the worker, one thread: its load of the file and the text of every page
// in order, processor ms until the text of the first page holding `query` and until the last.
std::pair<double, double> engineTextAlone(const QString& path, const QString& query)
{
    return wait(PdfWorker::instance().run<std::pair<double, double>>(
        PdfWorkPriority::lens, [path, query]() -> std::pair<double, double> {
            const double start = threadMs();
            QPdfDocument engine;
            engine.load(path);
            double first = NAN;
            for (int page = 0; page < engine.pageCount(); ++page) {
                const QString text = engine.getAllText(page).text();
                if (std::isnan(first) && text.contains(query, Qt::CaseInsensitive))
                    first = threadMs() - start;
            }
            return {first, threadMs() - start};
        }));
}

// A one-page blank file, for what poppler's tools cost before they open anything.
QString blankFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("blank.pdf");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        const std::string bytes = pdf_fixtures::buildLargePdf(1);
        file.write(bytes.data(), qint64(bytes.size()));
    }
    return path;
}

Row measure(const QString& path, int repetitions, bool viewing, bool searching)
{
    Row row;
    row.name = QFileInfo(path).fileName();
    row.mb = double(QFileInfo(path).size()) / 1e6;
    row.loadBefore = loadAverage();
    QTemporaryDir out;
    const QString blank = blankFile(out);
    for (int rep = 0; rep < repetitions; ++rep) {
        const bool popplerFirst = rep % 2 == 1;
        if (viewing) {
            // Ours: the first screen, a far jump, the close.
            std::optional<Reader> reader;
            reader.emplace();
            StallMeter stall;
            stall.start();
            const double cpuBefore = cpuMs();
            const std::map<QString, double> threadsBefore = threadCpuMs();
            const qint64 openStart = clock().nsecsElapsed();
            reader->open(path);
            runUntil([&] { return reader->sharpAfter(openStart).has_value(); });
            row.firstScreenCpu.push_back(cpuMs() - cpuBefore);
            if (qEnvironmentVariableIsSet("VELORAN_BENCH_TRACE"))
                std::fprintf(stderr, "first screen, processor ms by thread: %s\n",
                    qPrintable(threadCpuSince(threadsBefore)));
            const auto [firstSharp, stays] = reader->waitStaysSharp(openStart);
            row.openStall.push_back(double(stall.stop()));
            if (qEnvironmentVariableIsSet("VELORAN_BENCH_TRACE"))
                std::fprintf(stderr,
                    "first screen: opened at %.0f ms, ready at %.0f, sharp at %.0f\n",
                    double(reader->loadedNs - openStart) / 1e6,
                    double(reader->readyNs - openStart) / 1e6, firstSharp);
            row.firstSharp.push_back(firstSharp);
            row.firstScreen.push_back(stays);
            if (const QString shots = qEnvironmentVariable("VELORAN_BENCH_SHOTS");
                !shots.isEmpty() && rep == 0) {
                reader->window.grab().save(
                    QDir(shots).filePath(QFileInfo(path).completeBaseName() + "-open.png"));
            }
            row.pages = reader->controller().pageCount();
            const QString dpi = QString::number(72 * reader->resolution(), 'f', 2);
            const double scale = reader->resolution();
            const auto [screenFirst, screenLast] = reader->visiblePages();

            // A page not seen before in any repetition: spread over the second half.
            const int target = std::min(
                row.pages / 2 + (rep * row.pages) / (2 * repetitions + 1) + 1, row.pages);
            StallMeter jumpStall;
            jumpStall.start();
            const qint64 jumpStart = clock().nsecsElapsed();
            auto jumping = reader->controller().goToPage(target);
            row.jump.push_back(reader->waitSharp(jumpStart));
            row.jumpStall.push_back(double(jumpStall.stop()));
            (void)jumping;
            const auto [a, b] = reader->visiblePages();
            if (const QString shots = qEnvironmentVariable("VELORAN_BENCH_SHOTS");
                !shots.isEmpty() && rep == 0) {
                reader->window.grab().save(
                    QDir(shots).filePath(QFileInfo(path).completeBaseName() + "-jump.png"));
            }
            StallMeter closeStall;
            closeStall.start();
            const qint64 closeStart = clock().nsecsElapsed();
            reader.reset();
            drainWorker();
            row.close.push_back(msSince(closeStart));
            row.closeStall.push_back(double(closeStall.stop()));

            // The engine alone, then poppler (sides alternate: the engine's own figures are a
            // floor, not a side, and run with ours).
            const auto poppler = [&] {
                row.processStart.push_back(
                    runTimed("pdftoppm", {"-r", dpi, blank, out.filePath("s")}).wall);
                row.screenRef.push_back(runTimed("pdftoppm",
                    {"-f", QString::number(screenFirst + 1), "-l", QString::number(screenLast + 1),
                        "-r", dpi, path, out.filePath("p")})
                                            .wall);
                // An empty page range: poppler opens the file, then finds nothing to draw.
                const double open = row.pages > 1
                    ? runTimed("pdftoppm", {"-f", "2", "-l", "1", path, out.filePath("o")}).wall
                    : 0;
                row.popplerOpen.push_back(open);
                row.jumpRef.push_back(
                    runTimed("pdftoppm",
                        {"-f", QString::number(a + 1), "-l", QString::number(b + 1), "-r", dpi,
                            path, out.filePath("j")})
                        .wall
                    - open);
            };
            const auto engine = [&] {
                const auto [load, render] = engineAlone(path, scale);
                row.engineLoad.push_back(load);
                row.pageRender.push_back(render);
            };
            if (popplerFirst) {
                poppler();
                engine();
            } else {
                engine();
                poppler();
            }
        }
        if (!searching)
            continue;
        if (rep == 0) {
            // Once: a whole document's text takes the engine seconds on a long manual.
            const auto [first, whole] = engineTextAlone(path, searchQuery);
            row.engineTextFirst.push_back(first);
            row.engineTextWhole.push_back(whole);
        }
        const auto ours = [&] {
            const double cpuBefore = cpuMs();
            std::optional<Reader> reader;
            reader.emplace();
            StallMeter stall;
            stall.start();
            const qint64 start = clock().nsecsElapsed();
            reader->open(path);
            // The query is typed as soon as the page offers its searcher.
            runUntil([&] { return reader->searcher() != nullptr; });
            DocumentTextSearcher* searcher = searcherOf(*reader);
            if (!searcher)
                return;
            const qint64 published = clock().nsecsElapsed();
            searcher->startTextSearch(searchQuery);
            runUntil([&] { return !searcher->matches().isEmpty() || !searcher->isSearching(); });
            const qint64 found = clock().nsecsElapsed();
            runUntil(
                [&] { return searcher->currentIndex().has_value() || !searcher->isSearching(); });
            const qint64 jumped = clock().nsecsElapsed();
            if (qEnvironmentVariableIsSet("VELORAN_BENCH_TRACE"))
                std::fprintf(stderr,
                    "first match: searcher at %.0f ms, first match found at %.0f, current at "
                    "%.0f\n",
                    double(published - start) / 1e6, double(found - start) / 1e6,
                    double(jumped - start) / 1e6);
            if (searcher->currentIndex()) {
                const int matchPage = searcher->matches()[*searcher->currentIndex()].pageNumber;
                const auto [shownFirst, shownLast] = reader->visiblePages();
                const int waiting = PdfWorker::instance().pendingCount();
                row.firstMatch.push_back(reader->waitSharp(jumped) + double(jumped - start) / 1e6);
                if (qEnvironmentVariableIsSet("VELORAN_BENCH_TRACE"))
                    std::fprintf(stderr,
                        "first match on page %d, pages %d-%d shown, %d jobs with the worker at "
                        "the jump, sharp at %.0f\n",
                        matchPage, shownFirst + 1, shownLast + 1, waiting, row.firstMatch.back());
            }
            row.firstMatchCpu.push_back(cpuMs() - cpuBefore);
            runUntil([&] { return !searcher->isSearching(); });
            row.whole.push_back(msSince(start));
            row.searchStall.push_back(double(stall.stop()));
            row.matches = int(searcher->matches().size());
            // The helpers are reaped with the page, so their processor time counts.
            reader.reset();
            row.wholeCpu.push_back(cpuMs() - cpuBefore);
            drainWorker();
        };
        const auto poppler = [&] {
            const Timed first = runTimed("sh",
                {"-c", "pdftotext \"$0\" - | grep -m1 -i -F \"$1\" > /dev/null", path,
                    searchQuery});
            row.firstMatchRef.push_back(first.wall);
            row.firstMatchRefCpu.push_back(first.cpu);
            const Timed whole = runTimed("sh",
                {"-c", "pdftotext \"$0\" - | grep -o -i -F \"$1\" | wc -l", path, searchQuery});
            row.wholeRef.push_back(whole.wall);
            row.wholeRefCpu.push_back(whole.cpu);
            row.popplerMatches = whole.output.trimmed().toInt();
        };
        if (popplerFirst) {
            poppler();
            ours();
        } else {
            ours();
            poppler();
        }
    }
    row.loadAfter = loadAverage();
    return row;
}

void scroll(const QString& path)
{
    const auto budget = std::make_shared<PdfImageCacheBudget>(240 * 1024 * 1024);
    const qint64 before = residentBytes();
    qint64 peakCache = 0, peakRss = 0, limit = 0;
    QStringList quarters; // resident size as each quarter of the document has been shown
    QString heapAtEnd;
    QElapsedTimer t;
    t.start();
    {
        Reader reader;
        reader.open(path);
        reader.waitStaysSharp(0);
        PdfViewerParams params = reader.controller().params();
        params.sharedImageCacheBudget = budget;
        limit = params.imageCacheBytes;
        reader.controller().setParams(params);
        const double height = reader.controller().documentSize().height();
        int quarter = 1;
        while (reader.controller().visibleRect().bottom() < height - 1) {
            const qint64 mark = clock().nsecsElapsed();
            reader.controller().scrollBy({0, double(viewSize.height())});
            reader.waitSharp(mark);
            peakCache = std::max(peakCache, reader.viewer->imageCacheBytes());
            peakRss = std::max(peakRss, residentBytes());
            if (reader.controller().visibleRect().bottom() >= quarter * height / 4 - 1) {
                quarters.append(QString::number(residentBytes() / 1048576.0, 'f', 0));
                ++quarter;
            }
        }
        heapAtEnd = heapState();
    }
    // What the worker still holds of the closed document goes with its last job.
    drainWorker();
    std::printf("scroll %s: %.0f s, cache peak %.1f MiB (budget %.0f); resident: before %.0f MiB, "
                "at each quarter %s MiB, peak %.0f MiB, after closing %.0f MiB; at the end (%s), "
                "after closing (%s)\n",
        qPrintable(QFileInfo(path).fileName()), t.elapsed() / 1000.0, peakCache / 1048576.0,
        limit / 1048576.0, before / 1048576.0, qPrintable(quarters.join(" / ")),
        peakRss / 1048576.0, settledResidentBytes() / 1048576.0, qPrintable(heapAtEnd),
        qPrintable(heapState()));
    std::fflush(stdout);
}

// Resident bytes of a process from /proc/<pid>/statm (cheap enough to sample every few ms).
qint64 statmResident(const QByteArray& pid)
{
    FILE* f = std::fopen(("/proc/" + pid + "/statm").constData(), "r");
    if (!f)
        return 0;
    long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

// The value of a "Name: N kB" line of a /proc file, in bytes.
qint64 procKib(const QByteArray& file, const char* format)
{
    FILE* f = std::fopen(file.constData(), "r");
    if (!f)
        return 0;
    char line[256];
    long long kib = -1;
    while (kib < 0 && std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, format, &kib) != 1)
            kib = -1;
    }
    std::fclose(f);
    return kib > 0 ? kib * 1024 : 0;
}

// Proportional resident bytes of a process (Pss in /proc/<pid>/smaps_rollup): pages it shares
// with others (the document's memory file the helpers map together, libraries) count once
// in all, split between the processes sharing them.
qint64 proportionalResident(const QByteArray& pid)
{
    return procKib("/proc/" + pid + "/smaps_rollup", "Pss: %lld kB");
}

// Samples the resident memory of this process and the proportional resident memory of its
// children (the page-text helpers) every millisecond on a thread of its own, keeping the peak
// of their sum.
class MemorySampler
{
public:
    MemorySampler()
        : m_thread([this] {
            while (!m_stop) {
                const qint64 self = statmResident("self");
                qint64 children = 0, childrenPrivate = 0;
                for (const QString& task :
                    QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    QFile list("/proc/self/task/" + task + "/children");
                    if (!list.open(QIODevice::ReadOnly))
                        continue;
                    for (const QByteArray& pid : list.readAll().split(' ')) {
                        if (!pid.trimmed().isEmpty()) {
                            children += proportionalResident(pid.trimmed());
                            childrenPrivate += procKib(
                                "/proc/" + pid.trimmed() + "/status", "RssAnon: %lld kB");
                        }
                    }
                }
                m_peakSelf = std::max(m_peakSelf.load(), self);
                m_peakChildren = std::max(m_peakChildren.load(), children);
                m_peakChildrenPrivate = std::max(m_peakChildrenPrivate.load(), childrenPrivate);
                m_peakSum = std::max(m_peakSum.load(), self + children);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    { }
    ~MemorySampler() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 peakSelf() const { return m_peakSelf; }
    qint64 peakChildren() const { return m_peakChildren; }
    // Their private resident memory (what the page-text helpers' budget holds).
    qint64 peakChildrenPrivate() const { return m_peakChildrenPrivate; }
    qint64 peakSum() const { return m_peakSum; }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<qint64> m_peakSelf {0}, m_peakChildren {0}, m_peakChildrenPrivate {0},
        m_peakSum {0};
    std::thread m_thread;
};

// Peak resident bytes of a command run to its end, as GNU time reports it. (Our own wait4()
// would count this process's memory as the child's: posix_spawn's child runs in our address
// space until it starts the command.)
qint64 peakResidentOf(const QStringList& command)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start("/usr/bin/time", QStringList {"-f", "%M"} + command);
    p.waitForFinished(600000);
    const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
    return lines.last().trimmed().toLongLong() * 1024;
}

// This process's resident high-water mark, and its reset to the resident size now.
qint64 residentHighWaterMark()
{
    return procKib("/proc/self/status", "VmHWM: %lld kB");
}
void resetResidentHighWaterMark()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A search for "the" over the whole document right after opening it in the reader's page:
// the peak of this process's resident memory above where it stood before the open, plus the
// helpers', against pdftotext's own peak on the same file, whole and above a one-page file's.
void searchMemory(const QString& path)
{
    drainWorker();
    QTemporaryDir out;
    const QString blank = blankFile(out);
    int matches = 0;
    qint64 before = 0, highWater = 0;
    MemorySampler sampler;
    {
        Reader reader;
        before = residentBytes();
        resetResidentHighWaterMark();
        reader.open(path);
        runUntil([&] { return reader.searcher() != nullptr; });
        if (DocumentTextSearcher* searcher = searcherOf(reader)) {
            searcher->startTextSearch(searchQuery);
            runUntil([&] { return !searcher->isSearching(); });
            matches = int(searcher->matches().size());
        }
        highWater = residentHighWaterMark();
    }
    sampler.stop();
    const qint64 poppler = peakResidentOf({"pdftotext", path, "-"});
    const qint64 popplerBase = peakResidentOf({"pdftotext", blank, "-"});
    const qint64 rise = std::max(highWater, sampler.peakSelf()) - before;
    const qint64 ours = std::max(rise, sampler.peakSum() - before);
    std::printf(
        "search memory %s (%d matches): application +%.0f MiB above its %.0f MiB (high-water "
        "mark), helpers up to %.0f MiB (proportional; %.0f MiB private), both at once up to "
        "%.0f MiB; "
        "pdftotext %.0f MiB whole (%.0f above a one-page file's %.0f): ours / pdftotext's "
        "whole = %.2f×, ours / its rise = %.2f×\n",
        qPrintable(QFileInfo(path).fileName()), matches, rise / 1048576.0, before / 1048576.0,
        sampler.peakChildren() / 1048576.0, sampler.peakChildrenPrivate() / 1048576.0,
        ours / 1048576.0, poppler / 1048576.0, (poppler - popplerBase) / 1048576.0,
        popplerBase / 1048576.0, double(ours) / double(poppler),
        double(ours) / double(std::max<qint64>(1, poppler - popplerBase)));
    std::fflush(stdout);
}

void reopen(const QString& path, int times)
{
    std::vector<qint64> rss;
    std::vector<double> closeStalls;
    const qint64 before = residentBytes();
    for (int i = 0; i < times; ++i) {
        // As the reader shows it: its page until the first screen is sharp, with its outline
        // and the first page's links.
        std::optional<Reader> reader;
        reader.emplace();
        reader->open(path);
        reader->waitStaysSharp(0);
        if (const PdfDocumentRef document = reader->controller().document()) {
            (void)wait(document->loadOutline());
            (void)wait(document->loadLinks(0));
        } else {
            return;
        }
        StallMeter closing;
        closing.start();
        reader.reset();
        // Whatever the worker still holds of the closed document goes with its last job.
        drainWorker();
        rss.push_back(settledResidentBytes());
        closeStalls.push_back(double(closing.stop()));
    }
    std::printf("reopen %s ×%d (reader's page, first screen sharp, outline, links of page 1, "
                "close): resident before %.0f MiB, after the 1st %.0f MiB, 10th %.0f MiB, last "
                "%.0f MiB (%s); longest GUI-thread gap from closing until the memory is back: "
                "median %.0f ms, worst %.0f ms\n",
        qPrintable(QFileInfo(path).fileName()), times, before / 1048576.0, rss.front() / 1048576.0,
        rss[std::min<size_t>(9, rss.size() - 1)] / 1048576.0, rss.back() / 1048576.0,
        qPrintable(heapState()), median(closeStalls),
        *std::max_element(closeStalls.begin(), closeStalls.end()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        // Before the application object: the window's device pixel ratio.
        if (std::string(argv[i]) == "--scale")
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PdfWorker::initialize();
    QString folder = QDir::homePath() + "/.cache/veloran-benchmark-pdfs/documents";
    int repetitions = 5;
    bool scrolling = false;
    bool searching = true;
    bool viewing = true;
    bool searchPeaks = false;
    int reopenTimes = 0;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--repetitions" && i + 1 < args.size())
            repetitions = std::max(0, args[++i].toInt());
        else if (args[i] == "--view-only")
            searching = false;
        else if (args[i] == "--helpers" && i + 1 < args.size())
            s_helperCount = args[++i].toInt();
        else if (args[i] == "--scale" && i + 1 < args.size())
            ++i; // read above
        else if (args[i] == "--search-only")
            viewing = false;
        else if (args[i] == "--scroll")
            scrolling = true;
        else if (args[i] == "--search-memory")
            searchPeaks = true;
        else if (args[i] == "--reopen" && i + 1 < args.size())
            reopenTimes = args[++i].toInt();
        else
            folder = args[i];
    }
    QStringList files;
    const QFileInfo given(folder);
    if (given.isFile())
        files = {given.absoluteFilePath()};
    for (const QFileInfo& f : QDir(folder).entryInfoList({"*.pdf"}, QDir::Files, QDir::Name))
        files.append(f.absoluteFilePath());
    if (files.isEmpty()) {
        std::fprintf(
            stderr, "no PDF files in %s (run tools/benchmark_pdfs/fetch)\n", qPrintable(folder));
        return 1;
    }
    std::printf("cores: %d, device pixel ratio %.1f\n", QThread::idealThreadCount(),
        qApp->devicePixelRatio());
    {
        // The first window, fonts and engine of the run are made before anything is timed.
        QTemporaryDir warm;
        Reader reader;
        reader.open(blankFile(warm));
        reader.waitStaysSharp(0);
    }
    drainWorker();
    if (repetitions > 0) {
        printHeader(repetitions);
        for (const QString& file : files) {
            // What the machine alone does to the event loop: the longest gap while idle for 1 s.
            StallMeter idle;
            idle.start();
            QElapsedTimer t;
            t.start();
            runUntil([&] { return t.elapsed() >= 1000; });
            std::printf("(idle event loop, longest gap: %lld ms)\n", idle.stop());
            print(measure(file, repetitions, viewing, searching));
        }
    }
    if (searchPeaks) {
        for (const QString& file : files)
            searchMemory(file);
    }
    if (scrolling) {
        for (const QString& file : files)
            scroll(file);
    }
    if (reopenTimes > 0) {
        for (const QString& file : files)
            reopen(file, reopenTimes);
    }
    return 0;
}
