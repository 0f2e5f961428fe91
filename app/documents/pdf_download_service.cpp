/*
 * Keeps a local PDF in step with the manifest a server publishes, and publishes the state as a
 * snapshot with a changed() signal. A refresh fetches the remote manifest, checks the cached copy
 * on a background pool, and downloads only when the two differ. Each download attempt streams into
 * a temporary file through a verifying sink, and only a verified file is committed next to its
 * sidecar manifest. Faults travel back as values and become messages in publishFailure. Counters
 * for commits and refreshes let a coroutine notice, after a suspension, that its result is out of
 * date.
 */
#include "app/documents/pdf_download_service.h"

#include "app/common/await_with_timeout.h"
#include "app/common/error_reporter.h"
#include "app/common/server_addresses.h"
#include "app/documents/pdf_download_cache.h"
#include "app/documents/pdf_download_curl_client.h"
#include "app/documents/pdf_download_log.h"
#include "app/documents/pdf_download_request.h"
#include "engine/async.h"
#include "engine/background_pool.h"
#include "platform/preferences_store.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>

namespace veloran {

namespace {

using Kind = PdfDownloadFault::Kind;
using Check = PdfDownloadVerifyingSink::Check;

constexpr int maxDownloadAttempts = 3;
constexpr int maxRedirects = 5;
constexpr qsizetype previewLength = 200;
// A manifest is a few hundred bytes; a body far beyond that is a server gone wrong, read no
// further so that it cannot fill memory within the time-out.
constexpr qsizetype manifestSizeLimit = 1024 * 1024;

// GenericDataLocation contains no organization or application name, so the fixed folder name alone
// decides the place; changing the application's name in Qt does not move the cache.
QString defaultSupportDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("com.corvessa.veloran"));
}

PdfDownloadResult<std::unique_ptr<QIODevice>> openFileSink(const QString& filePath)
{
    auto file = std::make_unique<QFile>(filePath);
    // Unbuffered: the chunks are large already, another copy would only cost time.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        // The folder goes along with the fault so that it can reach the snapshot's
        // unwritableFolder, by way of attemptFailed and publishFailure.
        PdfDownloadFault fault = PdfDownloadFault::fileSystem(
            QStringLiteral("could not write %1: %2").arg(filePath, file->errorString()));
        fault.unwritableFolder = pdf_download_cache::unwritableFolderOf(filePath);
        return fault;
    }
    return std::unique_ptr<QIODevice>(std::move(file));
}

// A body of 200 characters is returned whole; one of 201 is cut to 200 and gets an ellipsis.
QString previewOf(const QString& body)
{
    if (body.size() <= previewLength)
        return body;
    return body.left(previewLength) + QChar(0x2026);
}

// Leading white space is skipped first. No JSON text begins with "<", so a valid manifest cannot
// be mistaken for a page.
bool looksLikeHtml(const QString& body)
{
    const auto firstText
        = std::find_if_not(body.cbegin(), body.cend(), [](QChar c) { return c.isSpace(); });
    const QStringView trimmed(firstText, body.cend());
    return trimmed.startsWith(QLatin1Char('<'))
        || body.toLower().startsWith(QLatin1String("<!doctype"));
}

PdfDownloadFault timedOut(const QString& text)
{
    return {.kind = Kind::timeout, .text = text};
}

