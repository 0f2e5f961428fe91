// Highlighting every match of a common word on a large page (1 MB of text), through the real
// bridge and page script, beside the engine's own find-in-page on the same page in the same
// run. Two times from the search: until the highlights are shown (every match on screen is
// marked and the current one is on screen: what the reader sees) and until the last mark far
// away is made. Also reports the longest gap between two frames of the page while the marks
// are made, and how many gaps took longer than two frames.
//
// The engine's find runs in a second view of the same file: it leaves a live range per match
// in its document until the next garbage collection, and every DOM change there pays for
// each of them, which would bill the engine's own bookkeeping to our marks. The application
// never runs the engine's find on a page it highlights.
#include "support/bridged_web_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebEngineFindTextResult>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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

// True when the current mark is on screen and no match of the query on screen is unmarked.
// The page is made of paragraphs: those between the top and the bottom of the screen are
// checked.
bool shown(test::BridgedWebPage& web)
{
    return web
        .evaluate(QStringLiteral(
            "(function () {"
            "  var current = document.querySelector('veloran-highlight[data-veloran-current]');"
            "  if (!current) return false;"
            "  var r = current.getBoundingClientRect();"
            "  if (r.bottom < 0 || r.top > window.innerHeight) return false;"
            "  function paragraphAt(y) {"
            "    var range = document.caretRangeFromPoint(window.innerWidth / 2, y);"
            "    var node = range && range.startContainer;"
            "    while (node && node.localName !== 'p') node = node.parentNode;"
            "    return node; }"
            "  var p = paragraphAt(1); var last = paragraphAt(window.innerHeight - 2);"
            "  if (!p || !last) return false;"
            "  for (; p; p = p.nextElementSibling) {"
            "    for (var n = p.firstChild; n; n = n.nextSibling)"
            "      if (n.nodeType === 3 && /%1/i.test(n.data)) return false;"
            "    if (p === last) break; }"
            "  return true; })()")
                      .arg(query))
        .toBool();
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
    test::BridgedWebPage engineFind;
    if (!web.load(QUrl::fromLocalFile(path)) || !engineFind.load(QUrl::fromLocalFile(path))) {
        state.SkipWithError("the page did not load");
        return;
    }

    std::vector<double> bridgeTimes;
    std::vector<double> findTimes;
    std::vector<double> shownTimes;
    std::vector<double> firstTimes;
    double worstGap = 0;
    int longGaps = 0;
    qsizetype matches = 0;
    for (auto _ : state) {
        // The engine's own find-in-page, from the request to its answer.
        bool found = false;
        QElapsedTimer clock;
        clock.start();
        engineFind.page()->findText(
            query, {}, [&](const QWebEngineFindTextResult&) { found = true; });
        if (!QTest::qWaitFor([&] { return found; }, 60000))
            state.SkipWithError("findText did not answer");
        const double find = clock.nsecsElapsed() / 1e6;
        found = false;
        engineFind.page()->findText(
            QString(), {}, [&](const QWebEngineFindTextResult&) { found = true; });
        (void)QTest::qWaitFor([&] { return found; }, 60000);

        // Ours, from a fresh search (the text is fetched too) to the last mark.
        web.evaluate(
            QStringLiteral("window.benchGap = 0; window.benchLong = 0; window.benchRun = true;"
                           "(function tick(last) {"
                           "  requestAnimationFrame(function (now) {"
                           "    if (last) window.benchGap = Math.max(window.benchGap, now - last);"
                           "    if (last && now - last > 34) window.benchLong++;"
                           "    if (window.benchRun) tick(now); }); })(0); true"));
        countMarks(web);
        clock.restart();
        web.navigation->search(query);
        std::optional<double> firstMarks;
        std::optional<double> shownAt;
        if (!QTest::qWaitFor(
                [&] {
                    const int marks = markCount(web);
                    if (!firstMarks && marks > 0)
                        firstMarks = clock.nsecsElapsed() / 1e6;
                    if (!shownAt && marks > 0 && shown(web))
                        shownAt = clock.nsecsElapsed() / 1e6;
                    return !web.navigation->matches().isEmpty()
                        && marks >= web.navigation->matches().size();
                },
                180000))
            state.SkipWithError("the marks did not appear");
        const double bridge = clock.nsecsElapsed() / 1e6;
        worstGap = std::max(worstGap,
            web.evaluate(QStringLiteral("window.benchRun = false; window.benchGap")).toDouble());
        longGaps += web.evaluate(QStringLiteral("window.benchLong")).toInt();
        matches = web.navigation->matches().size();
        state.SetIterationTime(shownAt.value_or(bridge) / 1000);
        bridgeTimes.push_back(bridge);
        shownTimes.push_back(shownAt.value_or(bridge));
        firstTimes.push_back(firstMarks.value_or(bridge));
        findTimes.push_back(find);

        web.navigation->clearSearch();
        (void)QTest::qWaitFor([&] { return markCount(web) == 0; }, 60000);
    }
    // Medians: one run slowed by the rest of a shared machine must not move the figures.
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["shown_ms"] = median(shownTimes);
    state.counters["all_marks_ms"] = median(bridgeTimes);
    state.counters["first_marks_ms"] = median(firstTimes);
    state.counters["findText_ms"] = median(findTimes);
    state.counters["shown_ratio"] = median(shownTimes) / median(findTimes);
    state.counters["all_marks_ratio"] = median(bridgeTimes) / median(findTimes);
    state.counters["worst_frame_gap_ms"] = worstGap;
    state.counters["gaps_over_2_frames"] = longGaps;
}
BENCHMARK(BM_HighlightAllMatchesOfACommonWord)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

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
