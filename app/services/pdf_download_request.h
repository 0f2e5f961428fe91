#pragma once

#include "app/services/pdf_download_signal_wait.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace veloran {

// One HTTP GET in progress: waits for the response head and reads the body chunk by chunk.
// Transport failures surface as PdfDownloadIoError. Owns the reply (deleted later).
class PdfDownloadRequest
{
public:
    explicit PdfDownloadRequest(QNetworkReply* reply);
    ~PdfDownloadRequest();
    PdfDownloadRequest(const PdfDownloadRequest&) = delete;
    PdfDownloadRequest& operator=(const PdfDownloadRequest&) = delete;

    // Completes once the final (non-redirect) response head is in. Answers false when the
    // time ran out first; throws for a request that failed without a response.
    QCoro::Task<bool> waitForHead(std::chrono::milliseconds timeout);
    // The HTTP status of the response head, 0 before it.
    int statusCode() const;

    struct BodyRead
    {
        enum class Status { chunk, end, timedOut };
        Status status;
        QByteArray data;
    };
    // The next piece of the body; timedOut when nothing arrived within the wait. Throws for a
    // transport failure during the body.
    QCoro::Task<BodyRead> readChunk(std::chrono::milliseconds wait);

    // Stops the transfer; errors are ignored. The request is dead afterwards.
    void abort();

private:
    bool headReady() const;
    [[noreturn]] void throwTransportError() const;
    // Any sign of life of the reply, or the timeout.
    PdfDownloadSignalWait activityWait(std::chrono::milliseconds timeout) const;

    QPointer<QNetworkReply> reply_;
    QMetaObject::Connection sslConnection_;
    QStringList sslErrors_;
};

} // namespace veloran
