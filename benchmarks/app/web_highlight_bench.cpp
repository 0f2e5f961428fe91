// Highlighting every match of a common word on a large page (1 MB of text), through the real
// bridge and page script, beside the engine's own find-in-page (QWebEnginePage::findText) on the
// same page in the same run. Every repetition does the whole work from the user's request: our
// search reads the page's text anew, matches it, sends the matches and marks them; the engine's
// find starts a new find session. Figures, each a median over the repetitions:
//   all_marked_ms      (the headline) from the search to the last mark on the page;
//   screen_marked_ms   from the search until every match on screen is marked and the current
//                      one is on screen (what the reader sees first);
//   first_mark_ms      from the search to the first mark;
//   findText_ms        from the engine's find request to its answer (the match count, every
//                      match found and marked by the engine);
//   *_ratio            each of ours over findText_ms;
//   longest_frame_gap_ms, findText_longest_frame_gap_ms: the longest time between two frames of
//                      the page while the work runs (from the request to its end), ours and the
//                      engine's; gaps_over_2_frames counts our gaps over 34 ms in all runs.
// A table of the same figures with the machine's load follows the run on stderr.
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
#include <QWebEngineScript>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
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

// Waits like QTest::qWaitFor, but without its 10 ms sleeps between looks: the web channel's
// messages reach the application as fast as in its own event loop, not one per sleep.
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

// A value read in the application's script world, waited for as above.
QVariant evaluate(test::BridgedWebPage& web, const QString& script)
{
    std::optional<QVariant> result;
    web.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
        [&result](const QVariant& value) { result = value; });
    if (!waitFor([&] { return result.has_value(); }, 60000))
        return QVariant();
    return *result;
}

