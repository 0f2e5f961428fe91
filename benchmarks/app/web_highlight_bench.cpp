// Highlighting every match of a common word on a large page (1 MB of text): from the search
// to the last mark in the page, through the real bridge and page script, beside the engine's
// own find-in-page on the same page in the same run. Also reports the longest gap between
// two frames of the page while the marks are made.
#include "support/bridged_web_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebEngineFindTextResult>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace veloran;

namespace {

const QString query = QStringLiteral("the");

QString largePage()
{
    static const char* const words[] = {"the", "scale", "of", "the", "chord", "and", "root",
        "interval", "cycle", "series", "note", "major", "minor", "tone", "the", "mode", "sharp",
        "flat", "pitch", "class", "triad", "step", "whole", "half"};
    QRandomGenerator random(42);
    QString html
        = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>");
    qsizetype text = 0;
    while (text < 1024 * 1024) {
        QString paragraph;
        for (int i = 0; i < 80; ++i) {
            paragraph += QString::fromLatin1(words[random.bounded(int(std::size(words)))]);
            paragraph += QLatin1Char(' ');
        }
        text += paragraph.size();
        html += QStringLiteral("<p>") + paragraph + QStringLiteral("</p>\n");
    }
    return html + QStringLiteral("</body></html>");
}

// Marks counted as they are added, so that watching costs the page next to nothing.
int markCount(test::BridgedWebPage& web)
{
    return web.evaluate(QStringLiteral("window.benchMarks")).toInt();
}

void countMarks(test::BridgedWebPage& web)
{
    web.evaluate(QStringLiteral(
        "window.benchMarks = document.getElementsByTagName('veloran-highlight').length;"
        "if (!window.benchObserver) {"
        "  window.benchObserver = new MutationObserver(function (records) {"
        "    records.forEach(function (r) {"
        "      r.addedNodes.forEach(function (n) {"
        "        if (n.localName === 'veloran-highlight') window.benchMarks++; });"
        "      r.removedNodes.forEach(function (n) {"
        "        if (n.localName === 'veloran-highlight') window.benchMarks--; }); }); });"
        "  window.benchObserver.observe(document.body, { childList: true, subtree: true }); }"
        "true"));
}

void BM_HighlightAllMatchesOfACommonWord(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.html"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the page");
            return;
        }
        file.write(largePage().toUtf8());
    }
    test::BridgedWebPage web;
    if (!web.load(QUrl::fromLocalFile(path))) {
        state.SkipWithError("the page did not load");
        return;
    }

    double bridgeTotal = 0;
    double findTotal = 0;
    double firstTotal = 0;
    double worstGap = 0;
    qsizetype matches = 0;
    for (auto _ : state) {
        // The engine's own find-in-page, from the request to its answer.
        bool found = false;
        QElapsedTimer clock;
        clock.start();
        web.page()->findText(query, {}, [&](const QWebEngineFindTextResult&) { found = true; });
        if (!QTest::qWaitFor([&] { return found; }, 60000))
            state.SkipWithError("findText did not answer");
        const double find = clock.nsecsElapsed() / 1e6;
        found = false;
        web.page()->findText(QString(), {}, [&](const QWebEngineFindTextResult&) { found = true; });
        (void)QTest::qWaitFor([&] { return found; }, 60000);

        // Ours, from a fresh search (the text is fetched too) to the last mark.
        web.evaluate(
            QStringLiteral("window.benchGap = 0; window.benchRun = true; (function tick(last) {"
                           "  requestAnimationFrame(function (now) {"
                           "    if (last) window.benchGap = Math.max(window.benchGap, now - last);"
                           "    if (window.benchRun) tick(now); }); })(0); true"));
        countMarks(web);
        clock.restart();
        web.navigation->search(query);
        std::optional<double> firstMarks;
        if (!QTest::qWaitFor(
                [&] {
                    const int marks = markCount(web);
                    if (!firstMarks && marks > 0)
                        firstMarks = clock.nsecsElapsed() / 1e6;
                    return !web.navigation->matches().isEmpty()
                        && marks >= web.navigation->matches().size();
                },
                180000))
            state.SkipWithError("the marks did not appear");
        const double bridge = clock.nsecsElapsed() / 1e6;
        worstGap = std::max(worstGap,
            web.evaluate(QStringLiteral("window.benchRun = false; window.benchGap")).toDouble());
        matches = web.navigation->matches().size();
        state.SetIterationTime(bridge / 1000);
        bridgeTotal += bridge;
        firstTotal += firstMarks.value_or(bridge);
        findTotal += find;

        web.navigation->clearSearch();
        (void)QTest::qWaitFor([&] { return markCount(web) == 0; }, 60000);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["bridge_ms"] = bridgeTotal / runs;
    state.counters["first_marks_ms"] = firstTotal / runs;
    state.counters["findText_ms"] = findTotal / runs;
    state.counters["ratio"] = bridgeTotal / findTotal;
    state.counters["worst_frame_gap_ms"] = worstGap;
}
BENCHMARK(BM_HighlightAllMatchesOfACommonWord)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
