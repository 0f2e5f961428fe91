#include "app/documents/pdf_download_curl_reply.h"

#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <optional>

namespace veloran {

namespace {

// Larger than libcurl's default, so the reply's thread hears of data a block at a time.
constexpr long receiveBufferSize = 512 * 1024;
// Received bytes are gathered into blocks of this size, each allocated once: growing one
// buffer would copy what it holds over and over.
constexpr qsizetype blockSize = 1024 * 1024;
// How long the transfer thread sleeps between looks when nothing wakes it.
constexpr int pollMilliseconds = 1000;
// Progress of a handed-over body reaches the reply's thread at most once a frame.
constexpr std::chrono::milliseconds progressInterval {16};
// A handed-over body passes through a ring of this size from the transfer thread to the
// consumer's: receiving goes on while the consumer writes and hashes, and memory stays flat
// however fast the line is.
constexpr qint64 ringSize = 4 * 1024 * 1024;
// The most the consumer takes at once, so that the transfer finds room again soon.
constexpr qint64 mostConsumedAtOnce = 1024 * 1024;

bool isRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307
        || status == 308;
}

QNetworkReply::NetworkError networkErrorFor(CURLcode code, long lastStatus)
{
    using E = QNetworkReply::NetworkError;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return E::ConnectionRefusedError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return E::HostNotFoundError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return E::ProxyNotFoundError;
    case CURLE_OPERATION_TIMEDOUT:
        return E::TimeoutError;
    case CURLE_ABORTED_BY_CALLBACK:
        return E::OperationCanceledError;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return E::RemoteHostClosedError;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
        return E::SslHandshakeFailedError;
    case CURLE_TOO_MANY_REDIRECTS:
        return E::TooManyRedirectsError;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // A redirect to a scheme the policy refuses (https down to http).
        return isRedirectStatus(lastStatus) ? E::InsecureRedirectError : E::ProtocolUnknownError;
    case CURLE_URL_MALFORMAT:
        return E::ProtocolInvalidOperationError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return E::ProtocolFailure;
    default:
        return E::UnknownNetworkError;
    }
}

// What the transfer thread needs of the request, copied out on the reply's thread.
struct TransferSettings
{
    QByteArray url;
    QList<QByteArray> headerLines;
    bool followRedirects = true;
    long maxRedirects = 50;
    QByteArray redirectProtocols;
    QByteArray authoritiesPem; // empty: the system's
};

TransferSettings settingsFor(const QNetworkRequest& request)
{
    TransferSettings settings;
    settings.url = request.url().toEncoded();
    for (const QByteArray& name : request.rawHeaderList())
        settings.headerLines.append(name + ": " + request.rawHeader(name));
    const auto policy = request
                            .attribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy)
                            .value<QNetworkRequest::RedirectPolicy>();
    settings.followRedirects = policy != QNetworkRequest::ManualRedirectPolicy;
    settings.maxRedirects = request.maximumRedirectsAllowed();
    const bool secure
        = request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    settings.redirectProtocols
        = secure ? QByteArrayLiteral("https") : QByteArrayLiteral("http,https");
    for (const QSslCertificate& authority : request.sslConfiguration().caCertificates())
        settings.authoritiesPem += authority.toPem();
    return settings;
}

void initializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct PdfDownloadCurlReply::Transfer
{
    struct Head
    {
        long status = 0;
        QList<RawHeaderPair> headers;
    };

    // Everything below is shared with the reply's thread: under the mutex.
    std::mutex mutex;
    PdfDownloadCurlReply* receiver = nullptr; // cleared when the reply goes
    bool newsPosted = false;
    std::optional<Head> head;
    std::deque<QByteArray> pending;
    bool done = false;
    CURLcode result = CURLE_OK;
    long lastStatus = 0;
    QString errorText;
    QUrl finalUrl;
    qint64 unread = 0; // published and not read yet
    qint64 limit = 0; // 0: no limit
    bool paused = false;
    bool aborted = false;
    CURLM* multi = nullptr; // while the transfer runs, for waking it
    BodyConsumer consumer;
    qint64 handed = 0;
    std::chrono::steady_clock::time_point lastProgress;
    // The ring of a handed-over body: bytes [ringRead, ringWritten) wait for the consumer,
    // at offsets modulo ringSize. Each side touches only its own part outside the mutex.
    std::unique_ptr<char[]> ring;
    qint64 ringWritten = 0;
    qint64 ringRead = 0;
    bool bodyEnded = false; // nothing more goes into the ring
    bool refused = false; // the consumer said no
    std::condition_variable ringChanged;
    // Held while the consumer runs, so that stopping waits for a call in progress.
    std::mutex consuming;
    std::atomic<bool> stopConsuming = false;

    // The transfer thread's own.
    CURL* easy = nullptr;
    bool followRedirects = true;
    Head building;

    // Under the mutex.
    void postNews()
    {
        if (newsPosted || !receiver)
            return;
        newsPosted = true;
        QMetaObject::invokeMethod(receiver, &PdfDownloadCurlReply::takeNews, Qt::QueuedConnection);
    }
    void wake()
    {
        if (multi)
            curl_multi_wakeup(multi);
    }

    // Copies the bytes into the ring, waiting for room; false once the body is not wanted.
    bool putInRing(std::unique_lock<std::mutex>& lock, const char* data, qint64 length)
    {
        qint64 copied = 0;
        while (copied < length) {
            ringChanged.wait(
                lock, [this] { return aborted || refused || ringWritten - ringRead < ringSize; });
            if (aborted || refused)
                return false;
            const qint64 at = ringWritten % ringSize;
            const qint64 count
                = std::min({ringSize - (ringWritten - ringRead), ringSize - at, length - copied});
            std::memcpy(ring.get() + at, data + copied, size_t(count));
            copied += count;
            ringWritten += count;
            ringChanged.notify_all();
        }
        return true;
    }

    static size_t onHeader(char* text, size_t size, size_t count, void* self)
    {
        auto& transfer = *static_cast<Transfer*>(self);
        const size_t length = size * count;
        const QByteArray line = QByteArray(text, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            transfer.building = {};
        } else if (line.isEmpty()) {
            transfer.endOfHead();
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            transfer.building.headers.append(
                {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return length;
    }

    void endOfHead()
    {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        building.status = status;
        const std::lock_guard lock(mutex);
        lastStatus = status;
        if (status < 200)
            return; // an interim answer
        const bool hasLocation = std::any_of(
            building.headers.cbegin(), building.headers.cend(), [](const RawHeaderPair& header) {
                return header.first.compare("location", Qt::CaseInsensitive) == 0;
            });
        if (followRedirects && isRedirectStatus(status) && hasLocation)
            return; // followed; only the final head counts
        head = building;
        postNews();
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto& transfer = *static_cast<Transfer*>(self);
        const size_t length = size * count;
        std::unique_lock lock(transfer.mutex);
        if (transfer.aborted)
            return 0;
        if (transfer.ring)
            return transfer.putInRing(lock, data, qint64(length)) ? length : 0;
        if (transfer.limit > 0 && transfer.unread >= transfer.limit) {
            // Held by libcurl and handed over again once the reader makes room.
            transfer.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        auto& blocks = transfer.pending;
        if (blocks.empty() || blocks.back().size() + qsizetype(length) > blocks.back().capacity()) {
            blocks.emplace_back();
            blocks.back().reserve(std::max(blockSize, qsizetype(length)));
        }
        blocks.back().append(data, qsizetype(length));
        transfer.unread += qint64(length);
        transfer.postNews();
        return length;
    }
};

namespace {

// The consumer's thread: hands the ring's bytes on in order until the body has ended and
// all of it is taken, the consumer refuses, or the transfer is stopped.
void runConsumer(std::shared_ptr<PdfDownloadCurlReply::Transfer> shared)
{
    auto& transfer = *shared;
    std::unique_lock lock(transfer.mutex);
    for (;;) {
        transfer.ringChanged.wait(lock, [&] {
            return transfer.aborted || transfer.bodyEnded
                || transfer.ringRead < transfer.ringWritten;
        });
        if (transfer.aborted || transfer.ringRead == transfer.ringWritten)
            return;
        const qint64 at = transfer.ringRead % ringSize;
        const qint64 count = std::min(
            {transfer.ringWritten - transfer.ringRead, ringSize - at, mostConsumedAtOnce});
        lock.unlock();
        bool taken = false;
        {
            const std::lock_guard consuming(transfer.consuming);
            if (transfer.stopConsuming)
                return;
            taken = transfer.consumer(QByteArrayView(transfer.ring.get() + at, qsizetype(count)));
        }
        lock.lock();
        if (!taken) {
            transfer.refused = true;
            transfer.ringChanged.notify_all();
            transfer.wake();
            return;
        }
        transfer.ringRead += count;
        transfer.handed += count;
        transfer.ringChanged.notify_all();
        const auto now = std::chrono::steady_clock::now();
        if (now - transfer.lastProgress >= progressInterval) {
            transfer.lastProgress = now;
            transfer.postNews();
        }
    }
}

void runTransfer(std::shared_ptr<PdfDownloadCurlReply::Transfer> shared, TransferSettings settings)
{
    auto& transfer = *shared;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    for (const QByteArray& line : settings.headerLines)
        headers = curl_slist_append(headers, line.constData());
    CURLcode result = CURLE_FAILED_INIT;
    long lastStatus = 0;
    QUrl finalUrl = QUrl::fromEncoded(settings.url);

    if (easy && multi) {
        transfer.easy = easy;
        transfer.followRedirects = settings.followRedirects;
        curl_easy_setopt(easy, CURLOPT_URL, settings.url.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Like Qt's client: no proxy from the environment.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, settings.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings.maxRedirects);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, settings.redirectProtocols.constData());
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.authoritiesPem.isEmpty()) {
            curl_blob authorities {settings.authoritiesPem.data(),
                size_t(settings.authoritiesPem.size()), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &authorities);
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, receiveBufferSize);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &PdfDownloadCurlReply::Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &PdfDownloadCurlReply::Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_multi_add_handle(multi, easy);
        {
            const std::lock_guard lock(transfer.mutex);
            transfer.multi = multi;
        }

        int running = 1;
        bool aborted = false;
        for (;;) {
            bool resume = false;
            bool refused = false;
            {
                const std::lock_guard lock(transfer.mutex);
                aborted = transfer.aborted;
                // The consumer may refuse bytes already in the ring while the server sends
                // nothing more: no write callback would then end the transfer.
                refused = transfer.refused;
                if (transfer.paused && (transfer.limit == 0 || transfer.unread < transfer.limit)) {
                    transfer.paused = false;
                    resume = true;
                }
            }
            if (aborted || refused)
                break;
            if (resume)
                curl_easy_pause(easy, CURLPAUSE_CONT);
            curl_multi_perform(multi, &running);
            if (running == 0)
                break;
            curl_multi_poll(multi, nullptr, 0, pollMilliseconds, nullptr);
        }
        result = aborted ? CURLE_ABORTED_BY_CALLBACK : CURLE_OK;
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && !aborted)
                result = message->data.result;
        }
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &lastStatus);
        const char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            finalUrl = QUrl::fromEncoded(effective);
        {
            const std::lock_guard lock(transfer.mutex);
            transfer.multi = nullptr;
        }
        curl_multi_remove_handle(multi, easy);
    }
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    curl_slist_free_all(headers);

    std::unique_lock lock(transfer.mutex);
    // The reply finishes only once the consumer has taken every byte, or has refused.
    transfer.bodyEnded = true;
    transfer.ringChanged.notify_all();
    transfer.ringChanged.wait(lock, [&] {
        return transfer.aborted || transfer.refused || transfer.ringRead == transfer.ringWritten;
    });
    if (transfer.refused && result == CURLE_OK)
        result = CURLE_WRITE_ERROR;
    transfer.done = true;
    transfer.result = result;
    transfer.lastStatus = lastStatus;
    transfer.finalUrl = finalUrl;
    if (result != CURLE_OK) {
        transfer.errorText = QString::fromUtf8(curl_easy_strerror(result));
        if (errorBuffer[0] != '\0')
            transfer.errorText += QStringLiteral(": ") + QString::fromUtf8(errorBuffer);
    }
    transfer.postNews();
}

} // namespace

PdfDownloadCurlReply::PdfDownloadCurlReply(const QNetworkRequest& request, QObject* parent)
    : QNetworkReply(parent)
    , m_transfer(std::make_shared<Transfer>())
{
    initializeCurlOnce();
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // The blocks are large already; QIODevice's own buffer would only copy them again.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_transfer->receiver = this;
    m_thread = std::thread(runTransfer, m_transfer, settingsFor(request));
}

PdfDownloadCurlReply::~PdfDownloadCurlReply()
{
    stopTransfer();
    {
        const std::lock_guard lock(m_transfer->mutex);
        m_transfer->receiver = nullptr;
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_consumerThread.joinable())
        m_consumerThread.join();
}

void PdfDownloadCurlReply::stopTransfer()
{
    {
        const std::lock_guard lock(m_transfer->mutex);
        m_transfer->aborted = true;
        m_transfer->stopConsuming = true;
        m_transfer->ringChanged.notify_all();
        m_transfer->wake();
    }
    // Waits for a consumer call in progress; none starts after this.
    const std::lock_guard consuming(m_transfer->consuming);
}

void PdfDownloadCurlReply::abort()
{
    if (isFinished())
        return;
    stopTransfer();
    m_blocks.clear();
    m_available = 0;
    setError(OperationCanceledError, tr("Operation canceled"));
    setFinished(true);
    const QPointer<PdfDownloadCurlReply> self(this);
    emit errorOccurred(OperationCanceledError);
    if (self)
        emit finished();
}

void PdfDownloadCurlReply::handBodyTo(BodyConsumer consumer)
{
    const std::lock_guard lock(m_transfer->mutex);
    // What came before the consumer goes first, in order; after the end of the body that
    // is all of it.
    std::deque<QByteArray> earlier = std::move(m_blocks);
    m_blocks.clear();
    for (QByteArray& block : m_transfer->pending)
        earlier.push_back(std::move(block));
    m_transfer->pending.clear();
    qint64 offset = m_blockOffset;
    m_blockOffset = 0;
    m_available = 0;
    m_transfer->unread = 0;
    for (const QByteArray& block : earlier) {
        const QByteArrayView rest = QByteArrayView(block).sliced(offset);
        offset = 0;
        if (!consumer(rest)) {
            // Refused: the transfer stops, and the reply fails as though the transfer had.
            m_transfer->aborted = true;
            m_transfer->wake();
            return;
        }
        m_transfer->handed += rest.size();
        m_handed = m_transfer->handed;
    }
    if (m_transfer->done || m_transfer->aborted)
        return;
    m_transfer->consumer = std::move(consumer);
    m_transfer->ring = std::make_unique<char[]>(size_t(ringSize));
    m_consumerThread = std::thread(runConsumer, m_transfer);
    if (m_transfer->paused)
        m_transfer->wake();
}

void PdfDownloadCurlReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    const std::lock_guard lock(m_transfer->mutex);
    m_transfer->limit = size;
    m_transfer->wake();
}

