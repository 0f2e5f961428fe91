#include "app/services/pdf_download_service.h"

#include "app/constants/server_addresses.h"
#include "app/services/pdf_download_cache.h"
#include "app/services/pdf_download_exception.h"
#include "app/services/pdf_download_io_error.h"
#include "app/services/pdf_download_log.h"
#include "app/services/pdf_download_request.h"
#include "app/services/pdf_download_signal_wait.h"
#include "app/util/error_reporter.h"
#include "engine/async.h"
#include "platform/preferences_store.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>
#include <variant>

namespace veloran {

namespace {

using LocalStateOrError = std::variant<PdfDownloadLocalState, std::exception_ptr>;

// Exceptions cannot cross QtConcurrent as they are; they travel back as a value.
LocalStateOrError readLocalStateOrError(
    QString folder, PdfDocumentConfig config, std::optional<QString> preferenceText)
{
    try {
        return pdf_download_cache::readLocalState(folder, config, preferenceText);
    } catch (...) {
        return std::current_exception();
    }
}

using IoKind = PdfDownloadIoError::Kind;

constexpr int kMaxDownloadAttempts = 3;
constexpr int kMaxRedirects = 5;
constexpr qsizetype kPreviewLength = 200;

QString defaultSupportDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("com.corvessa.veloran"));
}

std::unique_ptr<QIODevice> openFileSink(const QString& filePath)
{
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw PdfDownloadIoError(IoKind::fileSystem,
            QStringLiteral("could not write %1: %2").arg(filePath, file->errorString()));
    }
    return file;
}

QString previewOf(const QString& body)
{
    if (body.size() <= kPreviewLength)
        return body;
    return body.left(kPreviewLength) + QChar(0x2026);
}

bool looksLikeHtml(const QString& body)
{
    const auto firstText
        = std::find_if_not(body.cbegin(), body.cend(), [](QChar c) { return c.isSpace(); });
    const QStringView trimmed(firstText, body.cend());
    return trimmed.startsWith(QLatin1Char('<'))
        || body.toLower().startsWith(QLatin1String("<!doctype"));
}

void writeChunk(QIODevice& sink, const QByteArray& chunk)
{
    if (sink.write(chunk) != chunk.size()) {
        throw PdfDownloadIoError(IoKind::fileSystem,
            QStringLiteral("could not write download: %1").arg(sink.errorString()));
    }
}

void closeSink(QIODevice& sink)
{
    if (auto* file = qobject_cast<QFile*>(&sink); file && !file->flush()) {
        throw PdfDownloadIoError(IoKind::fileSystem,
            QStringLiteral("could not write download: %1").arg(file->errorString()));
    }
    sink.close();
}

} // namespace

void PdfDownloadService::DeleteLater::operator()(QObject* object) const
{
    object->deleteLater();
}

PdfDownloadService::PdfDownloadService(PreferencesStore& preferences,
    const PdfDocumentConfig& documentConfig, Options options, QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
    , config_(documentConfig)
    , options_(std::move(options))
{
    if (!options_.supportDirectoryProvider)
        options_.supportDirectoryProvider = &defaultSupportDirectory;
    if (!options_.manifestRequestOpener)
        options_.manifestRequestOpener = &PdfDownloadService::openDownloadServerRequest;
    if (!options_.pdfRequestOpener)
        options_.pdfRequestOpener = &PdfDownloadService::openDownloadServerRequest;
    if (!options_.temporaryFileFactory)
        options_.temporaryFileFactory = &pdf_download_cache::createTemporaryFile;
    if (!options_.downloadSinkFactory)
        options_.downloadSinkFactory = &openFileSink;
    if (!options_.manifestWriter) {
        options_.manifestWriter = [this](const QString& key, const QString& text) {
            return preferences_.setString(key, text);
        };
    }
    if (!options_.httpClientFactory)
        options_.httpClientFactory = [] { return std::make_unique<QNetworkAccessManager>(); };
}

PdfDownloadService::~PdfDownloadService() = default;

QUrl PdfDownloadService::pdfUriFor(
    const PdfDocumentConfig& config, const PdfDownloadManifest& manifest)
{
    QUrl url(config.pdfUrl);
    const QString version = manifest.sha256.left(16);
    QList<std::pair<QString, QString>> items;
    bool placed = false;
    // An earlier "v" keeps its place and takes the new value; any repeat of it goes.
    for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (item.first != QLatin1String("v")) {
            items.append(item);
        } else if (!placed) {
            items.append({item.first, version});
            placed = true;
        }
    }
    if (!placed)
        items.append({QStringLiteral("v"), version});
    QUrlQuery query;
    query.setQueryItems(items);
    url.setQuery(query);
    return url;
}

