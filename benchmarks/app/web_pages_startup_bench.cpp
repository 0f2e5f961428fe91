// The shell's first frame with the Resources hub's six web pages built, beside the same shell
// whose web panels are plain cards (no web view); the first frame must not wait for the pages
// to load, nor for their views to be made (which starts the web engine). Then the pages
// loading from a cold start (a new process each time, a fresh profile folder): one page alone
// beside the six, until every page has loaded, with the resident memory of this process and the
// web engine's helper processes summed, and how many of those processes run.
//
// Each cold start prints its pages' timeline to stderr.

#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/web_pages/web_view_platform.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "engine/binary_messenger.h"
#include "host/channels/web_view_media_channel.h"
#include "host/channels/web_view_zoom_channel.h"
#include "platform/widgets/web_engine_view_factory.h"
#include "support/app_shell_harness.h"
#include "support/composed_services.h"
#include "support/https_test_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

using namespace veloran;
using namespace veloran::test;

QByteArray standInPage(int number)
{
    QByteArray body;
    for (int section = 1; section <= 12; ++section) {
        body += "<h2>Section " + QByteArray::number(section) + "</h2><p>";
        for (int line = 0; line < 8; ++line)
            body += "Words of page " + QByteArray::number(number) + " to search for. ";
        body += "</p>";
    }
    return "<!DOCTYPE html><html><head><title>Page " + QByteArray::number(number)
        + "</title></head><body>" + body + "</body></html>";
}

// The sum over this process and its descendants of one /proc/<pid>/status field, in kB.
qint64 treeMemoryKb(const QByteArray& field)
{
    QMap<qint64, qint64> parents;
    QMap<qint64, qint64> values;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents[pid] = line.mid(5).trimmed().toLongLong();
            else if (line.startsWith(field + ':'))
                values[pid] = line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
        }
    }
    const qint64 self = QCoreApplication::applicationPid();
    qint64 total = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        for (qint64 at = it.key(); at > 1; at = parents.value(at, 0)) {
            if (at == self) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

class Composition
{
public:
    // `webPages` of the six web destinations get their page (the first ones); the others are
    // plain cards. The web views keep their data in `storageFolder`, as the application's do
    // (empty: the engine's default profile).
    explicit Composition(int webPages, const QString& storageFolder = {})
        : factory(storageFolder.isEmpty() ? std::make_shared<WebEngineViewFactory>()
                                          : std::make_shared<WebEngineViewFactory>(storageFolder))
    {
        zoomChannel.registerWith(ends.first.get());
        mediaChannel.registerWith(ends.first.get());
        for (int i = 0; i < 6; ++i)
            server.setResponse(QStringLiteral("/page%1").arg(100 + i),
                HttpTestResponse::html(standInPage(100 + i)));
        harness.emplace(
            [this, webPages](AppShellOptions& options) {
                options.resourcesHubPageBuilder = [this, webPages](QWidget* parent,
                                                      ResourcesHubPageConfig config,
                                                      QWidget* current) {
                    config.webViewWidgetBuilder
                        = [this, webPages, pages = config.webViewWidgetBuilder](QWidget* panel,
                              const ResourcesWebViewPanelArguments& web, QWidget* shown) {
                              // The hub asks again on every refresh: the first destinations asked
                              // for keep their pages.
                              if (!m_webDestinations.contains(web.destination)
                                  && m_webDestinations.size() < webPages)
                                  m_webDestinations.insert(web.destination);
                              if (!m_webDestinations.contains(web.destination))
                                  return unavailableWebViewWidgetBuilder(panel, web, shown);
                              ResourcesWebViewPanelArguments local = web;
                              local.url
                                  = server.plainUrl(QStringLiteral("/page%1").arg(web.destination))
                                        .toString();
                              return pages(panel, local, shown);
                          };
                    return ResourcesHubPage::build(parent, std::move(config), current);
                };
            },
            MyApp::Config {}, ThemeMode::light,
            test::ShellHarness::Host {[this](PluginRegistry& registry) {
                                          test::registerWebViews(
                                              registry, factory, ends.second.get());
                                      },
                ends.second.get()});
    }

    ~Composition()
    {
        harness.reset();
        test::resetComposedServices();
    }

    // Shows the window and runs the event loop to the end of its first frame.
    void showFirstFrame()
    {
        harness->app->show();
        bool framed = false;
        if (QTest::qWaitForWindowExposed(harness->app.get()))
            QTimer::singleShot(0, [&] { framed = true; });
        if (!QTest::qWaitFor([&] { return framed; }, 60000))
            throw std::runtime_error("no first frame");
    }

    QList<EmbeddedWebViewPage*> pages() const
    {
        return harness->app->findChildren<EmbeddedWebViewPage*>();
    }

    std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> ends
        = BinaryMessenger::createPair();
    std::shared_ptr<WebEngineViewFactory> factory;
    WebViewZoomChannel zoomChannel {webViewLookupThrough(factory)};
    WebViewMediaChannel mediaChannel {webViewLookupThrough(factory)};
    HttpsTestServer server;
    std::optional<ShellHarness> harness;

private:
    QSet<int> m_webDestinations;
};

void firstFrame(benchmark::State& state, bool webPages)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Composition composition(webPages ? 6 : 0);
        composition.showFirstFrame();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["webPages"] = double(composition.pages().size());
        // The views (and the web engine with them) come after the frame.
        const QList<EmbeddedWebViewPage*> pages = composition.pages();
        state.counters["webViewsAtFirstFrame"] = double(std::count_if(pages.begin(), pages.end(),
            [](EmbeddedWebViewPage* page) { return page->webView() != nullptr; }));
    }
}

