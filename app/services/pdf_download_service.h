#pragma once

#include "app/app_export.h"
#include "app/models/pdf_document_config.h"
#include "app/models/pdf_download_manifest.h"
#include "app/services/pdf_download_snapshot.h"

#include <QIODevice>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;

namespace veloran {

class PdfDownloadRequest;
class PreferencesStore;
struct PdfDownloadLocalState;

// The outside effects of a PdfDownloadService; every empty member takes the working default.
struct PdfDownloadServiceOptions
{
    using SupportDirectoryProvider = std::function<QString()>;
    // Sends a GET for the prepared request (address, headers, redirect limit); the reply
    // belongs to the client.
    using RequestOpener
        = std::function<QNetworkReply*(QNetworkAccessManager& client, const QNetworkRequest&)>;
    using TemporaryFileFactory
        = std::function<QString(const QString& folder, const QString& baseName)>;
    // Opens the temporary file for writing from its start.
    using DownloadSinkFactory = std::function<std::unique_ptr<QIODevice>(const QString& filePath)>;
    using ManifestWriter = std::function<bool(const QString& key, const QString& text)>;
    using HttpClientFactory = std::function<std::unique_ptr<QNetworkAccessManager>()>;

    SupportDirectoryProvider supportDirectoryProvider;
    RequestOpener manifestRequestOpener;
    RequestOpener pdfRequestOpener;
    TemporaryFileFactory temporaryFileFactory;
    DownloadSinkFactory downloadSinkFactory;
    ManifestWriter manifestWriter;
    HttpClientFactory httpClientFactory;
    std::chrono::milliseconds requestTimeout {15000};
};

// Keeps one document available as a verified local copy: a cache-only check at start-up,
// then refreshes that fetch the server's manifest and download a new version when it differs.
// One service per document for the whole run; state is published as whole snapshots.
//
// A previous copy stays valid and shown until its replacement is verified and committed; the
// commit renames over the old file in one step, and any failure before it leaves the old
// file, its sidecar, its preference and the snapshot as they were.
class VELORAN_APP_EXPORT PdfDownloadService : public QObject
{
    Q_OBJECT
public:
    using Options = PdfDownloadServiceOptions;

    explicit PdfDownloadService(PreferencesStore& preferences,
        const PdfDocumentConfig& documentConfig = PdfDocumentConfig::handbook(),
        Options options = {}, QObject* parent = nullptr);
    ~PdfDownloadService() override;

    const PdfDocumentConfig& documentConfig() const { return config_; }
    const PdfDownloadSnapshot& snapshot() const { return snapshot_; }

    // The local check only, no network: publishes whether a valid copy exists. Also removes
    // temporary files an interrupted run left behind. File-system failures reach the caller
    // (as std::runtime_error).
    QCoro::Task<> initialize();

    // Starts a refresh, or joins the one running. Completes when that refresh has ended,
    // normally even when it failed (the failure is in the snapshot).
    QCoro::Task<> refreshInBackground();
    bool isRefreshing() const { return refreshRunning_; }

    // pdfUrl with its "v" parameter set to the first 16 digits of the manifest's checksum.
    static QUrl pdfUriFor(const PdfDocumentConfig& config, const PdfDownloadManifest& manifest);

    // The working request opener: the download server's TLS trust, then a GET.
    static QNetworkReply* openDownloadServerRequest(
        QNetworkAccessManager& client, const QNetworkRequest& request);

signals:
    // After every change of the snapshot.
    void changed();
    void refreshFinished();

private:
    struct DeleteLater
    {
        void operator()(QObject* object) const;
    };

    void update(const PdfDownloadSnapshot::Change& change);
    QString cacheFolder() const;
    // Reads the files and hashes the copy off the GUI thread; throws as the cache functions do.
    QCoro::Task<PdfDownloadLocalState> readLocalCacheState(QString folder) const;

    QCoro::Task<> runRefresh();
    void handleRefreshFailure(std::exception_ptr error);
    QCoro::Task<PdfDownloadManifest> fetchRemoteManifest();
    QCoro::Task<std::shared_ptr<PdfDownloadRequest>> sendRequest(
        QUrl address, Options::RequestOpener opener, std::function<void()> throwStatusFailure);
    void abortActiveRequest();
    QCoro::Task<QString> downloadAndCache(PdfDownloadManifest manifest);
    QCoro::Task<QString> downloadAndCacheOnce(PdfDownloadManifest manifest);
    void commitDownload(
        const QString& temporaryPath, const QString& target, const PdfDownloadManifest& manifest);
    void discardUncommittedCache(const QString& committedFile);
    QCoro::Task<> waitForRefresh(quint64 generation);

    PreferencesStore& preferences_;
    const PdfDocumentConfig config_;
    Options options_;
    PdfDownloadSnapshot snapshot_;
    bool refreshRunning_ = false;
    quint64 startedRefreshes_ = 0;
    quint64 finishedRefreshes_ = 0;
    std::unique_ptr<QNetworkAccessManager, DeleteLater> httpClient_;
    std::shared_ptr<PdfDownloadRequest> activeRequest_;
};

} // namespace veloran
