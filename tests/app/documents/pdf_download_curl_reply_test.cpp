// The libcurl-backed reply against the real local HTTPS server, made through the download
// service's own HTTP client: flow control when the reader is slow, handing the body over to
// a consumer on a thread of its own part-way, receiving while that consumer works, a
// consumer that refuses, and an abort while the transfer waits for room.
#include "app/documents/pdf_download_curl_client.h"
#include "app/documents/pdf_download_curl_reply.h"
#include "support/https_test_server.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using namespace veloran;
using namespace veloran::test;

namespace {

const QString route = QStringLiteral("/documents/large.pdf");
// What one libcurl write can add beyond the read buffer before the transfer pauses.
constexpr qint64 receiveBlock = 512 * 1024;

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

class PdfDownloadCurlReplyTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        body = randomBytes(3 * 1024 * 1024);
        server.setResponse(route, HttpTestResponse::withBody(body, "application/pdf"));
    }

    // As the download service opens a request: the server's authority, then a GET.
    PdfDownloadCurlReply* get()
    {
        QNetworkRequest request(server.url(route));
        request.setSslConfiguration(server.clientSslConfiguration());
        auto* reply = qobject_cast<PdfDownloadCurlReply*>(client.get(request));
        EXPECT_NE(reply, nullptr);
        return reply;
    }

    HttpsTestServer server;
    PdfDownloadCurlClient client;
    QByteArray body;
};

TEST_F(PdfDownloadCurlReplyTest, ASlowReaderGetsEveryByteWithinTheReadBuffer)
{
    struct Case
    {
        const char* name;
        qint64 readBufferSize;
        qint64 readSize;
    };
    const Case cases[] = {
        {"small buffer, small reads", 64 * 1024, 16 * 1024},
        {"buffer smaller than a read", 8 * 1024, 256 * 1024},
        {"no limit", 0, 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<PdfDownloadCurlReply> reply = get();
        ASSERT_TRUE(reply);
        reply->setReadBufferSize(c.readBufferSize);
        QByteArray received;
        qint64 mostBuffered = 0;
        // One read per event loop turn: the transfer must wait for room rather than run ahead.
        const bool ended = waitFor(
            [&] {
                mostBuffered = std::max(mostBuffered, reply->bytesAvailable());
                received += reply->read(c.readSize);
                return reply->isFinished() && reply->bytesAvailable() == 0;
            },
            waitLimitMs);
        ASSERT_TRUE(ended);
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_EQ(received.size(), body.size());
        EXPECT_TRUE(received == body);
        if (c.readBufferSize > 0) {
            EXPECT_LE(mostBuffered, c.readBufferSize + receiveBlock);
        }
        delete reply;
    }
}

TEST_F(PdfDownloadCurlReplyTest, HandingOverPartWayKeepsEveryByteInOrder)
{
    struct Case
    {
        const char* name;
        qint64 readFirst; // read on this thread before the hand-over
        qint64 readBufferSize;
    };
    const Case cases[] = {
        {"from the first byte", 0, 64 * 1024},
        {"after a short read", 1000, 64 * 1024},
        {"while paused for room", 100, 16 * 1024},
        {"after the whole body arrived", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PdfDownloadCurlReply> reply(get());
        reply->setReadBufferSize(c.readBufferSize);
        QByteArray received;
        if (c.readBufferSize == 0) {
            // Never read: with no limit the whole body arrives before anyone takes it.
            ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }, waitLimitMs));
        } else {
            ASSERT_TRUE(
                waitFor([&] { return reply->bytesAvailable() >= c.readBufferSize; }, waitLimitMs));
            received = reply->read(c.readFirst);
            ASSERT_EQ(received.size(), c.readFirst);
        }
        auto consumed = std::make_shared<QByteArray>();
        reply->handBodyTo([consumed](QByteArrayView chunk) {
            consumed->append(chunk);
            return true;
        });
        ASSERT_TRUE(
            waitFor([&] { return reply->isFinished() && reply->handedBytes() == consumed->size(); },
                waitLimitMs));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->bytesAvailable(), 0);
        EXPECT_EQ(received.size() + consumed->size(), body.size());
        EXPECT_TRUE(received + *consumed == body);
    }
}

