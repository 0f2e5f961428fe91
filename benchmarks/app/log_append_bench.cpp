#include "app/log/app_log_service.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Benchmarks only: spins the event loop until the task has finished.
void waitFor(QCoro::Task<> task)
{
    bool done = false;
    task.then([&done] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One short entry at a time, each timed until it is appended and flushed to disk.
void BM_LogAppendShortEntry(benchmark::State& state)
{
    QTemporaryDir support;
    veloran::AppLogService::Options options;
    options.supportDirectoryProvider = [path = support.path()] { return path; };
    veloran::AppLogService service(std::move(options));
    waitFor(service.initialize());
    if (!service.logsDirectory()) {
        state.SkipWithError("no logs folder");
        return;
    }
    const QString message = QStringLiteral("[PdfDownload] Manifest unchanged for handbook");
    for (auto _ : state)
        waitFor(service.log(message));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogAppendShortEntry)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);

// What a caller on the UI thread pays when it drops the task, as callers normally do.
void BM_LogQueueShortEntry(benchmark::State& state)
{
    QTemporaryDir support;
    veloran::AppLogService::Options options;
    options.supportDirectoryProvider = [path = support.path()] { return path; };
    veloran::AppLogService service(std::move(options));
    waitFor(service.initialize());
    const QString message = QStringLiteral("[PdfDownload] Manifest unchanged for handbook");
    for (auto _ : state)
        service.log(message);
    state.SetItemsProcessed(state.iterations());
    // The service's destructor writes the queued entries after the timing has stopped.
}
BENCHMARK(BM_LogQueueShortEntry)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