QNetworkReply* PdfDownloadService::openDownloadServerRequest(
    QNetworkAccessManager& client, const QNetworkRequest& request)
{
    QNetworkRequest trusted(request);
    trusted.setSslConfiguration(downloadServerSslConfiguration());
    return client.get(trusted);
}

void PdfDownloadService::update(const PdfDownloadSnapshot::Change& change)
{
    snapshot_ = snapshot_.copyWith(change);
    emit changed();
}

QString PdfDownloadService::cacheFolder() const
{
    return pdf_download_cache::ensureFolder(options_.supportDirectoryProvider());
}

QCoro::Task<PdfDownloadLocalState> PdfDownloadService::readLocalCacheState(QString folder) const
{
    // A document can be large: hashing it on the GUI thread would hold up the first frame.
    std::optional<QString> preferenceText = preferences_.getString(config_.manifestPreferenceKey);
    auto job = QtConcurrent::run(&readLocalStateOrError, std::move(folder), config_,
        std::move(preferenceText));
    LocalStateOrError result = co_await job;
    if (auto* error = std::get_if<std::exception_ptr>(&result))
        std::rethrow_exception(*error);
    co_return std::get<PdfDownloadLocalState>(std::move(result));
}

QCoro::Task<> PdfDownloadService::initialize()
{
    const QString folder = cacheFolder();
    // A running refresh owns its temporary files; only a crashed run's are stale.
    if (!refreshRunning_)
        pdf_download_cache::removeStaleTemporaryFiles(folder, config_);
    const quint64 refreshesBefore = finishedRefreshes_;
    const PdfDownloadLocalState local = co_await readLocalCacheState(folder);
    // A refresh that ended meanwhile saw a newer state than this check did.
    if (finishedRefreshes_ != refreshesBefore)
        co_return;
    update({
        .hasCachedPdf = local.isValid,
        .cachedFilePath = local.filePath,
        .clearCachedFilePath = !local.isValid,
        .clearErrorMessage = true,
    });
    co_return;
}

QCoro::Task<> PdfDownloadService::refreshInBackground()
{
    if (!refreshRunning_) {
        refreshRunning_ = true;
        ++startedRefreshes_;
        detach(runRefresh());
    }
    return waitForRefresh(startedRefreshes_);
}

QCoro::Task<> PdfDownloadService::waitForRefresh(quint64 generation)
{
    while (finishedRefreshes_ < generation) {
        PdfDownloadSignalWait finished(std::chrono::milliseconds(-1));
        finished.on(this, &PdfDownloadService::refreshFinished);
        co_await finished;
    }
}

QCoro::Task<> PdfDownloadService::runRefresh()
{
    const quint64 generation = startedRefreshes_;
    update({.isCheckingForUpdates = true, .clearErrorMessage = true});
    try {
        const PdfDownloadManifest remote = co_await fetchRemoteManifest();
        const PdfDownloadLocalState local = co_await readLocalCacheState(cacheFolder());
        if (local.isValid && local.manifest == remote) {
            update({
                .hasCachedPdf = true,
                .isCheckingForUpdates = false,
                .isDownloading = false,
                .cachedFilePath = local.filePath,
                .clearErrorMessage = true,
            });
        } else {
            // An outdated but valid copy stays shown while its replacement downloads; an
            // invalid one is no longer named.
            update({
                .hasCachedPdf = local.isValid,
                .isDownloading = true,
                .cachedFilePath = local.filePath,
                .downloadedBytes = 0,
                .totalBytes = remote.size,
                .clearCachedFilePath = !local.isValid,
            });
            const QString committed = co_await downloadAndCache(remote);
            update({
                .hasCachedPdf = true,
                .isCheckingForUpdates = false,
                .isDownloading = false,
                .cachedFilePath = committed,
                .clearErrorMessage = true,
                .clearProgress = true,
            });
        }
    } catch (...) {
        handleRefreshFailure(std::current_exception());
    }
    refreshRunning_ = false;
    finishedRefreshes_ = generation;
    emit refreshFinished();
}