TEST_F(PdfDownloadCurlReplyTest, ARefusingConsumerStopsTheTransfer)
{
    std::unique_ptr<PdfDownloadCurlReply> reply(get());
    auto taken = std::make_shared<std::atomic<qint64>>(0);
    auto refused = std::make_shared<std::atomic<bool>>(false);
    auto callsAfterRefusal = std::make_shared<std::atomic<int>>(0);
    const qint64 limit = 100'000;
    reply->handBodyTo([=](QByteArrayView chunk) {
        if (*refused) {
            ++*callsAfterRefusal;
            return false;
        }
        if (*taken + chunk.size() > limit) {
            *refused = true;
            return false;
        }
        *taken += chunk.size();
        return true;
    });
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }, waitLimitMs));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    EXPECT_TRUE(refused->load());
    EXPECT_EQ(callsAfterRefusal->load(), 0);
    EXPECT_EQ(reply->handedBytes(), taken->load());
}

TEST_F(PdfDownloadCurlReplyTest, ReceivingGoesOnWhileTheConsumerWorksAndTheReplyWaitsForIt)
{
    std::unique_ptr<PdfDownloadCurlReply> reply(get());
    // The consumer holds its first chunk until the test lets it go.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool entered = false;
    };
    auto gate = std::make_shared<Gate>();
    auto consumed = std::make_shared<QByteArray>();
    reply->handBodyTo([gate, consumed](QByteArrayView chunk) {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->changed.wait(lock, [&] { return gate->open; });
        consumed->append(chunk);
        return true;
    });
    // The whole body fits the hand-over ring: the server gets rid of all of it and the
    // connection closes while the consumer still holds its first chunk.
    ASSERT_TRUE(test::waitFor(
        [&] {
            const std::lock_guard lock(gate->mutex);
            return gate->entered && server.children().isEmpty();
        },
        30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(reply->isFinished()) << "finished before the consumer took the body";
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    ASSERT_TRUE(test::waitFor([&] { return reply->isFinished(); }, 30000));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->handedBytes(), body.size());
    EXPECT_TRUE(*consumed == body);
}

TEST_F(PdfDownloadCurlReplyTest, OnlyTheConfiguredAuthorityIsTrusted)
{
    struct Case
    {
        const char* name;
        HttpsTestServer::Certificate certificate;
        bool withAuthority;
        QNetworkReply::NetworkError error;
    };
    const Case cases[] = {
        {"the test authority", HttpsTestServer::Certificate::trusted, true, QNetworkReply::NoError},
        {"another authority", HttpsTestServer::Certificate::foreign, true,
            QNetworkReply::SslHandshakeFailedError},
        {"the system's authorities only", HttpsTestServer::Certificate::trusted, false,
            QNetworkReply::SslHandshakeFailedError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.useCertificate(c.certificate);
        QNetworkRequest request(server.url(route));
        if (c.withAuthority)
            request.setSslConfiguration(server.clientSslConfiguration());
        std::unique_ptr<QNetworkReply> reply(client.get(request));
        ASSERT_TRUE(waitFor(
            [&] {
                reply->readAll();
                return reply->isFinished();
            },
            waitLimitMs));
        EXPECT_EQ(reply->error(), c.error) << reply->errorString().toStdString();
    }
}

TEST_F(PdfDownloadCurlReplyTest, AbortEndsAPausedTransferAtOnce)
{
    auto* reply = get();
    reply->setReadBufferSize(16 * 1024);
    ASSERT_TRUE(waitFor([&] { return reply->bytesAvailable() >= 16 * 1024; }, waitLimitMs));
    int finishedSignals = 0;
    QObject::connect(reply, &QNetworkReply::finished, [&] { ++finishedSignals; });
    reply->abort();
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(finishedSignals, 1);
    EXPECT_EQ(reply->bytesAvailable(), 0);
    // The transfer thread is woken by the abort: deleting the reply waits for it.
    delete reply;
    // A later request on the same client still works.
    std::unique_ptr<PdfDownloadCurlReply> next(get());
    ASSERT_TRUE(waitFor(
        [&] {
            next->readAll();
            return next->isFinished();
        },
        waitLimitMs));
    EXPECT_EQ(next->error(), QNetworkReply::NoError);
    EXPECT_EQ(finishedSignals, 1);
}

} // namespace
