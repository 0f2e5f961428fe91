#pragma once

#include "app/app_core_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkReply>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace veloran {

// A GET made by libcurl on a thread of its own, seen through the QNetworkReply interface.
//
// Qt's own HTTP stack hands every few kilobytes across threads and through several copies,
// which keeps a large download far below what the line can carry; here the transfer runs
// in one place and only whole blocks reach the reply's thread.
//
// Follows the request: its raw headers, its redirect policy and limit (https never goes
// down to http) and its TLS trust. When the configuration names authorities, those alone
// are trusted; otherwise the system's. Certificates are always verified. Only the final
// response's head is published; a transfer that ends on a redirect publishes no status.
// Bytes not yet read never exceed the read buffer size: the transfer pauses until the
// reader makes room.
//
// The body can instead go to a consumer on a thread of its own (handBodyTo), so that the
// bytes never pass through the reply's thread and receiving goes on while the consumer
// works; the reply then reports progress only.
class VELORAN_APP_CORE_EXPORT PdfDownloadCurlReply : public QNetworkReply
{
    Q_OBJECT
public:
    explicit PdfDownloadCurlReply(const QNetworkRequest& request, QObject* parent = nullptr);
    // Stops the transfer if it still runs and waits for its thread, which the abort wakes.
    ~PdfDownloadCurlReply() override;

    void abort() override;
    void setReadBufferSize(qint64 size) override;
    qint64 bytesAvailable() const override;

    // Takes the body; answers false to stop the transfer, which then fails. Called on a
    // thread of the reply's own, in order, and never again once the reply is aborted; bytes
    // already received are handed over first, on this thread. The reply finishes once the
    // consumer has taken every byte.
    using BodyConsumer = std::function<bool(QByteArrayView)>;
    void handBodyTo(BodyConsumer consumer);
    // Bytes the consumer has taken, as far as this thread has heard: news comes at most once
    // a frame, and at the end; downloadProgress tells of every change.
    qint64 handedBytes() const { return m_handed; }

    // What the transfer thread and the reply share.
    struct Transfer;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    // On the reply's thread: takes what the transfer thread has published.
    void takeNews();
    void stopTransfer();

    std::shared_ptr<Transfer> m_transfer;
    std::thread m_thread;
    std::thread m_consumerThread;
    std::deque<QByteArray> m_blocks;
    qint64 m_blockOffset = 0;
    qint64 m_available = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    qint64 m_handed = 0;
};

} // namespace veloran