void PdfDownloadService::handleRefreshFailure(std::exception_ptr error)
{
    QString logText;
    QString message = config_.downloadFailedMessage;
    PdfDownloadFailure failure = PdfDownloadFailure::unknown;
    bool copyDiscarded = false;
    try {
        std::rethrow_exception(error);
    } catch (const ManifestPersistenceException& e) {
        logText = e.message() + QLatin1Char(' ') + e.cause();
        message = e.message();
        failure = PdfDownloadFailure::storage;
        copyDiscarded = e.copyDiscarded();
    } catch (const PdfDownloadException& e) {
        logText = e.message();
        message = e.message();
        failure = e.failure();
    } catch (const PdfDownloadIoError& e) {
        switch (e.kind()) {
        case IoKind::timeout:
            logText = QStringLiteral("request timed out: ") + e.text();
            message = config_.displayName + QStringLiteral(" request timed out. Please retry.");
            failure = PdfDownloadFailure::noConnection;
            break;
        case IoKind::socket:
        case IoKind::protocol:
            logText = QStringLiteral("connection failed: ") + e.text();
            failure = PdfDownloadFailure::noConnection;
            break;
        case IoKind::tls:
            logText = QStringLiteral("secure connection failed: ") + e.text();
            failure = PdfDownloadFailure::certificate;
            break;
        case IoKind::fileSystem:
            logText = QStringLiteral("save failed: ") + e.text();
            message = config_.displayName
                + QStringLiteral(" could not be saved locally. Please retry.");
            failure = PdfDownloadFailure::storage;
            break;
        }
    } catch (...) {
        logText = describeException(std::current_exception());
        reportError(logText + QStringLiteral(" (while refreshing ") + config_.displayName
            + QStringLiteral(" PDF cache)"));
    }
    logPdfDownloadError(logText);
    PdfDownloadSnapshot::Change change {
        .isCheckingForUpdates = false,
        .isDownloading = false,
        .errorMessage = message,
        .failure = failure,
        .clearProgress = true,
    };
    if (copyDiscarded) {
        change.hasCachedPdf = false;
        change.clearCachedFilePath = true;
    }
    update(change);
}

QCoro::Task<std::shared_ptr<PdfDownloadRequest>> PdfDownloadService::sendRequest(
    QUrl address, Options::RequestOpener opener, std::function<void()> throwStatusFailure)
{
    if (!httpClient_)
        httpClient_.reset(options_.httpClientFactory().release());
    QNetworkRequest request(address);
    request.setRawHeader("accept", "application/json, */*");
    // Following redirects, but never from https down to plain http.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply* reply = opener(*httpClient_, request);
    if (!reply)
        throw PdfDownloadIoError(IoKind::socket, QStringLiteral("the request could not be opened"));
    auto active = std::make_shared<PdfDownloadRequest>(reply);
    activeRequest_ = active;
    const bool headArrived = co_await active->waitForHead(options_.requestTimeout);
    if (!headArrived) {
        abortActiveRequest();
        throw PdfDownloadIoError(IoKind::timeout, QStringLiteral("PDF request timed out."));
    }
    const int status = active->statusCode();
    if (status != 200) {
        activeRequest_.reset();
        logPdfDownloadError(QStringLiteral("request failed for %1 with status %2")
                                .arg(address.toString())
                                .arg(status));
        throwStatusFailure();
    }
    co_return active;
}

void PdfDownloadService::abortActiveRequest()
{
    if (const auto request = std::exchange(activeRequest_, nullptr))
        request->abort();
    // The next request starts on a fresh client.
    httpClient_.reset();
}

