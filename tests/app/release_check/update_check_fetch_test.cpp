/*
 * Runs the release check over HTTPS against an in-process server and judges it by the release it
 * returns and the lines it prints. Each test sets the server's answer first and then checks. A
 * failed check gives no release and exactly one line that names the cause, whether the answer was
 * bad, came too slowly or came under a certificate the client does not accept.
 */
#include "app/log/debug_print.h"
#include "app/release_check/update_check_service.h"
#include "platform/package_info.h"
#include "support/await.h"
#include "support/fake_package_info.h"
#include "support/https_test_server.h"
#include "support/memory_preferences_store.h"
#include "support/wait.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace veloran {
namespace {

// The release check over real HTTPS against the in-process test server.
struct FetchFixture : ::testing::Test
{
    FetchFixture()
    {
        previousPrint = setDebugPrint([this](const QString& line) { printed.append(line); });
    }
    // The print function captures this fixture, so it must not stay installed after it.
    ~FetchFixture() override { setDebugPrint(previousPrint); }

    // Builds a new service for each call, so that none carries state over from another except
    // through the shared preferences. The task is awaited to its end here, because the service it
    // runs on is local.
    std::optional<AppRelease> check(const QUrl& feed)
    {
        UpdateCheckService service(preferences,
            std::make_shared<test::FakePackageInfo>(QStringLiteral("2.1.0"), 56, QString()),
            UpdateCheckService::networkFetch(server.clientSslConfiguration()), feed);
        return test::awaitTask(service.findNewerRelease(), 20000);
    }

    test::HttpsTestServer server;
    test::MemoryPreferencesStore preferences;
    QStringList printed;
    DebugPrintFunction previousPrint;
};

TEST_F(FetchFixture, ReadsTheFeedAskingForJson)
{
    // The version decides before the build: 2.10.0 is newer than 2.1.0 although its build, 3, is
    // below the installed 56.
    server.setResponse(QStringLiteral("/latest.json"),
        test::HttpTestResponse::json(
            R"({"version":"2.10.0","build":3,"downloadPage":"https://d.example/"})"));
    const auto release = check(server.url(QStringLiteral("/latest.json")));
    ASSERT_TRUE(release);
    EXPECT_EQ(
        *release, (AppRelease {QStringLiteral("2.10.0"), 3, QStringLiteral("https://d.example/")}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, QByteArray("GET"));
    EXPECT_EQ(server.requests()[0].header("accept"), QByteArray("application/json"));
    EXPECT_EQ(printed, QStringList {QStringLiteral("[UpdateCheck] 2.10.0 (3) is available.")});
}

TEST_F(FetchFixture, BadAnswersGiveOneFailureLine)
{
    struct Case
    {
        const char* name;
        test::HttpTestResponse response;
        const char* expectedInLine;
    };
    const QString path = QStringLiteral("/latest.json");
    const QString url = server.url(path).toString();
    // A hostile server could otherwise fill memory at line speed until the time-out.
    test::HttpTestResponse endless = test::HttpTestResponse::json(QByteArray(64 * 1024, ' '));
    // Sixteen blocks of 64 KiB make the limit of 1048576 bytes, so a body that does not end is
    // sure to pass it.
    endless.endless = true;
    test::HttpTestResponse announcedHuge = test::HttpTestResponse::json("{}");
    // Announces 2097152 bytes but stops after two, so the refusal can only come from the announced
    // length and not from the bytes received.
    announcedHuge.announcedLength = 2 * 1024 * 1024;
    announcedHuge.stallAfterBytes = 2;
    // The byte ff never occurs in UTF-8, and c3 opens a two-byte sequence that the end of the body
    // cuts off. Both follow or sit in otherwise well-formed JSON, so the encoding is what gets
    // refused.
    const Case cases[] = {
        {"not found", test::HttpTestResponse::withStatus(404), "HTTP error: status 404"},
        {"server error", test::HttpTestResponse::withStatus(500), "HTTP error: status 500"},
        {"malformed UTF-8",
            test::HttpTestResponse::json("{\"version\":\"2.2.0\",\"build\":1,\"x\":\"\xff\"}"),
            "not valid UTF-8"},
        {"cut multi-byte sequence",
            test::HttpTestResponse::json("{\"version\":\"2.2.0\",\"build\":1} \xc3"),
            "not valid UTF-8"},
        {"an HTML page", test::HttpTestResponse::html("<html><body>maintenance</body></html>"),
            "Invalid latest-release payload."},
        {"a body without end", endless, "is larger than 1048576 bytes"},
        {"a body announced larger than the limit", announcedHuge, "is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count of one below belongs to this case alone.
        printed.clear();
        server.setResponse(path, c.response);
        EXPECT_FALSE(check(server.url(path))) << c.name;
        ASSERT_EQ(printed.size(), 1) << c.name;
        EXPECT_TRUE(printed[0].startsWith(QStringLiteral("[UpdateCheck] check failed: ")))
            << printed[0].toStdString();
        EXPECT_TRUE(printed[0].contains(QString::fromUtf8(c.expectedInLine)))
            << c.name << ": " << printed[0].toStdString();
        // The address is expected only in the lines for HTTP status errors.
        if (QString::fromUtf8(c.expectedInLine).startsWith(QStringLiteral("HTTP"))) {
            EXPECT_TRUE(printed[0].contains(url)) << "names the address";
        }
    }
}

TEST_F(FetchFixture, ACheckThatGivesUpOnATricklingServerClosesItsConnection)
{
    // A byte every 50 ms keeps the transfer's silence time-out from ever running out.
    test::HttpTestResponse trickle
        = test::HttpTestResponse::json(R"({"version":"9.0.0","build":1})" + QByteArray(2000, ' '));
    // At one byte every 50 ms, the 2000 spaces alone take 100 seconds, while the limit of 800 ms
    // lets through only about 16 bytes.
    trickle.pieceSize = 1;
    trickle.pieceDelay = std::chrono::milliseconds(50);
    server.setResponse(QStringLiteral("/latest.json"), trickle);
    const std::chrono::milliseconds limit(800);
    UpdateCheckService service(preferences,
        std::make_shared<test::FakePackageInfo>(QStringLiteral("2.1.0"), 56, QString()),
        UpdateCheckService::networkFetch(server.clientSslConfiguration(), limit),
        server.url(QStringLiteral("/latest.json")));
    // The same limit is set on the transfer and on the service's own wait.
    service.fetchTimeout = limit;
    EXPECT_FALSE(test::awaitTask(service.findNewerRelease(), 20000));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("[UpdateCheck] check failed: ")));
    EXPECT_TRUE(printed[0].contains(QStringLiteral("within 800 ms"))) << printed[0].toStdString();
    // The service still exists at this point, so the connection must have been closed by giving up
    // and not by the service's destruction.
    EXPECT_TRUE(test::waitFor([&] { return server.openConnectionCount() == 0; }, 5000))
        << "the connection is still open";
}

TEST_F(FetchFixture, UntrustedCertificateFails)
{
    server.setResponse(QStringLiteral("/latest.json"),
        test::HttpTestResponse::json(R"({"version":"9.0.0","build":1})"));
    // The answer itself offers a newer release, so only the certificate can make this check fail.
    server.useCertificate(test::HttpsTestServer::Certificate::foreign);
    EXPECT_FALSE(check(server.url(QStringLiteral("/latest.json"))));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("[UpdateCheck] check failed: ")));
}

} // namespace
} // namespace veloran
