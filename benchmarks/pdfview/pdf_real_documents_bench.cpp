// The reader on real documents, side by side with poppler's command-line tools, one
// document at a time, each pair run back to back (medians of the repetitions):
//   open + first page   the viewer (1000×800 at its fit zoom) from opening the file until the
//                       paint that draws its first screen sharp, against pdftoppm of page 1 at
//                       the viewer's resolution;
//   far jump            a jump to a page not shown before until the pages in view are sharp,
//                       against pdftoppm of those pages at that resolution;
//   first match         a search for "the" started right after opening the file (the open
//                       included) until its first match, against pdftotext + grep -c over
//                       the whole file;
//   whole search        the same search until every match is in, open included;
//   close               from closing the viewer after the jump until the worker has freed the
//                       document's engine;
//   GUI stall           the longest the GUI thread did not run its event loop during the
//                       open + first page, the far jumps and the close (also its worst);
//   Sides alternate: every other repetition runs poppler's side first.
//   scroll (--scroll)   the whole document scrolled a screen at a time, each screen waited
//                       for until sharp: cache peak against its budget and resident memory;
//   VELORAN_BENCH_SHOTS=folder saves the viewer's first screen and first far jump as PNG.
//   reopen (--reopen N) resident memory after opening each document in a viewer until its first
//                       screen is sharp (outline and page 1 links included) and closing it, N
//                       times.
//   search memory (--search-memory)  the search above, from opening the file to its last match:
//                       the peak of the application's resident memory above where it stood
//                       before the open plus its page-text helpers' at the same moment (sampled
//                       every 2 ms), against pdftotext's own peak on the file; then the same
//                       with the document's memory file counted whole, once, however much of it
//                       is mapped where.
//   The scroll, reopen and search-memory lines also give the allocator's bytes in use and
//   bytes freed but held, where they help tell a leak from memory not yet returned.
//
//   pdfview_pdf_real_documents_bench [folder|file] [--repetitions N] [--scroll] [--reopen N]
//       [--search-memory] [--view-only | --search-only] [--helpers N]   (--repetitions 0 skips the
//       table)
//   --view-only leaves out the two search columns (quicker runs while working on the view),
//   --search-only the two view columns. --helpers N searches with N page-text helpers (0: none)
//   instead of the application's own choice.
// folder: the PDFs to measure (default: what tools/benchmark_pdfs/fetch makes). Needs
// poppler-utils (and GNU time for --search-memory).

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/widgets/pdf_viewer_widget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace veloran;

constexpr QSize kViewSize(1000, 800);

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
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.elapsed());
        return m_longest;
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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

double runTimed(const QString& command, const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(command, args);
    p.waitForFinished(600000);
    return double(t.nsecsElapsed()) / 1e6;
}