// Removes the attempt's temporary file however the attempt ends; after a commit it is gone
// already.
struct TemporaryFileGuard
{
    QString path;
    ~TemporaryFileGuard()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

// Leaves the deletion to the event loop, so an object can be dropped from within a call or signal
// in which it still takes part.
void PdfDownloadService::DeleteLater::operator()(QObject* object) const
{
    object->deleteLater();
}

// Fills in the hooks the caller left empty, because the rest of the class calls them without a
// check. The commitStepObserver gets no default and is tested in reachCommitStep instead.
PdfDownloadService::PdfDownloadService(PreferencesStore& preferences,
    const PdfDocumentConfig& documentConfig, Options options, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_config(documentConfig)
    , m_options(std::move(options))
{
    if (!m_options.supportDirectoryProvider)
        m_options.supportDirectoryProvider = &defaultSupportDirectory;
    if (!m_options.manifestRequestOpener)
        m_options.manifestRequestOpener = &PdfDownloadService::openDownloadServerRequest;
    if (!m_options.pdfRequestOpener)
        m_options.pdfRequestOpener = &PdfDownloadService::openDownloadServerRequest;
    if (!m_options.temporaryFileFactory)
        m_options.temporaryFileFactory = &pdf_download_cache::createTemporaryFile;
    if (!m_options.downloadSinkFactory)
        m_options.downloadSinkFactory = &openFileSink;
    if (!m_options.manifestWriter) {
        // Capturing this is sound because the function is stored in m_options, a member of the
        // same service.
        m_options.manifestWriter = [this](const QString& key, const QString& text) {
            return m_preferences.setString(key, text);
        };
    }
    if (!m_options.httpClientFactory)
        m_options.httpClientFactory = []() -> std::unique_ptr<QNetworkAccessManager> {
            return std::make_unique<PdfDownloadCurlClient>();
        };
}

PdfDownloadService::~PdfDownloadService() = default;

// Puts the first 16 digits of the hash into the query parameter "v", so the address changes with
// the content and a stored response for an older file does not match it. For a hash starting
// 0123456789abcdef, "?v=1&lang=en&v=2" becomes "?v=0123456789abcdef&lang=en", and an address
// without "v" gets it at the end.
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
    // The request comes in as const, so the TLS configuration is set on a copy.
    QNetworkRequest trusted(request);
    trusted.setSslConfiguration(downloadServerSslConfiguration());
    return client.get(trusted);
}

// The one place here that replaces m_snapshot. The new state is stored before changed() goes out,
// so a listener that reads the snapshot sees it; the signal is sent without comparing old and new.
void PdfDownloadService::update(const PdfDownloadSnapshot::Change& change)
{
    m_snapshot = m_snapshot.copyWith(change);
    emit changed();
}

PdfDownloadResult<QString> PdfDownloadService::cacheFolder() const
{
    return pdf_download_cache::ensureFolder(m_options.supportDirectoryProvider());
}

// Checks the cached copy on the background pool, then completes a commit that was cut short and
// brings the preference up to date. Those last two steps write, so they run only if no commit
// started during the check.
QCoro::Task<PdfDownloadResult<PdfDownloadLocalState>> PdfDownloadService::readLocalCacheState(
    QString folder)
{
    // A document can be large: hashing it on the GUI thread would hold up the first frame.
    const quint64 commitsBefore = m_commits;
    // Folder and configuration are passed by value, so the worker touches no member of the service
    // while the calling thread goes on using them.
    auto job = QtConcurrent::run(
        &backgroundPool(),
        [](QString folder, PdfDocumentConfig config) {
            return pdf_download_cache::readLocalState(folder, config);
        },
        folder, m_config);
    auto local = co_await job;
    if (!local)
        co_return local;
    // A commit that ran meanwhile made what was read out of date; it left nothing to finish.
    if (m_commits == commitsBefore) {
        if (auto fault = pdf_download_cache::finishCommit(folder, m_config, *local)) {
            logPdfDownloadError(QStringLiteral("save failed: ") + fault->text);
            // The state was read from a staged sidecar that could not be put in place, so it is
            // answered as no valid copy. Where the state came from the regular sidecar, the
            // failure is only logged and the copy stays usable.
            if (local->fromStagedSidecar)
                co_return PdfDownloadLocalState();
        }
    }
    if (local->isValid && local->manifest && m_commits == commitsBefore)
        recordManifestPreference(*local->manifest);
    co_return local;
}

// Comparing text is enough because toJson writes the members in a fixed order. A failed write is
// only logged, so neither a check nor a commit fails because of the preference.
void PdfDownloadService::recordManifestPreference(const PdfDownloadManifest& manifest)
{
    const QString text = manifest.toJsonText();
    if (m_preferences.getString(m_config.manifestPreferenceKey) == text)
        return;
    // Only a copy of the sidecar: the store tells the user itself when it cannot save.
    if (!m_options.manifestWriter(m_config.manifestPreferenceKey, text))
        logPdfDownloadError(
            QStringLiteral("the settings did not take the manifest of ") + m_config.pdfFileName);
}

void PdfDownloadService::reachCommitStep(PdfDownloadCommitStep step) const
{
    if (m_options.commitStepObserver)
        m_options.commitStepObserver(step);
}

// Checks what is on disk without contacting the server and publishes the result. A fault goes back
// to the caller and is not put into the snapshot as an error message.
QCoro::Task<PdfDownloadStatus> PdfDownloadService::initialize()
{
    const auto folder = cacheFolder();
    if (!folder) {
        // Without a folder there is no copy to name, so the snapshot is emptied before the fault
        // is returned.
        update({.hasCachedPdf = false, .clearCachedFilePath = true, .clearErrorMessage = true});
        co_return folder.fault();
    }
    // A running refresh owns its temporary files; only a crashed run's are stale.
    if (!m_refreshRunning)
        pdf_download_cache::removeStaleTemporaryFiles(*folder, m_config);
    // Compared again after the check. If the counter was 0 and is now 1, a refresh has published
    // its own result meanwhile, and writing this older one would undo it.
    const quint64 refreshesBefore = m_finishedRefreshes;
    auto check = readLocalCacheState(*folder);
    const auto local = co_await std::move(check);
    const PdfDownloadStatus fault = local ? PdfDownloadStatus() : local.fault();
    // A refresh that ended meanwhile saw a newer state than this check did.
    if (m_finishedRefreshes != refreshesBefore)
        co_return fault;
    const bool valid = local && local->isValid;
    update({
        .hasCachedPdf = valid,
        .cachedFilePath = valid ? local->filePath : std::nullopt,
        .clearCachedFilePath = !valid,
        .clearErrorMessage = true,
    });
    co_return fault;
}

// Starts a refresh, or joins the one already running. Either way the caller waits for the latest
// started number: a second call during refresh 1 also waits for 1, and both are released when it
// ends.
QCoro::Task<> PdfDownloadService::refreshInBackground()
{
    if (!m_refreshRunning) {
        m_refreshRunning = true;
        ++m_startedRefreshes;
        // Detached, so the refresh does not depend on the caller keeping the returned task.
        detach(runRefresh());
    }
    return waitForRefresh(m_startedRefreshes);
}

QCoro::Task<> PdfDownloadService::waitForRefresh(quint64 generation)
{
    // The counter decides, not the signal: a refresh that ended before the wait began returns at
    // once, and a wake-up for an earlier one waits again. There is no time limit, so runRefresh
    // has to raise the counter on failure as well.
    while (m_finishedRefreshes < generation) {
        SignalOrTimeout finished(std::nullopt);
        finished.on(this, &PdfDownloadService::refreshFinished);
        co_await finished;
    }
}

// Frames one refresh: announces the check, runs it, publishes a failure and releases the waiters.
// Exceptions are turned into a fault here because an escaping one would skip the lines that clear
// m_refreshRunning, and later calls would then wait for a refresh that no longer runs.
QCoro::Task<> PdfDownloadService::runRefresh()
{
    const quint64 generation = m_startedRefreshes;
    update({.isCheckingForUpdates = true, .clearErrorMessage = true});
    PdfDownloadStatus fault;
    try {
        auto refreshed = refresh();
        fault = co_await std::move(refreshed);
    } catch (...) {
        // Nothing in a refresh throws on purpose; what still does is a fault nobody foresaw.
        fault = PdfDownloadFault {
            .kind = Kind::unexpected, .text = describeException(std::current_exception())};
    }
    if (fault)
        publishFailure(*fault);
    // Flag and counter are set before the signal, so a waiter it wakes finds its condition met and
    // a listener may start the next refresh at once.
    m_refreshRunning = false;
    m_finishedRefreshes = generation;
    emit refreshFinished();
}

// Asks the server first, so a failed manifest request returns before the local copy is read.
// Returns nullopt on success and otherwise the fault for runRefresh to publish; the progress flags
// are left set in that case, and publishFailure clears them.
QCoro::Task<PdfDownloadStatus> PdfDownloadService::refresh()
{
    auto fetch = fetchRemoteManifest();
    const auto remote = co_await std::move(fetch);
    if (!remote)
        co_return remote.fault();
    const auto folder = cacheFolder();
    if (!folder)
        co_return folder.fault();
    auto check = readLocalCacheState(*folder);
    const auto local = co_await std::move(check);
    if (!local)
        co_return local.fault();

    // The full manifest has to match. Versions are compared for equality, so a server that goes
    // back to an earlier version also causes a download, as does a new version number over the
    // same hash.
    if (local->isValid && local->manifest == *remote) {
        update({
            .hasCachedPdf = true,
            .isCheckingForUpdates = false,
            .isDownloading = false,
            .cachedFilePath = local->filePath,
            .clearErrorMessage = true,
        });
        co_return std::nullopt;
    }
    // An outdated but valid copy stays shown while its replacement downloads; an invalid one
    // is no longer named.
    update({
        .hasCachedPdf = local->isValid,
        .isDownloading = true,
        .cachedFilePath = local->filePath,
        .downloadedBytes = 0,
        .totalBytes = remote->size,
        .clearCachedFilePath = !local->isValid,
    });
    auto download = downloadAndCache(*remote);
    const auto committed = co_await std::move(download);
    if (!committed)
        co_return committed.fault();
    update({
        .hasCachedPdf = true,
        .isCheckingForUpdates = false,
        .isDownloading = false,
        .cachedFilePath = *committed,
        .clearErrorMessage = true,
        .clearProgress = true,
    });
    co_return std::nullopt;
}

// Turns a fault into the log line, the error report where one is asked for, and the snapshot the
// user interface shows. It also ends the checking and downloading states that refresh left set.
void PdfDownloadService::publishFailure(const PdfDownloadFault& fault)
{
    const auto report = classifyPdfDownloadFault(fault, PdfDownloadStage::refresh, m_config);
    Q_ASSERT(report); // the refresh has a row for every kind
    logPdfDownloadError(report->logLine);
    if (report->reportsError) {
        reportError(report->logLine + QStringLiteral(" (while refreshing ") + m_config.displayName
            + QStringLiteral(" PDF cache)"));
    }
    PdfDownloadSnapshot::Change change {
        .isCheckingForUpdates = false,
        .isDownloading = false,
        .errorMessage = report->message,
        .failure = report->failure,
        .unwritableFolder = report->unwritableFolder.isEmpty()
            ? std::nullopt
            : std::optional<QString>(report->unwritableFolder),
        .clearProgress = true,
    };
    // Other failures leave hasCachedPdf and the path alone, so a valid older copy stays on offer
    // after a failed update.
    if (report->discardsCopy) {
        change.hasCachedPdf = false;
        change.clearCachedFilePath = true;
    }
    update(change);
}

// Opens a GET and waits for its head. On success the status is 200, the body is unread, and
// m_activeRequest shares the request with the caller. Another status is answered with statusFault,
// which lets the manifest and the PDF request fail with their own messages.
QCoro::Task<PdfDownloadResult<std::shared_ptr<PdfDownloadRequest>>> PdfDownloadService::sendRequest(
    QUrl address, Options::RequestOpener opener, PdfDownloadFault statusFault)
{
    // One client serves successive requests until abortActiveRequest drops it. The factory's
    // pointer is released first because the member takes over ownership itself.
    if (!m_httpClient)
        m_httpClient.reset(m_options.httpClientFactory().release());
    QNetworkRequest request(address);
    request.setRawHeader("accept", "application/json, */*");
    // Following redirects, but never from https down to plain http.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    QNetworkReply* reply = opener(*m_httpClient, request);
    if (!reply)
        co_return PdfDownloadFault {
            .kind = Kind::socket, .text = QStringLiteral("the request could not be opened")};
    auto active = std::make_shared<PdfDownloadRequest>(reply);
    m_activeRequest = active;
    auto head = active->waitForHead(m_options.requestTimeout);
    const auto headArrived = co_await std::move(head);
    if (!headArrived) {
        m_activeRequest.reset();
        co_return headArrived.fault();
    }
    if (!*headArrived) {
        abortActiveRequest();
        co_return timedOut(QStringLiteral("PDF request timed out."));
    }
    const int status = active->statusCode();
    if (status != 200) {
        // Drops the member's share; the last one goes when this coroutine ends, and the request's
        // destructor then stops a body still on its way. The client is kept, since the connection
        // did answer.
        m_activeRequest.reset();
        logPdfDownloadError(QStringLiteral("request failed for %1 with status %2")
                                .arg(address.toString())
                                .arg(status));
        co_return statusFault;
    }
    co_return active;
}

void PdfDownloadService::abortActiveRequest()
{
    // The member is emptied before abort runs, so a nested call caused by the abort finds no
    // request to stop a second time.
    if (const auto request = std::exchange(m_activeRequest, nullptr))
        request->abort();
    // The next request starts on a fresh client.
    m_httpClient.reset();
}

// Collects the whole body in memory before it is interpreted. The size limit is tested before each
// append, so body never grows beyond manifestSizeLimit.
QCoro::Task<PdfDownloadResult<PdfDownloadManifest>> PdfDownloadService::fetchRemoteManifest()
{
    const PdfDownloadFault requestFailed = PdfDownloadFault::rejected(PdfDownloadFailure::server,
        m_config.displayName + QStringLiteral(" manifest request failed. Please retry."));
    auto sent
        = sendRequest(QUrl(m_config.manifestUrl), m_options.manifestRequestOpener, requestFailed);
    const auto request = co_await std::move(sent);
    if (!request)
        co_return request.fault();

    // Two limits of the same length: no data for the time-out, and the whole body within it.
    // The silence counts from before the whole-body limit starts, so until the first byte the
    // silence ends first, and after it the whole-body limit always does.
    QByteArray body;
    const QDeadlineTimer deadline(m_options.requestTimeout);
    for (;;) {
        using Status = PdfDownloadRequest::BodyRead::Status;
        const auto left = std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
        auto next = (*request)->readChunk(left);
        const auto read = co_await std::move(next);
        if (read.status == Status::end)
            break;
        if (read.status == Status::failed) {
            m_activeRequest.reset();
            co_return *read.fault;
        }
        if (read.status == Status::timedOut) {
            abortActiveRequest();
            // An empty body means the server never began to send; otherwise it began but did not
            // finish in time. Only the message differs.
            co_return timedOut(body.isEmpty() ? QStringLiteral("PDF manifest stream timed out.")
                                              : QStringLiteral("PDF request timed out."));
        }
        if (body.size() + read.data.size() > manifestSizeLimit) {
            abortActiveRequest();
            logPdfDownloadError(QStringLiteral("manifest response from %1 is larger than %2 bytes")
                                    .arg(m_config.manifestUrl)
                                    .arg(manifestSizeLimit));
            co_return requestFailed;
        }
        body += read.data;
    }
    m_activeRequest.reset();
    co_return manifestFromResponse(body);
}

// Tests from the coarsest problem to the finest: encoding, HTML, JSON syntax, member types,
// content rules. The message thus names the first real cause. An empty body passes the first two
// tests and is reported as invalid JSON.
PdfDownloadResult<PdfDownloadManifest> PdfDownloadService::manifestFromResponse(
    const QByteArray& body)
{
    // Stateless makes a character cut off at the end of the body an error, where a stateful
    // decoder would wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError()) {
        return PdfDownloadFault {.kind = Kind::unexpected,
            .text = QStringLiteral("FormatException: the manifest response is not valid UTF-8")};
    }
    const auto rejected = [](const QString& message) {
        return PdfDownloadFault::rejected(PdfDownloadFailure::server, message);
    };
    const QString preview = previewOf(text);
    if (looksLikeHtml(text)) {
        logPdfDownloadError(
            QStringLiteral("manifest parse failed: response was HTML. Preview: ") + preview);
        return rejected(
            QStringLiteral("Manifest response was HTML instead of JSON. Preview: ") + preview);
    }
    // Parses the original bytes; the decoded text serves only the HTML test and the preview. With
    // exceptions off, a syntax error yields a discarded value.
    const auto json = nlohmann::ordered_json::parse(
        body.constData(), body.constData() + body.size(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        logPdfDownloadError(
            QStringLiteral("manifest parse failed: response was not valid JSON. Preview: ")
            + preview);
        return rejected(
            QStringLiteral("Manifest response was not valid JSON. Preview: ") + preview);
    }
    if (!json.is_object())
        return rejected(QStringLiteral("Invalid PDF manifest payload."));
    PdfDownloadManifest manifest;
    try {
        manifest = PdfDownloadManifest::fromJson(json);
    } catch (const PdfManifestException& e) {
        return rejected(e.message());
    }
    // fromJson looked at types only, so this is where a size of 0 is stopped. The progress
    // calculation in streamBody relies on that, as it divides by the size.
    if (const auto violation = manifest.contentRuleViolation())
        return rejected(*violation);
    return manifest;
}

// Runs up to three attempts, one straight after another, each with a new temporary file and a new
// request. The third failure is logged and returned like the earlier ones; a fault of another kind
// than rejected ends the loop at once.
QCoro::Task<PdfDownloadResult<QString>> PdfDownloadService::downloadAndCache(
    PdfDownloadManifest manifest)
{
    for (int attempt = 1;; ++attempt) {
        auto once = downloadAndCacheOnce(manifest);
        auto committed = co_await std::move(once);
        // Only the faults an attempt has classified are worth another attempt.
        if (committed || committed.fault().kind != Kind::rejected)
            co_return committed;
        logPdfDownloadError(QStringLiteral("download attempt %1 failed: %2")
                                .arg(attempt)
                                .arg(committed.fault().text));
        if (attempt >= maxDownloadAttempts)
            co_return committed;
    }
}

// One complete attempt. Locals are destroyed in reverse order, and the clean-up relies on it: the
// transfer stops, then the sink closes its file, then the request is forgotten, and last the
// temporary file is removed. Moving a declaration can break that chain.
QCoro::Task<PdfDownloadResult<QString>> PdfDownloadService::downloadAndCacheOnce(
    PdfDownloadManifest manifest)
{
    // Declared first, so the sink below is closed before the file goes.
    TemporaryFileGuard temporaryFile;
    struct ForgetRequest
    {
        PdfDownloadService& service;
        ~ForgetRequest() { service.m_activeRequest.reset(); }
    } forgetRequest {*this};

    // 1. The cache folder, the target and a new empty temporary file.
    const auto folder = cacheFolder();
    if (!folder)
        co_return attemptFailed(folder.fault());
    const QString target = QDir(*folder).filePath(m_config.pdfFileName);
    const auto temporary = m_options.temporaryFileFactory(
        *folder, pdf_download_cache::temporaryBaseName(m_config.pdfFileName));
    if (!temporary)
        co_return attemptFailed(temporary.fault());
    // Set only once the file exists; before that the guard has an empty path and removes nothing.
    temporaryFile.path = *temporary;

    // 2. The request; any status but 200 is the server's failure.
    const QUrl address = pdfUriFor(m_config, manifest);
    auto sent = sendRequest(address, m_options.pdfRequestOpener,
        PdfDownloadFault::rejected(PdfDownloadFailure::server, m_config.downloadFailedMessage));
    const auto request = co_await std::move(sent);
    if (!request)
        co_return attemptFailed(request.fault());

    // 3.
    logPdfDownloadEvent(
        QStringLiteral("Downloading %1 from %2").arg(m_config.pdfFileName, address.toString()));

    // 4. The temporary file behind a sink that hashes, counts and keeps the signature.
    auto file = m_options.downloadSinkFactory(*temporary);
    if (!file)
        co_return attemptFailed(file.fault());
    // The sink takes over the open file and is given the manifest it will be checked against.
    PdfDownloadVerifyingSink sink(std::move(*file), manifest);
    // The transfer may be writing into the sink from its own thread: it stops before the
    // sink goes, however the attempt ends.
    const auto stopTransfer = qScopeGuard([&request] { (*request)->abort(); });

    // 5. Every attempt's progress starts afresh.
    if (m_snapshot.downloadedBytes != 0)
        update({.downloadedBytes = 0});

    // 6. The body, chunk by chunk.
    auto stream = streamBody(*request, sink, manifest.size);
    if (const auto fault = co_await std::move(stream))
        co_return attemptFailed(*fault);

    // 7.
    if (const auto fault = sink.close())
        co_return attemptFailed(*fault);

    // 8. Checksum, size, signature.
    if (const auto failed = sink.verify())
        co_return attemptFailed(rejectVerification(*failed));

    // 9. Commit.
    if (const auto fault = commitDownload(*temporary, target, manifest))
        co_return attemptFailed(*fault);
    co_return target;
}

// Moves the body into the sink and returns nullopt once it has ended without a refused write.
// Silence is bounded by readChunk's wait, and a trickle by the progress window. The sink is only
// borrowed, also by a consumer on another thread, so the caller must abort the request before the
// sink is destroyed.
QCoro::Task<PdfDownloadStatus> PdfDownloadService::streamBody(
    std::shared_ptr<PdfDownloadRequest> request, PdfDownloadVerifyingSink& sink,
    qint64 expectedSize)
{
    using Status = PdfDownloadRequest::BodyRead::Status;
    using WriteResult = PdfDownloadVerifyingSink::WriteResult;
    // Where the transport has a thread of its own, the sink writes and hashes there and this
    // thread only hears of progress. The first refused write stops the transfer; what it was
    // is read here once the request has ended.
    auto refused = std::make_shared<WriteResult>();
    const bool handedOver = request->handBodyTo([&sink, refused](QByteArrayView chunk) {
        WriteResult written = sink.write(chunk);
        if (!written.tooLong && !written.fault)
            return true;
        *refused = std::move(written);
        return false;
    });
    // Translates a write result into the attempt's fault. Too many bytes become a size mismatch,
    // the same outcome a wrong size has in the final verification; a result with neither problem
    // yields nullopt.
    const auto refusal = [&](const WriteResult& written) -> PdfDownloadStatus {
        if (written.tooLong) {
            abortActiveRequest();
            return rejectVerification(Check::size);
        }
        return written.fault;
    };
    qint64 lastPercent = 0;
    QElapsedTimer window;
    window.start();
    qint64 receivedAtWindowStart = 0;
    for (;;) {
        auto next = request->readChunk(m_options.requestTimeout);
        const auto read = co_await std::move(next);
        switch (read.status) {
        case Status::end:
            // A refused write can also show up as a normal end, so the stored result is looked at
            // here. Untouched, it gives nullopt, which means success.
            co_return refusal(*refused);
        case Status::failed:
            // The refusal goes first: a transport failure after it is only the result of the
            // stopped transfer and would hide the real cause.
            if (auto fault = refusal(*refused))
                co_return fault;
            co_return read.fault;
        case Status::timedOut:
            abortActiveRequest();
            co_return timedOut(QStringLiteral("PDF download stream timed out."));
        case Status::chunk:
            break;
        }
        if (!handedOver) {
            if (auto fault = refusal(sink.write(read.data)))
                co_return fault;
        }
        // Listeners hear of progress once per whole percent at most.
        const qint64 received = handedOver ? request->handedBytes() : sink.received();
        // Looked at only when a chunk arrives. The window restarts after a pass, so a fast
        // beginning does not make up for a later stall.
        if (std::chrono::milliseconds(window.elapsed()) >= m_options.progressWindow) {
            if (received - receivedAtWindowStart < m_options.progressFloorBytes) {
                abortActiveRequest();
                co_return timedOut(
                    QStringLiteral("PDF download too slow: %1 bytes in the last %2 ms.")
                        .arg(received - receivedAtWindowStart)
                        .arg(window.elapsed()));
            }
            window.restart();
            receivedAtWindowStart = received;
        }
        // Whole-number division: of 50000000 bytes, 499999 still count as 0 percent and 500000 as
        // 1. lastPercent starts at 0, so nothing is published before the first full percent.
        const qint64 percent = received * 100 / expectedSize;
        if (percent != lastPercent) {
            lastPercent = percent;
            update({.downloadedBytes = received});
        }
    }
}

// Logs which check failed and returns the matching message from the document configuration as a
// rejected fault, the kind for which downloadAndCache tries again.
PdfDownloadFault PdfDownloadService::rejectVerification(Check check) const
{
    struct Outcome
    {
        const char* logText;
        QString message;
    };
    const Outcome outcome = [&]() -> Outcome {
        switch (check) {
        case Check::checksum:
            return {"verification failed: checksum mismatch for ", m_config.checksumFailedMessage};
        case Check::size:
            return {"verification failed: size mismatch for ", m_config.sizeMismatchMessage};
        case Check::signature:
            return {"verification failed: invalid PDF header for ", m_config.invalidPdfMessage};
        }
        return {"verification failed for ", m_config.invalidPdfMessage};
    }();
    logPdfDownloadError(QString::fromLatin1(outcome.logText) + m_config.pdfFileName);
    return PdfDownloadFault::rejected(PdfDownloadFailure::invalidFile, outcome.message);
}

// Passes a fault through the classification for the download stage. Where a report comes back, the
// fault is logged and becomes rejected, which makes it eligible for another attempt. Without a
// report it is returned unchanged, so its own kind decides in downloadAndCache.
PdfDownloadFault PdfDownloadService::attemptFailed(PdfDownloadFault fault) const
{
    const auto report
        = classifyPdfDownloadFault(fault, PdfDownloadStage::downloadAttempt, m_config);
    if (!report)
        return fault;
    logPdfDownloadError(report->logLine);
    PdfDownloadFault rejected = PdfDownloadFault::rejected(report->failure, report->message);
    rejected.unwritableFolder = report->unwritableFolder;
    return rejected;
}

// Puts a verified temporary file in place of the cached PDF and records its manifest. It does not
// suspend, so no other coroutine on this thread sees a half-done commit. The observer is told
// after each completed step.
PdfDownloadStatus PdfDownloadService::commitDownload(
    const QString& temporaryPath, const QString& target, const PdfDownloadManifest& manifest)
{
    namespace cache = pdf_download_cache;
    const QString folder = QFileInfo(target).absolutePath();
    const QString sidecar = QDir(folder).filePath(m_config.manifestFileName);
    const QString staged = QDir(folder).filePath(cache::stagedSidecarName(m_config));
    const QString text = manifest.toJsonText();
    // Raised before the first file is touched and not taken back on failure, so a cache check that
    // overlaps this commit drops its own writes.
    ++m_commits;

    // The order keeps a valid copy at every point a kill could stop it: the old PDF with its
    // sidecar until the new PDF is in place, then the new PDF with the staged sidecar, which
    // the next start's check accepts and puts in place.
    if (auto fault = cache::writeTextFile(staged, text)) {
        // Removes what may have been written in part; the old PDF and its sidecar have not been
        // touched yet.
        QFile::remove(staged);
        return fault;
    }
    reachCommitStep(PdfDownloadCommitStep::sidecarStaged);

    logPdfDownloadEvent(QStringLiteral("Saving %1 into %2").arg(m_config.pdfFileName, folder));
    if (auto fault = cache::replaceFile(temporaryPath, target)) {
        // The old file and its sidecar are still in place.
        QFile::remove(staged);
        return fault;
    }
    reachCommitStep(PdfDownloadCommitStep::fileReplaced);

    if (auto fault = cache::replaceFile(staged, sidecar)) {
        // The new file replaced the old one but cannot be recorded: no copy is trusted.
        discardUncommittedCache(target);
        return PdfDownloadFault {
            .kind = Kind::manifestNotRecorded,
            .text = QStringLiteral("Could not persist %1 PDF manifest.").arg(m_config.displayName),
            .cause = fault->text,
            .copyDiscarded = true,
        };
    }
    reachCommitStep(PdfDownloadCommitStep::sidecarReplaced);

    // Comes last because it is only a copy: the sidecar already describes the new file, and
    // readLocalCacheState writes the preference again if it differs.
    recordManifestPreference(manifest);
    reachCommitStep(PdfDownloadCommitStep::preferenceRecorded);
    return std::nullopt;
}

// Removes the PDF together with each record that could vouch for it: the sidecar, the staged
// sidecar and the preference. A record left behind would describe a file that is gone.
void PdfDownloadService::discardUncommittedCache(const QString& committedFile)
{
    const QDir committedFolder(QFileInfo(committedFile).absolutePath());
    QStringList paths {committedFile, committedFolder.filePath(m_config.manifestFileName),
        committedFolder.filePath(pdf_download_cache::stagedSidecarName(m_config))};
    // The cache folder is asked for again, and its sidecar is added if its path differs from the
    // one beside the PDF. If the folder is not available, the paths beside the PDF are still
    // removed.
    if (const auto folder = cacheFolder()) {
        const QString inFolder = QDir(*folder).filePath(m_config.manifestFileName);
        if (!paths.contains(inFolder))
            paths.append(inFolder);
    }
    for (const QString& path : paths)
        QFile::remove(path);
    m_preferences.remove(m_config.manifestPreferenceKey);
}

} // namespace veloran
