// The shell's first frame with the Resources hub's six web pages built, beside the same shell
// whose web panels are plain cards (no web view); the first frame must not wait for the pages
// to load, nor for their views to be made (which starts the web engine). Then the memory of the six
// live pages once loaded: the peak resident memory of this process and of the web engine's helper
// processes, summed.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.

#include "app/pages/embedded_web_view_page.h"
#include "app/pages/resources_hub_page.h"
#include "app/services/web_view_platform.h"
#include "engine/binary_messenger.h"
#include "host/channels/web_view_media_channel.h"
#include "host/channels/web_view_zoom_channel.h"
#include "platform/web_engine_view_factory.h"
#include "support/app_shell_harness.h"
#include "support/composed_services.h"
#include "support/https_test_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>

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
    explicit Composition(bool webPages)
    {
        test::composeWebViewServices(factory, ends.second.get());
        zoomChannel.registerWith(ends.first.get());
        mediaChannel.registerWith(ends.first.get());
        for (int i = 0; i < 6; ++i)
            server.setResponse(QStringLiteral("/page%1").arg(100 + i),
                HttpTestResponse::html(standInPage(100 + i)));
        harness.emplace([this, webPages](AppShellOptions& options) {
            options.resourcesHubPageBuilder = [this, webPages](QWidget* parent,
                                                  const ResourcesHubPageArguments& arguments,
                                                  QWidget* current) {
                ResourcesHubPageConfig config = AppShell::resourcesHubPageConfig(parent, arguments);
                if (webPages) {
                    config.webViewWidgetBuilder = [this](QWidget* panel,
                                                      const ResourcesWebViewPanelArguments& web,
                                                      QWidget* shown) {
                        ResourcesWebViewPanelArguments local = web;
                        local.url = server.plainUrl(QStringLiteral("/page%1").arg(web.destination))
                                        .toString();
                        return EmbeddedWebViewPage::build(panel, local, shown);
                    };
                } else {
                    config.webViewWidgetBuilder = unavailableWebViewWidgetBuilder;
                }
                return ResourcesHubPage::build(parent, std::move(config), current);
            };
        });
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
    std::shared_ptr<WebEngineViewFactory> factory = std::make_shared<WebEngineViewFactory>();
    WebViewZoomChannel zoomChannel {webViewLookupThrough(factory)};
    WebViewMediaChannel mediaChannel {webViewLookupThrough(factory)};
    HttpsTestServer server;
    std::optional<ShellHarness> harness;
};

void firstFrame(benchmark::State& state, bool webPages)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Composition composition(webPages);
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

// Time until all six have loaded, and the memory then.
void BM_SixWebPagesLoaded(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Composition composition(true);
        composition.showFirstFrame();
        const auto loaded = [&] {
            const QList<EmbeddedWebViewPage*> pages = composition.pages();
            return pages.size() == 6
                && std::none_of(pages.begin(), pages.end(),
                    [](EmbeddedWebViewPage* page) { return page->isLoading(); });
        };
        if (!QTest::qWaitFor(loaded, 180000))
            state.SkipWithError("the six pages did not load");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["rssMB"] = double(treeMemoryKb("VmRSS")) / 1024;
        state.counters["peakRssMB"] = double(treeMemoryKb("VmHWM")) / 1024;
    }
}
BENCHMARK(BM_SixWebPagesLoaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
