// Verifying a cached document (streamed SHA-256 and size) beside sha256sum on the same file,
// and the peak memory of whole downloads from the local HTTPS server, which must not grow
// with the document's size.
//
//   app_pdf_download_bench [--benchmark_repetitions=5]
#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_cache.h"
#include "app/documents/pdf_download_service.h"
#include "app/log/debug_print.h"
#include "support/https_test_server.h"
#include "support/memory_preferences_store.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

using namespace veloran;

namespace {

// Times SHA-256 checks made three ways and measures resident memory during complete downloads. The
// benchmarks that need a file take it from documentOfSize, which generates one per size in a
// temporary folder, so the verification, the sha256sum run and the larger download share the same
// 200 MB of content. The download benchmark serves that file and a manifest computed from it
// through a local server, and reads its memory figures from /proc. Sizes are decimal: Arg(200)
// means 200,000,000 bytes.
constexpr qint64 megabyte = 1'000'000;

// Created on first use and removed, with the documents in it, when the static is destroyed at
// exit.
QTemporaryDir& scratch()
{
    static QTemporaryDir folder;
    return folder;
}

// A PDF-signed file of pseudo-random bytes, written in chunks and kept for the run.
QString documentOfSize(qint64 size)
{
    // The size in the name is the cache key: a second request for 200,000,000 bytes finds
    // document-200000000.pdf and skips the generation.
    const QString path = scratch().filePath(QStringLiteral("document-%1.pdf").arg(size));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // Seeding with the size makes the content repeatable from one run to the next.
    QRandomGenerator random(size);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 written = 0;
    while (written < size) {
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        if (written == 0)
            chunk.replace(0, 4, "%PDF");
        // The last chunk is cut to fit: for 200,000,000 bytes, 190 full chunks of 1,048,576 leave
        // 770,560.
        const qint64 part = std::min<qint64>(chunk.size(), size - written);
        file.write(chunk.constData(), part);
        written += part;
    }
    return path;
}

PdfDownloadManifest manifestOf(const QString& path)
{
    return {
        QStringLiteral("bench"), *pdf_download_cache::sha256HexOfFile(path), QFile(path).size()};
}

// Kilobytes of a /proc/self/status line ("VmHWM", "VmRSS").
qint64 statusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Matching the colon as well keeps a key from matching a longer field name that starts
        // with it. std::stoll skips the padding and stops at the unit, so "VmRSS:   5120 kB" gives
        // 5120.
        if (line.rfind(key + ":", 0) == 0)
            return std::stoll(line.substr(key.size() + 1));
    }
    return -1;
}

// Starts a new peak-RSS measurement (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeakRss()
{
    // The temporary stream is flushed and closed at the end of this statement, so the reset is
    // done before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_VerifyCachedCopy(benchmark::State& state)
{
    const QString path = documentOfSize(state.range(0) * megabyte);
    const PdfDownloadManifest manifest = manifestOf(path);
    for (auto _ : state) {
        const auto matches = pdf_download_cache::matchesManifest(path, manifest);
        if (!matches || !*matches)
            state.SkipWithError("the file did not match its manifest");
    }
    state.SetBytesProcessed(state.iterations() * manifest.size);
}

void BM_Sha256sum(benchmark::State& state)
{
    const QString path = documentOfSize(state.range(0) * megabyte);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(QStringLiteral("sha256sum"), {path});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            state.SkipWithError("sha256sum failed");
        // Registered with UseManualTime, so this value is the iteration's time; it includes
        // starting the process and waiting for its exit.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * megabyte);
}

// The digest alone on bytes already in memory: the ceiling of the verification above.
void BM_Sha256InMemory(benchmark::State& state)
{
    QByteArray bytes(state.range(0) * megabyte, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    for (auto _ : state) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Hashes in 1 MiB slices; the minimum keeps the last one inside the array, which sliced()
        // requires. For 64,000,000 bytes the last slice is 36,864 long.
        for (qsizetype at = 0; at < bytes.size(); at += 1 << 20)
            hash.addData(
                QByteArrayView(bytes).sliced(at, std::min<qsizetype>(1 << 20, bytes.size() - at)));
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DownloadPeakRss(benchmark::State& state)
{
    const QString path = documentOfSize(state.range(0) * megabyte);
    const PdfDownloadManifest manifest = manifestOf(path);
    test::HttpsTestServer server;
    server.setResponse(
        QStringLiteral("/m.json"), test::HttpTestResponse::json(manifest.toJsonText().toUtf8()));
    server.setResponse(QStringLiteral("/d.pdf"), test::HttpTestResponse::file(path));
    PdfDocumentConfig config = PdfDocumentConfig::handbook();
    config.manifestUrl = server.url(QStringLiteral("/m.json")).toString();
    config.pdfUrl = server.url(QStringLiteral("/d.pdf")).toString();
    const DebugPrintFunction previous = setDebugPrint([](const QString&) {});

    qint64 peakKb = 0;
    qint64 baselineKb = 0;
    for (auto _ : state) {
        // A new folder and preferences store for each iteration, so no copy from an earlier one
        // can stand in for the download.
        QTemporaryDir support;
        test::MemoryPreferencesStore preferences;
        PdfDownloadService::Options options;
        options.supportDirectoryProvider = [dir = support.path()] { return dir; };
        options.manifestRequestOpener = options.pdfRequestOpener
            = [ssl = server.clientSslConfiguration()](
                  QNetworkAccessManager& client, const QNetworkRequest& request) {
                  QNetworkRequest trusted(request);
                  trusted.setSslConfiguration(ssl);
                  return client.get(trusted);
              };
        PdfDownloadService service(preferences, config, options);
        // The baseline and the reset come after the manifest was hashed and the service built, so
        // earlier peaks don't count towards the download's.
        baselineKb = statusKilobytes("VmRSS");
        resetPeakRss();
        service.refreshInBackground();
        if (!QTest::qWaitFor([&] { return !service.isRefreshing(); }, 600000))
            state.SkipWithError("the download did not finish");
        peakKb = statusKilobytes("VmHWM");
        if (!service.snapshot().hasCachedPdf)
            state.SkipWithError("the download failed");
    }
    setDebugPrint(previous);
    // /proc counts in units of 1024 bytes, so this is in units of 1,048,576 bytes, unlike the
    // decimal megabyte above: 51,200 gives 50.
    state.counters["peak_rss_MB"] = peakKb / 1024.0;
    state.counters["rss_before_MB"] = baselineKb / 1024.0;
    state.SetBytesProcessed(state.iterations() * manifest.size);
}

} // namespace

BENCHMARK(BM_VerifyCachedCopy)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256sum)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Sha256InMemory)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
// Comparing the peaks at 5 and 200 shows whether memory follows document size. The counters hold
// the last iteration's values, and here there is just one.
BENCHMARK(BM_DownloadPeakRss)
    ->Arg(5)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // Must precede the QApplication, which chooses its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