// The viewer as the reader shows a document, with its own image caches.
struct Viewer
{
    PdfViewerController controller;
    PdfViewerWidget widget {&controller};
    int settled = 0; // paint passes that found every image of a ready view in place
    qint64 settledAtNs = 0; // when the last of them was told (on clock())
    Viewer()
    {
        widget.resize(kViewSize);
        widget.show();
        (void)QTest::qWaitForWindowExposed(&widget);
        QObject::connect(&widget, &PdfViewerWidget::renderingSettled, &widget, [this] {
            if (controller.isReady()) {
                ++settled;
                settledAtNs = clock().nsecsElapsed();
            }
        });
    }
    // Waits for the view to be drawn sharp after what was started since `mark` (the view
    // repaints as images arrive, on its own). Returns the milliseconds from `sinceNs` (on
    // clock()) to the pass that drew it sharp, not counting this check's own pass.
    double waitSharp(int mark, qint64 sinceNs = 0)
    {
        for (;;) {
            runUntil([&] { return settled > mark; });
            const qint64 at = settledAtNs;
            // A settle queued by an earlier pass may arrive late: a pass now has the word.
            mark = settled;
            widget.viewport()->repaint();
            if (controller.isReady() && widget.pendingTileCount() == 0) {
                const qint64 end = at > sinceNs ? at : clock().nsecsElapsed();
                return double(end - sinceNs) / 1e6;
            }
        }
    }
    // Pixels per point of the pages drawn, and the pages in view (indexes).
    double resolution() const { return controller.zoom() * widget.devicePixelRatioF(); }
    std::pair<int, int> visiblePages() const
    {
        int first = -1, last = -1;
        const QRectF view = controller.visibleRect();
        for (int i = 0; i < controller.layout().pageRects.size(); ++i) {
            if (controller.layout().pageRects[i].intersects(view)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return {first, last};
    }
};

struct Row
{
    QString name;
    int pages = 0;
    double mb = 0;
    std::vector<double> open, openRef, openStall, jump, jumpRef, jumpStall, close, closeStall,
        first, whole, textRef;
    int matches = 0;
};

void print(const Row& r)
{
    const auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> rs;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            rs.push_back(a[i] / b[i]);
        return median(rs);
    };
    std::printf("| %s | %d | %.1f | %.0f / %.0f = %.2f× (stall %.0f) | %.0f / %.0f = %.2f× "
                "(stall %.0f) | %.0f (stall %.0f, worst %.0f) | %.0f / %.0f = %.3f× | %.0f / "
                "%.0f = %.2f× (%d) |\n",
        qPrintable(r.name), r.pages, r.mb, median(r.open), median(r.openRef),
        ratio(r.open, r.openRef), median(r.openStall), median(r.jump), median(r.jumpRef),
        ratio(r.jump, r.jumpRef), median(r.jumpStall), median(r.close), median(r.closeStall),
        r.closeStall.empty() ? NAN : *std::max_element(r.closeStall.begin(), r.closeStall.end()),
        median(r.first), median(r.textRef), ratio(r.first, r.textRef), median(r.whole),
        median(r.textRef), ratio(r.whole, r.textRef), r.matches);
    std::fflush(stdout);
}

// The search's helpers as the application starts them, or a given count of them (--helpers N;
// 0 reads every page in the application).
std::optional<int> s_helperCount;

PdfTextHelperOptions searchHelpers()
{
    if (!s_helperCount)
        return PdfTextHelperOptions::standard();
    if (*s_helperCount <= 0)
        return PdfTextHelperOptions::none();
    PdfTextHelperOptions options = PdfTextHelperOptions::standard();
    options.count = *s_helperCount;
    options.pagesPerHelper = 1;
    return options;
}

const QRegularExpression& pattern()
{
    static const QRegularExpression p("\\bthe\\b",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return p;
}

Row measure(const QString& path, int repetitions, bool viewing, bool searching)
{
    Row row;
    row.name = QFileInfo(path).fileName();
    row.mb = double(QFileInfo(path).size()) / 1e6;
    QTemporaryDir out;
    double dpi = 0;
    // The pages in view after a far jump, from the page jumped to (learnt on the first one).
    std::optional<std::pair<int, int>> inViewFromTarget;
    for (int rep = 0; rep < repetitions; ++rep) {
        if (viewing) {
            // A page not seen before in any repetition: spread over the second half.
            const int pagesGuess = row.pages;
            const auto targetOf = [&](int pages) {
                return std::min(pages / 2 + (rep * pages) / (2 * repetitions + 1) + 1, pages);
            };
            // Sides alternate: every other repetition poppler runs first (once the resolution and
            // the pages a jump shows are known).
            const bool popplerFirst = rep % 2 == 1 && dpi > 0 && inViewFromTarget;
            const auto popplerOpen = [&] {
                row.openRef.push_back(runTimed("pdftoppm",
                    {"-f", "1", "-l", "1", "-r", QString::number(dpi, 'f', 2), path,
                        out.filePath("p")}));
            };
            const auto popplerJump = [&](int a, int b) {
                row.jumpRef.push_back(runTimed("pdftoppm",
                    {"-f", QString::number(a + 1), "-l", QString::number(b + 1), "-r",
                        QString::number(dpi, 'f', 2), path, out.filePath("j")}));
            };
            if (popplerFirst) {
                const int target = targetOf(pagesGuess);
                popplerOpen();
                popplerJump(std::max(0, target - 1 + inViewFromTarget->first),
                    std::min(pagesGuess - 1, target - 1 + inViewFromTarget->second));
            }
            // Open + first page, then far jumps, in one viewer, then its close.
            std::optional<Viewer> viewer;
            viewer.emplace();
            StallMeter stall;
            QElapsedTimer t;
            t.start();
            stall.start();
            const int mark = viewer->settled;
            const qint64 openStart = clock().nsecsElapsed();
            auto opening = viewer->controller.openFile(path);
            row.open.push_back(viewer->waitSharp(mark, openStart));
            row.openStall.push_back(double(stall.stop()));
            if (const QString shots = qEnvironmentVariable("VELORAN_BENCH_SHOTS");
                !shots.isEmpty() && rep == 0) {
                viewer->widget.grab().save(
                    QDir(shots).filePath(QFileInfo(path).completeBaseName() + "-open.png"));
            }
            (void)opening;
            row.pages = viewer->controller.pageCount();
            dpi = 72 * viewer->resolution();
            if (!popplerFirst)
                popplerOpen();

            const int target = targetOf(row.pages);
            StallMeter jumpStall;
            t.restart();
            jumpStall.start();
            const int jumpMark = viewer->settled;
            const qint64 jumpStart = clock().nsecsElapsed();
            auto jumping = viewer->controller.goToPage(target);
            row.jump.push_back(viewer->waitSharp(jumpMark, jumpStart));
            row.jumpStall.push_back(double(jumpStall.stop()));
            (void)jumping;
            const auto [a, b] = viewer->visiblePages();
            if (const QString shots = qEnvironmentVariable("VELORAN_BENCH_SHOTS");
                !shots.isEmpty() && rep == 0) {
                viewer->widget.grab().save(
                    QDir(shots).filePath(QFileInfo(path).completeBaseName() + "-jump.png"));
            }
            if (!popplerFirst) {
                popplerJump(a, b);
                inViewFromTarget = std::make_pair(a - (target - 1), b - (target - 1));
            }

            // The close: the viewer and its document go, until the worker has freed the engine.
            StallMeter closeStall;
            t.restart();
            closeStall.start();
            viewer.reset();
            (void)wait(
                PdfWorker::instance().run<int>(PdfWorkPriority::background, [] { return 0; }));
            row.close.push_back(double(t.nsecsElapsed()) / 1e6);
            row.closeStall.push_back(double(closeStall.stop()));
        }
        if (!searching)
            continue;
        // First match and whole search, each from opening the file.
        {
            QElapsedTimer t;
            t.start();
            PdfViewerController controller;
            controller.setViewSize(kViewSize);
            auto opening = controller.openFile(path);
            runUntil([&] { return controller.isReady(); });
            (void)opening;
            PdfTextSearch search(&controller, 81, searchHelpers());
            search.startTextSearch(pattern());
            runUntil([&] { return !search.matches().isEmpty() || !search.isSearching(); });
            row.first.push_back(double(t.nsecsElapsed()) / 1e6);
            runUntil([&] { return !search.isSearching(); });
            row.whole.push_back(double(t.nsecsElapsed()) / 1e6);
            row.matches = int(search.matches().size());
            row.pages = controller.pageCount();
        }
        row.textRef.push_back(
            runTimed("sh", {"-c", "pdftotext \"$0\" - | grep -c -i -w the > /dev/null", path}));
    }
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
        Viewer viewer;
        PdfViewerParams params;
        params.sharedImageCacheBudget = budget;
        limit = params.imageCacheBytes;
        viewer.controller.setParams(params);
        auto opening = viewer.controller.openFile(path);
        viewer.waitSharp(0);
        (void)opening;
        const double height = viewer.controller.documentSize().height();
        int quarter = 1;
        while (viewer.controller.visibleRect().bottom() < height - 1) {
            const int mark = viewer.settled;
            viewer.controller.scrollBy({0, double(kViewSize.height())});
            viewer.waitSharp(mark);
            peakCache = std::max(peakCache, viewer.widget.imageCacheBytes());
            peakRss = std::max(peakRss, residentBytes());
            if (viewer.controller.visibleRect().bottom() >= quarter * height / 4 - 1) {
                quarters.append(QString::number(residentBytes() / 1048576.0, 'f', 0));
                ++quarter;
            }
        }
        heapAtEnd = heapState();
    }
    // What the worker still holds of the closed document goes with its last job.
    (void)wait(PdfWorker::instance().run<int>(PdfWorkPriority::background, [] { return 0; }));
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

// The part of that in shared memory (the document's memory file).
qint64 proportionalShared(const QByteArray& pid)
{
    return procKib("/proc/" + pid + "/smaps_rollup", "Pss_Shmem: %lld kB");
}

// The bytes of the documents' memory files this process holds open, mapped or not, whole.
qint64 documentMemoryFiles()
{
    qint64 bytes = 0;
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System)) {
        char target[256] = {};
        const QByteArray link = ("/proc/self/fd/" + fd).toLatin1();
        if (::readlink(link.constData(), target, sizeof target - 1) <= 0
            || !QByteArray(target).startsWith("/memfd:veloran-pdf-document"))
            continue;
        struct stat status;
        if (::fstat(fd.toInt(), &status) == 0)
            bytes += status.st_size;
    }
    return bytes;
}