// Wall-clock milliseconds, comparable with the page's performance.timeOrigin + now().
double epochMs()
{
    return std::chrono::duration<double, std::milli>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Moment
{
    double at; // ms after the search
    QString what;
};

// One run's timeline: the page script's slices (grouped while the same kind repeats), the
// application's steps and the long frames, in order of time.
void printTimeline(test::BridgedWebPage& web, double searchedAt, std::vector<Moment> moments)
{
    const double origin
        = evaluate(web, QStringLiteral("performance.timeOrigin")).toDouble() - searchedAt;
    const QVariantList entries
        = evaluate(web, QStringLiteral("window.__veloranNavigationOptions.timeline")).toList();
    struct Run
    {
        QString kind;
        double start = 0;
        double end = 0;
        int count = 0;
        double longest = 0;
        double busy = 0;
        double units = 0;
    };
    std::vector<Run> runs;
    std::map<QString, Run> totals;
    for (const QVariant& entry : entries) {
        const QVariantList e = entry.toList();
        const QString kind = e.value(0).toString();
        const double start = e.value(1).toDouble() + origin;
        const double duration = e.value(2).toDouble();
        const double units = e.value(3).toDouble();
        Run& total = totals[kind];
        total.count += 1;
        total.busy += duration;
        total.longest = std::max(total.longest, duration);
        total.units += units;
        if (kind == QStringLiteral("layout"))
            continue;
        if (duration > 30)
            moments.push_back({start,
                QStringLiteral("page %1 slice of %2 ms, units %3")
                    .arg(kind)
                    .arg(duration, 0, 'f', 1)
                    .arg(units)});
        if (runs.empty() || runs.back().kind != kind)
            runs.push_back({kind, start, start, 0, 0, 0, 0});
        Run& run = runs.back();
        run.end = start + duration;
        run.count += 1;
        run.longest = std::max(run.longest, duration);
        run.busy += duration;
        run.units += units;
    }
    for (const Run& run : runs)
        moments.push_back({run.start,
            QStringLiteral("page %1 x%2: until %3 ms, busy %4 ms, longest %5 ms, units %6")
                .arg(run.kind)
                .arg(run.count)
                .arg(run.end, 0, 'f', 1)
                .arg(run.busy, 0, 'f', 1)
                .arg(run.longest, 0, 'f', 1)
                .arg(run.units)});
    const QVariantList gaps = evaluate(web, QStringLiteral("window.benchGaps")).toList();
    for (const QVariant& gap : gaps) {
        const QVariantList g = gap.toList();
        moments.push_back({g.value(0).toDouble() + origin,
            QStringLiteral("frame gap of %1 ms ends").arg(g.value(1).toDouble(), 0, 'f', 1)});
    }
    std::stable_sort(moments.begin(), moments.end(),
        [](const Moment& a, const Moment& b) { return a.at < b.at; });
    std::fprintf(stderr, "timeline of one run (ms after the search):\n");
    for (const Moment& moment : moments)
        std::fprintf(stderr, "%9.1f  %s\n", moment.at, qPrintable(moment.what));
    std::fprintf(stderr, "slices by kind:\n");
    for (const auto& [kind, total] : totals)
        std::fprintf(stderr, "  %-16s x%-5d busy %8.1f ms, longest %6.1f ms, units %.0f\n",
            qPrintable(kind), total.count, total.busy, total.longest, total.units);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Starts counting the gaps between the page's frames, from now until stopFrameGaps.
void startFrameGaps(test::BridgedWebPage& web)
{
    evaluate(web,
        QStringLiteral("window.benchGap = 0; window.benchLong = 0; window.benchRun = true;"
                       "window.benchGaps = [];"
                       "(function tick(last) {"
                       "  requestAnimationFrame(function (now) {"
                       "    if (last) window.benchGap = Math.max(window.benchGap, now - last);"
                       "    if (last && now - last > 34) {"
                       "      window.benchLong++; window.benchGaps.push([now, now - last]); }"
                       "    if (window.benchRun) tick(now); }); })(0); true"));
}

// The longest gap since startFrameGaps, in ms; stops counting.
double stopFrameGaps(test::BridgedWebPage& web)
{
    return evaluate(web, QStringLiteral("window.benchRun = false; window.benchGap")).toDouble();
}

QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QStringLiteral("unknown");
}

// Marks counted as they are added, so that watching costs the page next to nothing.
int markCount(test::BridgedWebPage& web)
{
    return evaluate(web, QStringLiteral("window.benchMarks")).toInt();
}

void countMarks(test::BridgedWebPage& web)
{
    evaluate(web,
        QStringLiteral(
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
    std::vector<double> gaps;
    std::vector<double> findGaps;
    double worstGap = 0;
    int longGaps = 0;
    qsizetype matches = 0;
    const QString loadBefore = machineLoad();
    for (auto _ : state) {
        // The engine's own find-in-page, from the request to its answer.
        bool found = false;
        startFrameGaps(engineFind);
        QElapsedTimer clock;
        clock.start();
        engineFind.page()->findText(
            query, {}, [&](const QWebEngineFindTextResult&) { found = true; });
        if (!waitFor([&] { return found; }, 60000))
            state.SkipWithError("findText did not answer");
        const double find = clock.nsecsElapsed() / 1e6;
        findGaps.push_back(stopFrameGaps(engineFind));
        found = false;
        engineFind.page()->findText(
            QString(), {}, [&](const QWebEngineFindTextResult&) { found = true; });
        (void)waitFor([&] { return found; }, 60000);

        // Ours, from a fresh search (the text is fetched too) to the last mark.
        startFrameGaps(web);
        evaluate(web, QStringLiteral("window.__veloranNavigationOptions.timeline = []; true"));
        countMarks(web);
        std::vector<Moment> moments;
        const double searchedAt = epochMs();
        web.beforeMessage = [&](const QString& message) {
            if (message.startsWith(QStringLiteral("{\"type\":\"text\"")))
                moments.push_back({epochMs() - searchedAt,
                    QStringLiteral("app: text of %1 characters received").arg(message.size())});
        };
        const QMetaObject::Connection matched
            = QObject::connect(web.navigation.get(), &WebViewNavigationController::changed, [&] {
                  if (!web.navigation->matches().isEmpty())
                      moments.push_back({epochMs() - searchedAt,
                          QStringLiteral("app: %1 matches found, highlight sent")
                              .arg(web.navigation->matches().size())});
              });
        clock.restart();
        web.navigation->search(query);
        std::optional<double> firstMarks;
        std::optional<double> shownAt;
        if (!waitFor(
                [&] {
                    const int marks = markCount(web);
                    if (!firstMarks && marks > 0) {
                        firstMarks = clock.nsecsElapsed() / 1e6;
                        moments.push_back({*firstMarks, QStringLiteral("first mark seen")});
                    }
                    if (!shownAt && marks > 0 && shown(web)) {
                        shownAt = clock.nsecsElapsed() / 1e6;
                        moments.push_back({*shownAt, QStringLiteral("screen shown")});
                    }
                    return !web.navigation->matches().isEmpty()
                        && marks >= web.navigation->matches().size();
                },
                180000))
            state.SkipWithError("the marks did not appear");
        const double bridge = clock.nsecsElapsed() / 1e6;
        moments.push_back({bridge, QStringLiteral("all marks seen")});
        QObject::disconnect(matched);
        web.beforeMessage = nullptr;
        const double gap = stopFrameGaps(web);
        gaps.push_back(gap);
        longGaps += evaluate(web, QStringLiteral("window.benchLong")).toInt();
        // The first run's timeline, and any later one with a longer frame.
        if (bridgeTimes.empty() || gap > worstGap)
            printTimeline(web, searchedAt, std::move(moments));
        worstGap = std::max(worstGap, gap);
        matches = web.navigation->matches().size();
        state.SetIterationTime(bridge / 1000);
        bridgeTimes.push_back(bridge);
        shownTimes.push_back(shownAt.value_or(bridge));
        firstTimes.push_back(firstMarks.value_or(bridge));
        findTimes.push_back(find);

        web.navigation->clearSearch();
        (void)waitFor([&] { return markCount(web) == 0; }, 60000);
    }
    // Medians: one run slowed by the rest of a shared machine must not move the figures.
    const double find = median(findTimes);
    const double all = median(bridgeTimes);
    const double screen = median(shownTimes);
    const double first = median(firstTimes);
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["all_marked_ms"] = all;
    state.counters["screen_marked_ms"] = screen;
    state.counters["first_mark_ms"] = first;
    state.counters["findText_ms"] = find;
    state.counters["all_marked_ratio"] = all / find;
    state.counters["screen_marked_ratio"] = screen / find;
    state.counters["longest_frame_gap_ms"] = median(gaps);
    state.counters["findText_longest_frame_gap_ms"] = median(findGaps);
    state.counters["gaps_over_2_frames"] = longGaps;
    std::fprintf(stderr,
        "\nHighlighting \"%s\" on a page of 1 MB of text, %lld matches; medians of %zu runs;\n"
        "load average before %s, after %s\n"
        "  %-34s %10s %12s  %s\n",
        qPrintable(query), static_cast<long long>(matches), bridgeTimes.size(),
        qPrintable(loadBefore), qPrintable(machineLoad()), "figure", "ms", "x findText",
        "from the request to");
    const auto row = [&](const char* what, double ms, const char* until) {
        std::fprintf(stderr, "  %-34s %10.1f %12.2f  %s\n", what, ms, ms / find, until);
    };
    row("findText (the engine)", find, "its answer: every match found and marked");
    row("ours: first mark", first, "the first mark");
    row("ours: screen marked", screen, "every match on screen marked, the current one shown");
    row("ours: all marked", all, "the last mark on the page");
    std::fprintf(stderr, "  %-34s %10.1f %12s  %s\n", "findText: longest frame gap",
        median(findGaps), "", "(median over runs of each run's longest)");
    std::fprintf(stderr, "  %-34s %10.1f %12s  %s\n", "ours: longest frame gap", median(gaps), "",
        "(median over runs; worst of all runs below)");
    std::fprintf(stderr, "  %-34s %10.1f %12s  %d gaps over 2 frames in all runs\n",
        "ours: worst frame gap", worstGap, "", longGaps);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Five runs unless VELORAN_BENCH_RUNS says otherwise (quicker looks while trying ideas).
    const int runs = qEnvironmentVariableIntValue("VELORAN_BENCH_RUNS");
    benchmark::RegisterBenchmark(
        "BM_HighlightAllMatchesOfACommonWord", BM_HighlightAllMatchesOfACommonWord)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(runs > 0 ? runs : 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
