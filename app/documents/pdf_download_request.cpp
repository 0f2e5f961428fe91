/*
 * Wraps one QNetworkReply in coroutines that wait for the response head and then deliver the body,
 * either as chunks or through a consumer that the reply itself calls. Both waits loop over the
 * same activity signals and look at the reply's state again after each wake-up, measured against a
 * single deadline. The reply is held by a QPointer, so one that was aborted or destroyed reads as
 * null and turns into a fault instead of a dangling access.
 */
#include "app/documents/pdf_download_request.h"

#include "app/common/await_with_timeout.h"
#include "app/documents/pdf_download_curl_reply.h"

#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QSslError>

namespace veloran {

namespace {

// Bounds what Qt buffers ahead of us, so memory does not grow with the document; large enough
// that the network thread rarely waits for us to make room.
constexpr qint64 readBufferSize = 16 * 1024 * 1024;
// The most handed on at once.
constexpr qint64 chunkSize = 1024 * 1024;

// A status outside this list, 304 for one, counts as a final head.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307
        || status == 308;
}

PdfDownloadFault::Kind kindOf(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::SslHandshakeFailedError:
        return PdfDownloadFault::Kind::tls;
    case E::ConnectionRefusedError:
    case E::RemoteHostClosedError:
    case E::HostNotFoundError:
    case E::TimeoutError:
    case E::OperationCanceledError:
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
        return PdfDownloadFault::Kind::socket;
    default:
        // Redirect faults (too many, or to plain http) and malformed responses.
        return PdfDownloadFault::Kind::protocol;
    }
}

} // namespace

PdfDownloadRequest::PdfDownloadRequest(QNetworkReply* reply)
    : m_reply(reply)
{
    reply->setReadBufferSize(readBufferSize);
    // Sets the size and not just the capacity: readChunk passes m_buffer.size() as the most to
    // read.
    m_buffer.resize(chunkSize);
    // Recorded for the log text only; the errors are never ignored.
    m_sslConnection = QObject::connect(
        reply, &QNetworkReply::sslErrors, reply, [this](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                m_sslErrors.append(error.errorString());
        });
}

PdfDownloadRequest::~PdfDownloadRequest()
{
    if (m_reply) {
        // The handler captures this, and deleteLater keeps the reply alive beyond this destructor,
        // so the connection has to go first.
        QObject::disconnect(m_sslConnection);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
    }
}

