#pragma once

#include "app/common/await_with_timeout.h"
#include "app/documents/pdf_download_fault.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace veloran {

// One HTTP GET in progress: waits for the response head and reads the body chunk by chunk.
// Transport failures are answered as faults. Owns the reply (deleted later).
class PdfDownloadRequest
{
public:
    explicit PdfDownloadRequest(QNetworkReply* reply);
    ~PdfDownloadRequest();
    PdfDownloadRequest(const PdfDownloadRequest&) = delete;
    PdfDownloadRequest& operator=(const PdfDownloadRequest&) = delete;

    // Completes once the final (non-redirect) response head is in. Answers false when the
    // time ran out first, a fault for a request that failed without a response.
    QCoro::Task<PdfDownloadResult<bool>> waitForHead(std::chrono::milliseconds timeout);
    // The HTTP status of the response head, 0 before it.
    int statusCode() const;

    struct BodyRead
    {
        enum class Status { chunk, end, timedOut, failed };
        Status status;
        // Into the request's own buffer: valid until the next read.
        QByteArrayView data;
        PdfDownloadStatus fault; // `failed` only
    };
    // Every byte of the body that has arrived, waiting for the first when none has; timedOut
    // when nothing arrived within the wait, failed for a transport failure during the body.
    QCoro::Task<BodyRead> readChunk(std::chrono::milliseconds wait);

    // Where the transport has a thread of its own, every body byte from now on goes to
    // `consumer` there (see PdfDownloadCurlReply::handBodyTo) and readChunk answers a chunk
    // with no data whenever more was handed over. Answers false where it cannot; the body
    // is then read as before.
    bool handBodyTo(std::function<bool(QByteArrayView)> consumer);
    // Bytes handed to the consumer so far.
    qint64 handedBytes() const;

    // Stops the transfer; errors are ignored. The request is dead afterwards.
    void abort();

private:
    bool headReady() const;
    PdfDownloadFault transportFault() const;
    // Any sign of life of the reply, or the timeout.
    SignalOrTimeout activityWait(std::chrono::milliseconds timeout) const;

    QPointer<QNetworkReply> m_reply;
    QMetaObject::Connection m_sslConnection;
    QStringList m_sslErrors;
    // Reused for every chunk: a new allocation per chunk costs a page fault per page.
    QByteArray m_buffer;
    bool m_handingOver = false;
    qint64 m_reportedHanded = 0;
};

} // namespace veloran