qint64 PdfDownloadCurlReply::bytesAvailable() const
{
    return QNetworkReply::bytesAvailable() + m_available;
}

qint64 PdfDownloadCurlReply::readData(char* data, qint64 maxSize)
{
    qint64 copied = 0;
    while (copied < maxSize && !m_blocks.empty()) {
        const QByteArray& block = m_blocks.front();
        const qint64 count = std::min(maxSize - copied, qint64(block.size()) - m_blockOffset);
        std::memcpy(data + copied, block.constData() + m_blockOffset, size_t(count));
        copied += count;
        m_blockOffset += count;
        if (m_blockOffset == block.size()) {
            m_blocks.pop_front();
            m_blockOffset = 0;
        }
    }
    if (copied > 0) {
        m_available -= copied;
        const std::lock_guard lock(m_transfer->mutex);
        m_transfer->unread -= copied;
        if (m_transfer->paused)
            m_transfer->wake();
        return copied;
    }
    return isFinished() ? -1 : 0;
}

void PdfDownloadCurlReply::takeNews()
{
    std::optional<Transfer::Head> head;
    std::deque<QByteArray> blocks;
    qint64 handed = 0;
    bool done = false;
    CURLcode result = CURLE_OK;
    long lastStatus = 0;
    QString errorText;
    QUrl finalUrl;
    {
        const std::lock_guard lock(m_transfer->mutex);
        m_transfer->newsPosted = false;
        head = std::exchange(m_transfer->head, std::nullopt);
        blocks.swap(m_transfer->pending);
        handed = m_transfer->handed;
        done = m_transfer->done;
        result = m_transfer->result;
        lastStatus = m_transfer->lastStatus;
        errorText = m_transfer->errorText;
        finalUrl = m_transfer->finalUrl;
    }
    if (isFinished())
        return; // aborted meanwhile
    const QPointer<PdfDownloadCurlReply> self(this);
    if (head) {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, int(head->status));
        for (const RawHeaderPair& header : head->headers)
            setRawHeader(header.first, header.second);
        m_total = header(QNetworkRequest::ContentLengthHeader).isValid()
            ? header(QNetworkRequest::ContentLengthHeader).toLongLong()
            : -1;
        emit metaDataChanged();
        if (!self || isFinished())
            return;
    }
    if (!blocks.empty()) {
        for (QByteArray& block : blocks) {
            m_received += block.size();
            m_available += block.size();
            m_blocks.push_back(std::move(block));
        }
        emit readyRead();
        if (!self || isFinished())
            return;
        emit downloadProgress(m_received, m_total);
        if (!self || isFinished())
            return;
    }
    if (handed != m_handed) {
        m_handed = handed;
        emit downloadProgress(m_handed, m_total);
        if (!self || isFinished())
            return;
    }
    if (!done)
        return;
    setUrl(finalUrl);
    if (result != CURLE_OK) {
        const NetworkError error = networkErrorFor(result, lastStatus);
        setError(error, errorText);
        setFinished(true);
        emit errorOccurred(error);
        if (!self)
            return;
    } else {
        setFinished(true);
    }
    emit finished();
}

} // namespace veloran
