// One method call from the host to the application and its reply, through the real
// messenger pair and the CBOR codec, with the event loop driven inside the measured loop.
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

using namespace veloran;

namespace {

QCoro::Task<MethodResult> echo(MethodCall call)
{
    co_return MethodResult::success(call.arguments);
}

QCborValue typicalArguments()
{
    // About the size of a "setSettingsShortcut" or zoom call.
    QCborMap map;
    map.insert(QStringLiteral("webViewId"), 42);
    map.insert(QStringLiteral("magnification"), 1.25);
    map.insert(QStringLiteral("modifiers"), QCborArray {QStringLiteral("command")});
    return map;
}

void BM_ChannelRoundTrip(benchmark::State& state)
{
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    MethodChannel(QStringLiteral("veloran/bench"), appEnd.get()).setMethodCallHandler(&echo);
    MethodChannel host(QStringLiteral("veloran/bench"), hostEnd.get());
    const QCborValue arguments = typicalArguments();

    for (auto _ : state) {
        bool done = false;
        host.invokeMethod(QStringLiteral("echo"), arguments).then([&done](MethodResult result) {
            benchmark::DoNotOptimize(result);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
BENCHMARK(BM_ChannelRoundTrip)->Unit(benchmark::kMicrosecond);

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
