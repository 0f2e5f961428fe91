#pragma once

#include "app/app_core_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_fault.h"
#include "app/documents/pdf_download_manifest.h"
#include "app/documents/pdf_download_snapshot.h"
#include "app/documents/pdf_download_verifying_sink.h"

#include <QIODevice>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;

namespace veloran {

class PdfDownloadRequest;
class PreferencesStore;
struct PdfDownloadLocalState;

// The points between the steps of a download's commit, in their order.
enum class PdfDownloadCommitStep {
    sidecarStaged, // the new sidecar is on disk beside the old one
    fileReplaced, // the new PDF has replaced the old one
    sidecarReplaced, // the new sidecar has replaced the old one
    preferenceRecorded, // the settings hold the new manifest
};

// The outside effects of a PdfDownloadService; every empty member takes the working default.
struct PdfDownloadServiceOptions
{
    using SupportDirectoryProvider = std::function<QString()>;
    // Sends a GET for the prepared request (address, headers, redirect limit); the reply
    // belongs to the client.
    using RequestOpener
        = std::function<QNetworkReply*(QNetworkAccessManager& client, const QNetworkRequest&)>;
    using TemporaryFileFactory
        = std::function<PdfDownloadResult<QString>(const QString& folder, const QString& baseName)>;
    // Opens the temporary file for writing from its start.
    using DownloadSinkFactory
        = std::function<PdfDownloadResult<std::unique_ptr<QIODevice>>(const QString& filePath)>;
    using ManifestWriter = std::function<bool(const QString& key, const QString& text)>;
    using HttpClientFactory = std::function<std::unique_ptr<QNetworkAccessManager>()>;
    // Hears of each step of a commit as it is reached; none by default.
    using CommitStepObserver = std::function<void(PdfDownloadCommitStep)>;

    SupportDirectoryProvider supportDirectoryProvider;
    RequestOpener manifestRequestOpener;
    RequestOpener pdfRequestOpener;
    TemporaryFileFactory temporaryFileFactory;
    DownloadSinkFactory downloadSinkFactory;
    ManifestWriter manifestWriter;
    HttpClientFactory httpClientFactory;
    CommitStepObserver commitStepObserver;
    std::chrono::milliseconds requestTimeout {15000};
    // The floor on a download's progress, as browsers keep: fewer than progressFloorBytes in
    // any progressWindow fails the attempt as timed out, however steadily the bytes trickle.
    std::chrono::milliseconds progressWindow {30000};
    qint64 progressFloorBytes = 4096;
};

// Keeps one document available as a verified local copy: a cache-only check at start-up,
// then refreshes that fetch the server's manifest and download a new version when it differs.
// One service per document for the whole run; state is published as whole snapshots.
//
// A previous copy stays valid and shown until its replacement is verified and committed; the
// commit renames over the old file in one step, and any failure before it leaves the old
// file, its sidecar, its preference and the snapshot as they were. The PDF and its sidecar
// decide whether a copy is valid (pdf_download_cache); the manifest preference follows them
// and is repaired from them, so settings that were lost or refuse writes never cost a copy.
class VELORAN_APP_CORE_EXPORT PdfDownloadService : public QObject
{
    Q_OBJECT
public:
    using Options = PdfDownloadServiceOptions;

    explicit PdfDownloadService(PreferencesStore& preferences,
        const PdfDocumentConfig& documentConfig = PdfDocumentConfig::handbook(),
        Options options = {}, QObject* parent = nullptr);
    ~PdfDownloadService() override;

    const PdfDocumentConfig& documentConfig() const { return m_config; }
    const PdfDownloadSnapshot& snapshot() const { return m_snapshot; }

    // The local check only, no network: publishes whether a valid copy exists. Also removes
    // temporary files an interrupted run left behind. When the cache cannot be read the
    // document counts as not cached and the check's fault is the answer.
    QCoro::Task<PdfDownloadStatus> initialize();

    // Starts a refresh, or joins the one running. Completes when that refresh has ended,
    // normally even when it failed (the failure is in the snapshot).
    QCoro::Task<> refreshInBackground();
    bool isRefreshing() const { return m_refreshRunning; }

    // pdfUrl with its "v" parameter set to the first 16 digits of the manifest's checksum.
    static QUrl pdfUriFor(const PdfDocumentConfig& config, const PdfDownloadManifest& manifest);

    // The server's manifest answer, checked: strict UTF-8, not HTML, a JSON object with the
    // manifest's members of their types, and a usable manifest; else the fault it fails with.
    static PdfDownloadResult<PdfDownloadManifest> manifestFromResponse(const QByteArray& body);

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
    PdfDownloadResult<QString> cacheFolder() const;
    // Reads the files and hashes the copy off the GUI thread, then finishes a commit a killed
    // run left and brings the preference in line with the files.
    QCoro::Task<PdfDownloadResult<PdfDownloadLocalState>> readLocalCacheState(QString folder);
    void recordManifestPreference(const PdfDownloadManifest& manifest);
    void reachCommitStep(PdfDownloadCommitStep step) const;

    QCoro::Task<> runRefresh();
    QCoro::Task<PdfDownloadStatus> refresh();
    void publishFailure(const PdfDownloadFault& fault);
    QCoro::Task<PdfDownloadResult<PdfDownloadManifest>> fetchRemoteManifest();
    // `statusFault` is the answer for a status other than 200.
    QCoro::Task<PdfDownloadResult<std::shared_ptr<PdfDownloadRequest>>> sendRequest(
        QUrl address, Options::RequestOpener opener, PdfDownloadFault statusFault);
    void abortActiveRequest();
    QCoro::Task<PdfDownloadResult<QString>> downloadAndCache(PdfDownloadManifest manifest);
    QCoro::Task<PdfDownloadResult<QString>> downloadAndCacheOnce(PdfDownloadManifest manifest);
    QCoro::Task<PdfDownloadStatus> streamBody(std::shared_ptr<PdfDownloadRequest> request,
        PdfDownloadVerifyingSink& sink, qint64 expectedSize);
    PdfDownloadFault rejectVerification(PdfDownloadVerifyingSink::Check check) const;
    PdfDownloadFault attemptFailed(PdfDownloadFault fault) const;
    PdfDownloadStatus commitDownload(
        const QString& temporaryPath, const QString& target, const PdfDownloadManifest& manifest);
    void discardUncommittedCache(const QString& committedFile);
    QCoro::Task<> waitForRefresh(quint64 generation);

    PreferencesStore& m_preferences;
    const PdfDocumentConfig m_config;
    Options m_options;
    PdfDownloadSnapshot m_snapshot;
    bool m_refreshRunning = false;
    quint64 m_startedRefreshes = 0;
    quint64 m_finishedRefreshes = 0;
    std::unique_ptr<QNetworkAccessManager, DeleteLater> m_httpClient;
    std::shared_ptr<PdfDownloadRequest> m_activeRequest;
    // Commits begun, so that a check that read the files before one knows it is out of date.
    quint64 m_commits = 0;
};

} // namespace veloran