QCoro::Task<PdfDownloadManifest> PdfDownloadService::fetchRemoteManifest()
{
    const QString failedMessage
        = config_.displayName + QStringLiteral(" manifest request failed. Please retry.");
    QByteArray body;
    try {
        // Arguments are named first: this compiler mishandles temporaries in co_await
        // expressions.
        const QUrl address(config_.manifestUrl);
        const std::function<void()> statusFailure
            = [failedMessage] { throw PdfManifestException(failedMessage); };
        const auto request
            = co_await sendRequest(address, options_.manifestRequestOpener, statusFailure);
        // Two limits of the same length: no data for the time-out, and the whole body within
        // it. The silence counts from before the whole-body limit starts, so until the first
        // byte the silence ends first, and after it the whole-body limit always does.
        const QDeadlineTimer deadline(options_.requestTimeout);
        for (;;) {
            using Status = PdfDownloadRequest::BodyRead::Status;
            const auto left
                = std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
            const auto read = co_await request->readChunk(left);
            if (read.status == Status::end)
                break;
            if (read.status == Status::timedOut) {
                abortActiveRequest();
                throw PdfDownloadIoError(IoKind::timeout,
                    body.isEmpty() ? QStringLiteral("PDF manifest stream timed out.")
                                   : QStringLiteral("PDF request timed out."));
            }
            body += read.data;
        }
    } catch (...) {
        activeRequest_.reset();
        throw;
    }
    activeRequest_.reset();

    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError())
        throw std::runtime_error("FormatException: the manifest response is not valid UTF-8");

    const QString preview = previewOf(text);
    if (looksLikeHtml(text)) {
        logPdfDownloadError(
            QStringLiteral("manifest parse failed: response was HTML. Preview: ") + preview);
        throw PdfManifestException(
            QStringLiteral("Manifest response was HTML instead of JSON. Preview: ") + preview);
    }
    const auto json = nlohmann::ordered_json::parse(
        body.constData(), body.constData() + body.size(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        logPdfDownloadError(
            QStringLiteral("manifest parse failed: response was not valid JSON. Preview: ")
            + preview);
        throw PdfManifestException(
            QStringLiteral("Manifest response was not valid JSON. Preview: ") + preview);
    }
    if (!json.is_object())
        throw PdfManifestException(QStringLiteral("Invalid PDF manifest payload."));
    const PdfDownloadManifest manifest = PdfDownloadManifest::fromJson(json);
    if (const auto violation = manifest.contentRuleViolation())
        throw PdfManifestException(*violation);
    co_return manifest;
}

QCoro::Task<QString> PdfDownloadService::downloadAndCache(PdfDownloadManifest manifest)
{
    for (int attempt = 1;; ++attempt) {
        try {
            const QString committed = co_await downloadAndCacheOnce(manifest);
            co_return committed;
        } catch (const ManifestPersistenceException&) {
            throw;
        } catch (const PdfDownloadException& e) {
            logPdfDownloadError(
                QStringLiteral("download attempt %1 failed: %2").arg(attempt).arg(e.message()));
            if (attempt >= kMaxDownloadAttempts)
                throw;
        }
    }
}

QCoro::Task<QString> PdfDownloadService::downloadAndCacheOnce(PdfDownloadManifest manifest)
{
    using Status = PdfDownloadRequest::BodyRead::Status;
    QString temporaryPath;
    std::unique_ptr<QIODevice> sink;
    const auto verificationFailed = [this](const QString& logText, const QString& message) {
        logPdfDownloadError(logText + config_.pdfFileName);
        return PdfDownloadException(message, PdfDownloadFailure::invalidFile);
    };
    try {
        const QString folder = cacheFolder();
        const QString target = QDir(folder).filePath(config_.pdfFileName);
        temporaryPath = options_.temporaryFileFactory(
            folder, pdf_download_cache::temporaryBaseName(config_.pdfFileName));

        const QUrl address = pdfUriFor(config_, manifest);
        const QString failedMessage = config_.downloadFailedMessage;
        const std::function<void()> statusFailure = [failedMessage] {
            throw PdfDownloadException(failedMessage, PdfDownloadFailure::server);
        };
        const auto request
            = co_await sendRequest(address, options_.pdfRequestOpener, statusFailure);
        logPdfDownloadEvent(
            QStringLiteral("Downloading %1 from %2").arg(config_.pdfFileName, address.toString()));

        sink = options_.downloadSinkFactory(temporaryPath);
        QCryptographicHash hasher(QCryptographicHash::Sha256);
        if (snapshot_.downloadedBytes != 0)
            update({.downloadedBytes = 0});

        qint64 received = 0;
        qint64 lastPercent = 0;
        QByteArray signature;
        for (;;) {
            const auto read = co_await request->readChunk(options_.requestTimeout);
            if (read.status == Status::end)
                break;
            if (read.status == Status::timedOut) {
                abortActiveRequest();
                throw PdfDownloadIoError(
                    IoKind::timeout, QStringLiteral("PDF download stream timed out."));
            }
            received += read.data.size();
            // Bytes beyond the announced size can never verify; stop at once instead of
            // filling the disk with them.
            if (received > manifest.size) {
                abortActiveRequest();
                throw verificationFailed(QStringLiteral("verification failed: size mismatch for "),
                    config_.sizeMismatchMessage);
            }
            writeChunk(*sink, read.data);
            hasher.addData(read.data);
            if (signature.size() < 4)
                signature += read.data.left(4 - signature.size());
            const qint64 percent = received * 100 / manifest.size;
            if (percent != lastPercent) {
                lastPercent = percent;
                update({.downloadedBytes = received});
            }
        }
        closeSink(*sink);
        sink.reset();

        if (QString::fromLatin1(hasher.result().toHex()) != manifest.sha256) {
            throw verificationFailed(QStringLiteral("verification failed: checksum mismatch for "),
                config_.checksumFailedMessage);
        }
        if (received != manifest.size) {
            throw verificationFailed(QStringLiteral("verification failed: size mismatch for "),
                config_.sizeMismatchMessage);
        }
        if (signature != QByteArrayLiteral("%PDF")) {
            throw verificationFailed(QStringLiteral("verification failed: invalid PDF header for "),
                config_.invalidPdfMessage);
        }

        commitDownload(temporaryPath, target, manifest);
        activeRequest_.reset();
        co_return target;
    } catch (...) {
        activeRequest_.reset();
        if (sink)
            sink->close();
        sink.reset();
        if (!temporaryPath.isEmpty())
            QFile::remove(temporaryPath);
        try {
            throw;
        } catch (const PdfDownloadIoError& e) {
            switch (e.kind()) {
            case IoKind::timeout:
                logPdfDownloadError(QStringLiteral("download timed out: ") + e.text());
                throw PdfDownloadException(
                    config_.displayName + QStringLiteral(" download timed out. Please retry."),
                    PdfDownloadFailure::noConnection);
            case IoKind::socket:
            case IoKind::protocol:
                logPdfDownloadError(QStringLiteral("download failed: ") + e.text());
                throw PdfDownloadException(
                    config_.downloadFailedMessage, PdfDownloadFailure::noConnection);
            case IoKind::tls:
                logPdfDownloadError(QStringLiteral("download failed: ") + e.text());
                throw PdfDownloadException(
                    config_.downloadFailedMessage, PdfDownloadFailure::certificate);
            case IoKind::fileSystem:
                logPdfDownloadError(QStringLiteral("save failed: ") + e.text());
                throw PdfDownloadException(config_.displayName
                        + QStringLiteral(" could not be saved locally. Please retry."),
                    PdfDownloadFailure::storage);
            }
            throw;
        }
    }
}