void BM_ShellFirstFrame_SixWebPages(benchmark::State& state)
{
    firstFrame(state, true);
}
BENCHMARK(BM_ShellFirstFrame_SixWebPages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ShellFirstFrame_WebPanelsNotBuilt(benchmark::State& state)
{
    firstFrame(state, false);
}
BENCHMARK(BM_ShellFirstFrame_WebPanelsNotBuilt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// --- loading the pages, from a cold start -------------------------------------------------------

// Waits without QTest::qWaitFor's 10 ms sleeps: the web engine's browser side runs its tasks
// on this thread's event loop, and with a sleep after every turn six pages took 13 s to load
// instead of 1.3 s.
template<class Predicate> bool waitFor(Predicate predicate, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!predicate()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// The web engine's helper processes below this one: how many, and their resident memory in kB.
std::pair<int, qint64> engineProcesses()
{
    QMap<qint64, qint64> parents;
    QMap<qint64, qint64> resident;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents[pid] = line.mid(5).trimmed().toLongLong();
            else if (line.startsWith("VmRSS:"))
                resident[pid] = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    const qint64 self = QCoreApplication::applicationPid();
    int count = 0;
    qint64 kb = 0;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        for (qint64 at = it.value(); at > 1; at = parents.value(at, 0)) {
            if (at == self) {
                count += 1;
                kb += resident.value(it.key());
                break;
            }
        }
    }
    return {count, kb};
}

// One cold start in this process: the window with `count` web pages, until all have loaded.
// Prints one line of figures for the parent and a timeline of the pages to stderr.
int loadOnce(int count)
{
    QTemporaryDir storage;
    QElapsedTimer clock;
    clock.start();
    Composition composition(count, storage.filePath(QStringLiteral("webview")));
    composition.showFirstFrame();
    const double firstFrame = clock.nsecsElapsed() / 1e6;
    struct Moments
    {
        double view = -1;
        double loaded = -1;
    };
    std::map<EmbeddedWebViewPage*, Moments> moments;
    const bool loaded = waitFor(
        [&] {
            const QList<EmbeddedWebViewPage*> pages = composition.pages();
            if (pages.size() != count)
                return false;
            bool all = true;
            for (EmbeddedWebViewPage* page : pages) {
                Moments& m = moments[page];
                if (m.view < 0 && page->webView())
                    m.view = clock.nsecsElapsed() / 1e6;
                if (m.loaded < 0 && page->webView() && !page->isLoading())
                    m.loaded = clock.nsecsElapsed() / 1e6;
                all = all && m.loaded >= 0;
            }
            return all;
        },
        qEnvironmentVariableIntValue("VELORAN_BENCH_LOAD_LIMIT_MS") > 0
            ? qEnvironmentVariableIntValue("VELORAN_BENCH_LOAD_LIMIT_MS")
            : 180000);
    if (!loaded) {
        std::fprintf(stderr, "the %d pages did not load:", count);
        for (EmbeddedWebViewPage* page : composition.pages())
            std::fprintf(stderr, " %s(view %d, loading %d)", qPrintable(page->objectName()),
                page->webView() != nullptr, page->isLoading());
        std::fprintf(stderr, "\n");
        return 1;
    }
    const double allLoaded = clock.nsecsElapsed() / 1e6;
    double views = 0;
    for (const auto& [page, m] : moments)
        views = std::max(views, m.view);
    const auto [helpers, helpersKb] = engineProcesses();
    const double rss = double(treeMemoryKb("VmRSS")) / 1024;
    std::printf("LOADED pages=%d first_frame_ms=%.1f views_made_ms=%.1f all_loaded_ms=%.1f "
                "rss_mb=%.1f peak_rss_mb=%.1f helper_processes=%d helpers_rss_mb=%.1f\n",
        count, firstFrame, views, allLoaded, rss, double(treeMemoryKb("VmHWM")) / 1024, helpers,
        double(helpersKb) / 1024);
    std::fflush(stdout);
    std::vector<std::pair<double, QString>> lines;
    for (const auto& [page, m] : moments) {
        lines.push_back({m.view, QStringLiteral("%1 view made").arg(page->objectName())});
        lines.push_back({m.loaded, QStringLiteral("%1 loaded").arg(page->objectName())});
    }
    std::sort(lines.begin(), lines.end());
    std::fprintf(stderr, "pages=%d, ms from the start: first frame %.1f\n", count, firstFrame);
    for (const auto& [at, what] : lines)
        std::fprintf(stderr, "  %8.1f  %s\n", at, qPrintable(what));
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.empty()   ? 0
        : values.size() % 2 ? values[middle]
                            : (values[middle - 1] + values[middle]) / 2;
}

// Until all pages have loaded, from a cold start: each repetition is a new process (a web
// engine starts once per process, and the user's start is cold), with a fresh profile folder.
// One page alone and the six alternate, so that both see the same machine. Reported: the medians
// of each, and the six against one.
void BM_WebPagesLoaded_ColdStart_OneBesideSix(benchmark::State& state)
{
    const QString self = QCoreApplication::applicationFilePath();
    std::map<int, std::map<QString, std::vector<double>>> figures;
    for (auto _ : state) {
        for (const int count : {1, 6}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(self, {QStringLiteral("--load-pages=%1").arg(count)});
            if (!child.waitForFinished(240000) || child.exitCode() != 0) {
                state.SkipWithError("a cold start failed");
                return;
            }
            for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                if (!line.startsWith("LOADED "))
                    continue;
                for (const QByteArray& field : line.mid(7).split(' ')) {
                    const QList<QByteArray> pair = field.split('=');
                    figures[count][QString::fromLatin1(pair.value(0))].push_back(
                        pair.value(1).toDouble());
                }
            }
        }
        state.SetIterationTime(median(figures[6][QStringLiteral("all_loaded_ms")]) / 1000);
    }
    for (const int count : {1, 6}) {
        for (const auto& [name, values] : figures[count]) {
            if (name != QStringLiteral("pages"))
                state.counters[QStringLiteral("%1_%2").arg(count).arg(name).toStdString()]
                    = median(values);
        }
    }
    state.counters["six_over_one_loaded"] = median(figures[6][QStringLiteral("all_loaded_ms")])
        / median(figures[1][QStringLiteral("all_loaded_ms")]);
}
BENCHMARK(BM_WebPagesLoaded_ColdStart_OneBesideSix)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--load-pages="))
            return loadOnce(argument.mid(13).toInt());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