// Samples the resident memory of this process and the proportional resident memory of its
// children (the page-text helpers) every 2 ms on a thread of its own, keeping the peak of
// their sum.
class MemorySampler
{
public:
    MemorySampler()
        : m_thread([this] {
            while (!m_stop) {
                const qint64 self = statmResident("self");
                // The same with every memory file counted once, whole, wherever it is mapped.
                const qint64 selfShared = procKib("/proc/self/status", "RssShmem: %lld kB");
                const qint64 files = documentMemoryFiles();
                qint64 children = 0;
                qint64 childrenShared = 0;
                for (const QString& task :
                    QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    QFile list("/proc/self/task/" + task + "/children");
                    if (!list.open(QIODevice::ReadOnly))
                        continue;
                    for (const QByteArray& pid : list.readAll().split(' ')) {
                        if (!pid.trimmed().isEmpty()) {
                            children += proportionalResident(pid.trimmed());
                            childrenShared += proportionalShared(pid.trimmed());
                        }
                    }
                }
                m_peakWhole = std::max(
                    m_peakWhole.load(), self - selfShared + children - childrenShared + files);
                m_peakSelf = std::max(m_peakSelf.load(), self);
                m_peakChildren = std::max(m_peakChildren.load(), children);
                m_peakSum = std::max(m_peakSum.load(), self + children);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
    qint64 peakSum() const { return m_peakSum; }
    qint64 peakWhole() const { return m_peakWhole; }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<qint64> m_peakSelf {0}, m_peakChildren {0}, m_peakSum {0}, m_peakWhole {0};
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

// A search for "the" over the whole document right after opening it: the peak of this
// process's resident memory above where it stood before the open, plus the helpers' at the
// same moment, against pdftotext's own peak on the same file.
void searchMemory(const QString& path)
{
    (void)wait(PdfWorker::instance().run<int>(PdfWorkPriority::background, [] { return 0; }));
    const qint64 before = residentBytes();
    int matches = 0;
    MemorySampler sampler;
    {
        PdfViewerController controller;
        controller.setViewSize(kViewSize);
        auto opening = controller.openFile(path);
        runUntil([&] { return controller.isReady(); });
        (void)opening;
        PdfTextSearch search(&controller, 81, searchHelpers());
        search.startTextSearch(pattern());
        runUntil([&] { return !search.isSearching(); });
        matches = int(search.matches().size());
    }
    sampler.stop();
    const qint64 poppler = peakResidentOf({"pdftotext", path, "-"});
    const qint64 ours = sampler.peakSum() - before;
    const qint64 whole = sampler.peakWhole() - before;
    std::printf("search memory %s (%d matches): peak of the application above its %.0f MiB before "
                "the open plus the helpers at that moment %.0f MiB (application alone up to +%.0f "
                "MiB, helpers alone up to %.0f MiB proportional resident) vs pdftotext's peak %.0f "
                "MiB = %.2f×; with the document's memory file counted whole, once: %.0f MiB = "
                "%.2f×\n",
        qPrintable(QFileInfo(path).fileName()), matches, before / 1048576.0, ours / 1048576.0,
        (sampler.peakSelf() - before) / 1048576.0, sampler.peakChildren() / 1048576.0,
        poppler / 1048576.0, double(ours) / double(poppler), whole / 1048576.0,
        double(whole) / double(poppler));
    std::fflush(stdout);
}

void reopen(const QString& path, int times)
{
    std::vector<qint64> rss;
    std::vector<double> closeStalls;
    const qint64 before = residentBytes();
    for (int i = 0; i < times; ++i) {
        // As the reader shows it: the viewer until its first screen is sharp, the outline and
        // the first page's links.
        std::optional<Viewer> viewer;
        viewer.emplace();
        auto opening = viewer->controller.openFile(path);
        viewer->waitSharp(0);
        (void)opening;
        if (const PdfDocumentRef document = viewer->controller.document()) {
            (void)wait(document->loadOutline());
            (void)wait(document->loadLinks(0));
        } else {
            return;
        }
        StallMeter closing;
        closing.start();
        viewer.reset();
        // Whatever the worker still holds of the closed document goes with its last job.
        (void)wait(PdfWorker::instance().run<int>(PdfWorkPriority::background, [] { return 0; }));
        rss.push_back(settledResidentBytes());
        closeStalls.push_back(double(closing.stop()));
    }
    std::printf("reopen %s ×%d (viewer, first screen sharp, outline, links of page 1, close): "
                "resident before %.0f MiB, after the 1st %.0f MiB, 10th %.0f MiB, last %.0f MiB "
                "(%s); longest GUI-thread gap from closing until the memory is back: median %.0f "
                "ms, worst %.0f ms\n",
        qPrintable(QFileInfo(path).fileName()), times, before / 1048576.0, rss.front() / 1048576.0,
        rss[std::min<size_t>(9, rss.size() - 1)] / 1048576.0, rss.back() / 1048576.0,
        qPrintable(heapState()), median(closeStalls),
        *std::max_element(closeStalls.begin(), closeStalls.end()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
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
    if (repetitions > 0) {
        std::printf("Milliseconds, ours / poppler's = ratio (median of %d; stall = longest "
                    "GUI-thread gap, ms)\n",
            repetitions);
        std::printf(
            "| document | pages | MB | open + first page vs pdftoppm page 1 | far jump "
            "until sharp vs pdftoppm of the pages in view | close until the engine is freed | "
            "first \"the\" from opening vs pdftotext+grep | whole search from opening vs "
            "pdftotext+grep (matches) |\n"
            "|---|---|---|---|---|---|---|---|\n");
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
