// The hostile test pages in the real embedded page, one view for all, as the application
// composes it: for each page, the GUI thread's longest stall from the load through a few
// seconds of the page's life and a search, the resident memory of the application and of the
// page's process afterwards, and the time of our search (from the query to the first mark on
// the page) beside the engine's own find-in-page on the same page.
#include "support/hostile_web_page_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineFindTextResult>
#include <QWebEngineScript>
#include <benchmark/benchmark.h>

using namespace veloran;

namespace {

std::unique_ptr<test::HostileWebPageSession> session;

// Waits without QTest's 10 ms sleeps, so that times are not rounded up to them.
template<class Predicate> bool waitFor(Predicate predicate, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!predicate()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int markCount()
{
    std::optional<QVariant> result;
    session->controller()->runJavaScript(
        QStringLiteral("document.querySelectorAll('veloran-highlight').length"),
        QWebEngineScript::ApplicationWorld, [&result](const QVariant& value) { result = value; });
    waitFor([&] { return result.has_value(); }, 60000);
    return result.value_or(QVariant()).toInt();
}

void BM_HostilePage(benchmark::State& state, QString name, QString query)
{
    for (auto _ : state) {
        if (!session->open(name)) {
            state.SkipWithError("the page did not load");
            return;
        }
        // A few seconds of the page's own life (its loops, its busy script).
        QElapsedTimer life;
        life.start();
        waitFor([&] { return life.elapsed() > 3000; }, 4000);

        QElapsedTimer clock;
        clock.start();
        session->navigation()->search(query);
        const bool marked = waitFor(
            [&] {
                return !session->navigation()->isLoadingText()
                    && !session->navigation()->matches().isEmpty() && markCount() > 0;
            },
            120000);
        const double search = clock.nsecsElapsed() / 1e6;
        const qsizetype matches = session->navigation()->matches().size();
        session->navigation()->clearSearch();
        waitFor([&] { return markCount() == 0; }, 60000);

        bool found = false;
        clock.restart();
        session->controller()->findText(
            query, {}, [&](const QWebEngineFindTextResult&) { found = true; });
        waitFor([&] { return found; }, 120000);
        const double find = clock.nsecsElapsed() / 1e6;
        found = false;
        session->controller()->findText(
            QString(), {}, [&](const QWebEngineFindTextResult&) { found = true; });
        waitFor([&] { return found; }, 60000);

        state.SetIterationTime(search / 1000);
        state.counters["longest_gui_stall_ms"] = double(session->stalls.longestStallMs);
        state.counters["app_MiB"] = session->applicationKb() / 1024.0;
        state.counters["page_process_MiB"] = session->pageProcessKb() / 1024.0;
        state.counters["search_ms"] = marked ? search : -1;
        state.counters["findText_ms"] = find;
        state.counters["matches"] = double(matches);
        state.counters["modal_boxes"] = session->stalls.modalBoxes;
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    session = std::make_unique<test::HostileWebPageSession>();
    if (!session->settled()) {
        std::fprintf(stderr, "the first page did not load\n");
        return 1;
    }
    const std::pair<const char*, const char*> pages[] = {
        {"alerts.html", "needle"},
        {"window_open.html", "needle"},
        {"large_dom.html", "needle"},
        {"surrogates.html", "needle"},
        {"links.html", "needle"},
        {"media_frames.html", "needle"},
        {"busy_script.html", "needle"},
        {"strict_csp.html", "needle"},
        // Last: the view does not always settle on this page yet, which would stop the pages
        // after it.
        {"channel_flood.html", "needle"},
    };
    for (const auto& [page, query] : pages) {
        benchmark::RegisterBenchmark(
            (QStringLiteral("BM_HostilePage/") + QString::fromLatin1(page)).toStdString().c_str(),
            BM_HostilePage, QString::fromLatin1(page), QString::fromLatin1(query))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session.reset();
    return 0;
}