void PdfDownloadService::commitDownload(
    const QString& temporaryPath, const QString& target, const PdfDownloadManifest& manifest)
{
    namespace cache = pdf_download_cache;
    const QString folder = QFileInfo(target).absolutePath();
    const QString sidecar = QDir(folder).filePath(config_.manifestFileName);
    const QString text = manifest.toJsonText();
    const QString persistFailed
        = QStringLiteral("Could not persist %1 PDF manifest.").arg(config_.displayName);

    // Stage the sidecar first so that nothing of the old copy changes until every piece of
    // the new one is on disk.
    const QString stagedSidecar
        = options_.temporaryFileFactory(folder, cache::temporaryBaseName(config_.manifestFileName));
    struct RemoveStaged
    {
        QString path;
        ~RemoveStaged() { QFile::remove(path); }
    } removeStaged {stagedSidecar};
    cache::writeTextFile(stagedSidecar, text);

    const std::optional<QString> previousPreference
        = preferences_.getString(config_.manifestPreferenceKey);
    if (!options_.manifestWriter(config_.manifestPreferenceKey, text))
        throw ManifestPersistenceException(
            persistFailed, QStringLiteral("Could not persist PDF manifest."), false);

    logPdfDownloadEvent(QStringLiteral("Saving %1 into %2").arg(config_.pdfFileName, folder));
    try {
        cache::replaceFile(temporaryPath, target);
    } catch (...) {
        // The old file is still in place: give it back its own preference.
        if (previousPreference)
            options_.manifestWriter(config_.manifestPreferenceKey, *previousPreference);
        else
            preferences_.remove(config_.manifestPreferenceKey);
        throw;
    }
    try {
        cache::replaceFile(stagedSidecar, sidecar);
    } catch (const PdfDownloadIoError& e) {
        // The new file replaced the old one but cannot be recorded: no copy is trusted.
        discardUncommittedCache(target);
        throw ManifestPersistenceException(persistFailed, e.text(), true);
    }
}

void PdfDownloadService::discardUncommittedCache(const QString& committedFile)
{
    QStringList paths {committedFile,
        QDir(QFileInfo(committedFile).absolutePath()).filePath(config_.manifestFileName)};
    try {
        const QString inFolder = QDir(cacheFolder()).filePath(config_.manifestFileName);
        if (!paths.contains(inFolder))
            paths.append(inFolder);
    } catch (const PdfDownloadIoError&) { }
    for (const QString& path : paths)
        QFile::remove(path);
    preferences_.remove(config_.manifestPreferenceKey);
}

} // namespace veloran
