// A whole document download from a running download server (tools/dev_server), the way the
// application makes it (manifest, then the PDF streamed to disk, hashed, verified and
// committed), in turn with `curl --output` of the same file from the same server (which goes
// first alternates). Prints each pair, both medians, the median of the pairs' throughput
// ratios (steadier than the ratio of medians on a busy machine) and how far our peak memory
// rose above the process's size before the download.
//
//   app_pdf_download_server_bench BASE_URL CA_FILE [RUNS]
//   (BASE_URL serves /documents/brindlebook.manifest.json and /documents/brindlebook.pdf)
#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_service.h"
#include "app/log/debug_print.h"
#include "support/memory_preferences_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace veloran;

namespace {

qint64 statusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stoll(line.substr(key.size() + 1));
    }
    return -1;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor seconds (user and system) of this process, or of its finished children.
double processorSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BASE_URL CA_FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const QString base = QString::fromLocal8Bit(argv[1]);
    const QString caFile = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    PdfDocumentConfig config = PdfDocumentConfig::handbook();
    config.manifestUrl = base + QStringLiteral("/documents/brindlebook.manifest.json");
    config.pdfUrl = base + QStringLiteral("/documents/brindlebook.pdf");
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(caFile));
    const DebugPrintFunction previous = setDebugPrint([](const QString&) {});

    std::vector<double> ours, curl, ratios, oursCpu, curlCpu;
    qint64 size = 0;
    qint64 peakRiseKb = 0;
    const auto timeCurl = [&](const QString& output) -> std::optional<double> {
        QElapsedTimer timer;
        QProcess process;
        const double cpuBefore = processorSeconds(RUSAGE_CHILDREN);
        timer.start();
        process.start(QStringLiteral("curl"),
            {QStringLiteral("--silent"), QStringLiteral("--fail"), QStringLiteral("--cacert"),
                caFile, QStringLiteral("--output"), output, config.pdfUrl});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return std::nullopt;
        const double seconds = timer.nsecsElapsed() / 1e9;
        curlCpu.push_back(processorSeconds(RUSAGE_CHILDREN) - cpuBefore);
        return seconds;
    };
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir support;
        const bool curlFirst = run % 2 == 1;
        if (curlFirst) {
            const auto seconds = timeCurl(support.filePath(QStringLiteral("curl.pdf")));
            if (!seconds) {
                std::fprintf(stderr, "curl failed\n");
                return 1;
            }
            curl.push_back(*seconds);
        }
        test::MemoryPreferencesStore preferences;
        PdfDownloadService::Options options;
        options.supportDirectoryProvider = [dir = support.path()] { return dir; };
        options.manifestRequestOpener = options.pdfRequestOpener
            = [ssl](QNetworkAccessManager& client, const QNetworkRequest& request) {
                  QNetworkRequest trusted(request);
                  trusted.setSslConfiguration(ssl);
                  return client.get(trusted);
              };
        PdfDownloadService service(preferences, config, options);
        const qint64 beforeKb = statusKilobytes("VmRSS");
        resetPeakRss();
        QElapsedTimer timer;
        const double cpuBefore = processorSeconds(RUSAGE_SELF);
        timer.start();
        // A plain event loop, as the application runs: a polling wait would sleep between
        // looks and add its pauses to every step that crosses to this thread.
        QEventLoop loop;
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        auto refreshed = service.refreshInBackground().then([&] { loop.quit(); });
        if (service.isRefreshing())
            loop.exec();
        if (service.isRefreshing()) {
            std::fprintf(stderr, "the download did not finish\n");
            return 1;
        }
        ours.push_back(timer.nsecsElapsed() / 1e9);
        oursCpu.push_back(processorSeconds(RUSAGE_SELF) - cpuBefore);
        peakRiseKb = std::max(peakRiseKb, statusKilobytes("VmHWM") - beforeKb);
        if (!service.snapshot().hasCachedPdf) {
            std::fprintf(stderr, "download failed: %s\n",
                qPrintable(service.snapshot().errorMessage.value_or(QString())));
            return 1;
        }
        size = QFileInfo(*service.snapshot().cachedFilePath).size();

        if (!curlFirst) {
            const auto seconds = timeCurl(support.filePath(QStringLiteral("curl.pdf")));
            if (!seconds) {
                std::fprintf(stderr, "curl failed\n");
                return 1;
            }
            curl.push_back(*seconds);
        }
        ratios.push_back(curl.back() / ours.back());
        std::printf("run %d: ours %.3f s, curl %.3f s, throughput ours/curl %.2f\n", run + 1,
            ours.back(), curl.back(), ratios.back());
    }
    setDebugPrint(previous);
    const double megabytes = size / 1e6;
    std::printf("%.0f MB; median ours %.3f s (%.0f MB/s), curl %.3f s (%.0f MB/s); "
                "throughput ours/curl: of the medians %.2f, median of the pairs %.2f; "
                "processor time ours %.3f s, curl %.3f s; peak memory rise %.1f MiB\n",
        megabytes, median(ours), megabytes / median(ours), median(curl), megabytes / median(curl),
        median(curl) / median(ours), median(ratios), median(oursCpu), median(curlCpu),
        peakRiseKb / 1024.0);
    return 0;
}