int PdfDownloadRequest::statusCode() const
{
    if (!m_reply)
        return 0;
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool PdfDownloadRequest::headReady() const
{
    if (!m_reply || m_reply->isFinished())
        return true;
    // While a redirect is being followed its own status can show here, so a 302 keeps the wait
    // going until the next head arrives.
    const int status = statusCode();
    return status != 0 && !isRedirectStatus(status);
}

PdfDownloadFault PdfDownloadRequest::transportFault() const
{
    if (!m_reply)
        return {
            .kind = PdfDownloadFault::Kind::socket, .text = QStringLiteral("request was closed")};
    QString text = m_reply->errorString();
    auto kind = kindOf(m_reply->error());
    // Recorded certificate errors outrank the reply's error code, which may name something more
    // general. Only details not yet in the text are added: text "A" with errors A, B and B becomes
    // "A (B)".
    if (!m_sslErrors.isEmpty()) {
        kind = PdfDownloadFault::Kind::tls;
        QStringList details;
        for (const QString& error : m_sslErrors) {
            if (!text.contains(error) && !details.contains(error))
                details.append(error);
        }
        if (!details.isEmpty())
            text += QStringLiteral(" (") + details.join(QStringLiteral("; ")) + QLatin1Char(')');
    }
    return {.kind = kind, .text = text};
}

// Needs a live reply; both callers check m_reply before they come here.
SignalOrTimeout PdfDownloadRequest::activityWait(std::chrono::milliseconds timeout) const
{
    SignalOrTimeout wait(timeout);
    wait.on(m_reply.data(), &QNetworkReply::metaDataChanged);
    wait.on(m_reply.data(), &QNetworkReply::readyRead);
    wait.on(m_reply.data(), &QNetworkReply::downloadProgress);
    wait.on(m_reply.data(), &QNetworkReply::finished);
    wait.on(m_reply.data(), &QObject::destroyed);
    return wait;
}

QCoro::Task<PdfDownloadResult<bool>> PdfDownloadRequest::waitForHead(
    std::chrono::milliseconds timeout)
{
    // One deadline spans all wake-ups: with 30 s allowed and a signal after 10 s, the next wait
    // gets 20 s.
    QDeadlineTimer deadline(timeout);
    while (!headReady()) {
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (left.count() <= 0)
            co_return false;
        // Awaitables and results are named: this compiler mishandles co_await on temporaries
        // and inside conditions.
        SignalOrTimeout activity = activityWait(left);
        const bool active = co_await activity;
        if (!active)
            co_return false;
    }
    if (!m_reply)
        co_return transportFault();
    // A failed reply whose last head is a redirect stopped on the way (too many redirects,
    // or one to plain http): a transport failure, not the server's answer.
    const int status = statusCode();
    // Qt also reports a status such as 404 as an error. That is still an answer from the server,
    // so it passes as true and the caller judges statusCode().
    if (m_reply->isFinished() && m_reply->error() != QNetworkReply::NoError
        && (status == 0 || isRedirectStatus(status))) {
        co_return transportFault();
    }
    co_return true;
}

QCoro::Task<PdfDownloadRequest::BodyRead> PdfDownloadRequest::readChunk(
    std::chrono::milliseconds wait)
{
    // A wake-up that brings no bytes must not restart the wait.
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (!m_reply)
            co_return BodyRead {BodyRead::Status::failed, {}, transportFault()};
        // Comes before the end check, so the last bytes handed over are announced before end or
        // failed is answered.
        if (m_handingOver && handedBytes() != m_reportedHanded) {
            m_reportedHanded = handedBytes();
            co_return BodyRead {BodyRead::Status::chunk, {}, {}};
        }
        if (m_reply->bytesAvailable() > 0) {
            const qint64 read = m_reply->read(m_buffer.data(), m_buffer.size());
            co_return BodyRead {
                BodyRead::Status::chunk, QByteArrayView(m_buffer.constData(), read), {}};
        }
        // Reached only with nothing left to read, so bytes that arrived before a failure are
        // delivered first.
        if (m_reply->isFinished()) {
            if (m_reply->error() != QNetworkReply::NoError)
                co_return BodyRead {BodyRead::Status::failed, {}, transportFault()};
            co_return BodyRead {BodyRead::Status::end, {}, {}};
        }
        if (deadline.hasExpired())
            co_return BodyRead {BodyRead::Status::timedOut, {}, {}};
        SignalOrTimeout activity
            = activityWait(std::chrono::milliseconds(deadline.remainingTime()));
        co_await activity; // the deadline above tells a time-out from activity
    }
}

// Works only for a PdfDownloadCurlReply. With another reply the consumer is dropped uncalled and
// m_handingOver stays false, so readChunk goes on returning data.
bool PdfDownloadRequest::handBodyTo(std::function<bool(QByteArrayView)> consumer)
{
    auto* reply = qobject_cast<PdfDownloadCurlReply*>(m_reply.data());
    if (!reply)
        return false;
    reply->handBodyTo(std::move(consumer));
    m_handingOver = true;
    return true;
}

qint64 PdfDownloadRequest::handedBytes() const
{
    const auto* reply = qobject_cast<const PdfDownloadCurlReply*>(m_reply.data());
    // Once the reply is gone, the last count that readChunk announced stands in.
    return reply ? reply->handedBytes() : m_reportedHanded;
}

void PdfDownloadRequest::abort()
{
    if (!m_reply)
        return;
    QObject::disconnect(m_sslConnection);
    m_reply->abort();
    m_reply->deleteLater();
    // With the pointer cleared, statusCode answers 0, the waits answer a fault, and a second abort
    // or the destructor finds nothing to stop.
    m_reply.clear();
}

} // namespace veloran
