/*
 * Checks how a release feed is parsed and compared with the installed version, and how an update
 * check turns the feed's answer into a release, a printed line or nothing. The AppRelease tests
 * feed tables of inputs straight to the parsing and comparing functions. The service tests run
 * UpdateCheckService over an in-memory preferences store, fake package information and a fetch
 * function that stands in for the network. Most run a check to its end with awaitTask, then
 * compare the result and the exact printed lines. The time-out test instead starts a check without
 * waiting and moves a fake clock by hand.
 */
#include "app/log/debug_print.h"
#include "app/release_check/update_check_service.h"
#include "platform/package_info.h"
#include "support/await.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/fake_package_info.h"
#include "support/manual_gate.h"
#include "support/memory_preferences_store.h"
#include "support/wait.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using veloran::test::FakePackageInfo;

// The text is taken by value so that it lives in the coroutine's own frame; a reference could
// dangle once the caller has returned.
QCoro::Task<QString> answerWith(QString text)
{
    co_return text;
}

QCoro::Task<QString> failWith(QString message)
{
    throw ReleaseFetchError(message);
    // This is never reached, but a co_return makes the function a coroutine. The exception is then
    // kept in the task and rethrown where the task is awaited; without it, the throw would leave
    // the plain call to the fetch function.
    co_return QString();
}

QCoro::Task<bool> throwsError(QCoro::Task<> task)
{
    try {
        // Awaiting inside the try block rethrows what the task stored, so an exception of any type
        // ends in true and a normal finish in false.
        co_await std::move(task);
    } catch (...) {
        co_return true;
    }
    co_return false;
}

UpdateCheckService::Fetch constantFeed(const QString& text)
{
    // The lambda captures a copy, because the function it returns outlives the text reference. It
    // ignores the address and starts a new task on each call, so one feed can serve several
    // checks.
    return [text](const QUrl&) { return answerWith(text); };
}

TEST(AppRelease, VersionParsing)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    // A version is exactly three dot-separated numbers. Leading zeros are accepted, while signs,
    // blanks, empty parts and letters are refused. The last case has three well-formed parts, but
    // its 20-digit number does not fit in 64 bits.
    const Case cases[] = {
        {"1.2.3", true},
        {"0.0.0", true},
        {"10.20.30", true},
        {"01.2.3", true},
        {"1.2", false},
        {"1.2.3.4", false},
        {"1.-2.3", false},
        {"1.a.3", false},
        {"", false},
        {"1..3", false},
        {" 1.2.3", false},
        {"+1.2.3", false},
        {"1.2.3 ", false},
        {"1.2.99999999999999999999", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppRelease::parseVersion(QString::fromUtf8(c.text)).has_value(), c.valid)
            << c.text;
}

TEST(AppRelease, NewerThanInstalled)
{
    struct Case
    {
        const char* feedVersion;
        qint64 feedBuild;
        const char* installedVersion;
        qint64 installedBuild;
        bool newer;
    };
    // The version decides first, part by part, and the build counts only between equal versions.
    // So 2.1.1 (1) beats 2.1.0 (500), while 2.1.0 needs build 57 to beat build 56. An equal build
    // is not newer.
    const Case cases[] = {
        {"2.10.0", 1, "2.9.5", 99, true}, // numeric, not textual, comparison
        {"2.1.0", 57, "2.1.0", 56, true},
        {"2.1.0", 56, "2.1.0", 56, false},
        {"2.1.0", 55, "2.1.0", 56, false},
        {"2.0.9", 99, "2.1.0", 1, false},
        {"3.0.0", 1, "2.99.99", 500, true},
        {"2.1.1", 1, "2.1.0", 500, true},
        {"1.9.9", 999, "2.0.0", 1, false},
        {"9.9.9", 1, "1.0", 1, false}, // an unparsable installed version is never outdated
        {"9.9.9", 1, "1.0.0-beta", 1, false},
    };
    for (const Case& c : cases) {
        const AppRelease release {QString::fromUtf8(c.feedVersion), c.feedBuild, QString()};
        EXPECT_EQ(
            release.isNewerThan(QString::fromUtf8(c.installedVersion), c.installedBuild), c.newer)
            << c.feedVersion << " (" << c.feedBuild << ") vs " << c.installedVersion << " ("
            << c.installedBuild << ")";
    }
}

TEST(AppRelease, InvalidPayloads)
{
    // The list runs from texts that are not a JSON object, through missing keys and wrong types,
    // to malformed versions and builds. A build must be written as an integer: 57.0 is refused
    // although its value is whole, and 18446744073709551615 is 2^64 - 1, above what a qint64 can
    // hold.
    const char* payloads[] = {
        "[]",
        "\"2.1.0\"",
        "null",
        "{",
        "",
        "{}",
        R"({"version":"2.1.0"})",
        R"({"build":57})",
        R"({"version":2,"build":57})",
        R"({"version":"2.1","build":57})",
        R"({"version":"2.1.0.1","build":57})",
        R"({"version":"2.-1.0","build":57})",
        R"({"version":"2.x.0","build":57})",
        R"({"version":"2.1.0","build":57.0})",
        R"({"version":"2.1.0","build":"57"})",
        R"({"version":"2.1.0","build":18446744073709551615})",
    };
    for (const char* payload : payloads) {
        try {
            AppRelease::fromJson(QString::fromUtf8(payload), QStringLiteral("https://home/"));
            // Reached only when fromJson returned. An exception of another type is not caught
            // here, so it fails the test and ends the loop.
            ADD_FAILURE() << "accepted " << payload;
        } catch (const ReleaseFeedFormatError& error) {
            // The text is fixed because the update check prints it to the log after its "check
            // failed: " prefix.
            EXPECT_STREQ(error.what(), "Invalid latest-release payload.") << payload;
        }
    }
}

TEST(AppRelease, ValidPayloads)
{
    const QString home = QStringLiteral("https://home.example/");
    // The expected AppRelease stands in parentheses because the preprocessor would otherwise split
    // its braces at the commas and see too many macro arguments.
    EXPECT_EQ(
        AppRelease::fromJson(
            QStringLiteral(R"({"version":"2.1.0","build":57,"downloadPage":"https://d/x"})"), home),
        (AppRelease {QStringLiteral("2.1.0"), 57, QStringLiteral("https://d/x")}));
    // Absent or mistyped download page: the product site's home page. Others are ignored.
    EXPECT_EQ(
        AppRelease::fromJson(QStringLiteral(R"({"build":57,"version":"2.1.0","x":[1]})"), home)
            .downloadPage,
        home);
    EXPECT_EQ(AppRelease::fromJson(
                  QStringLiteral(R"({"version":"2.1.0","build":57,"downloadPage":7})"), home)
                  .downloadPage,
        home);
    // The label is also the text that skip() stores and that the log lines show, so changing its
    // form would make releases skipped earlier count as not skipped.
    EXPECT_EQ((AppRelease {QStringLiteral("2.1.0"), 57, {}}).label(), QStringLiteral("2.1.0 (57)"));
}

// googletest builds a new fixture for each test, so every test starts with an empty store and no
// captured lines. Both members outlive the services that a test creates in its body.
struct CheckFixture : ::testing::Test
{
    test::MemoryPreferencesStore preferences;
    test::DebugPrintCapture printed;

    std::unique_ptr<UpdateCheckService> service(
        const char* installedVersion, qint64 installedBuild, UpdateCheckService::Fetch fetch)
    {
        return std::make_unique<UpdateCheckService>(preferences,
            std::make_shared<FakePackageInfo>(QString::fromUtf8(installedVersion), installedBuild),
            std::move(fetch), QUrl(QStringLiteral("https://feed.test/latest.json")));
    }
};

TEST_F(CheckFixture, ReportsNewerReleaseAndSkipState)
{
    const QString feed = QStringLiteral(R"({"version":"2.1.0","build":57})");
    // Feed and installed program share version 2.1.0, so build 57 against 56 alone makes the
    // release newer.
    auto s = service("2.1.0", 56, constantFeed(feed));
    const auto found = test::awaitTask(s->findNewerRelease());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label(), QStringLiteral("2.1.0 (57)"));
    EXPECT_FALSE(s->isSkipped(*found));

    test::awaitTask(s->skip(*found));
    EXPECT_EQ(preferences.getString(QStringLiteral("update_check_service.skipped_release")),
        QStringLiteral("2.1.0 (57)"));
    EXPECT_TRUE(s->isSkipped(*found));
    // A different build of the same version is a different release.
    EXPECT_FALSE(s->isSkipped(AppRelease {QStringLiteral("2.1.0"), 58, {}}));

    // A skipped release is still returned. Only the printed line differs, so a caller that wants
    // to stay quiet must ask isSkipped() itself.
    EXPECT_TRUE(test::awaitTask(s->findNewerRelease()).has_value());
    EXPECT_EQ(printed.lines,
        (QStringList {QStringLiteral("[UpdateCheck] 2.1.0 (57) is available."),
            QStringLiteral("[UpdateCheck] 2.1.0 (57) is available, skipped by the "
                           "user.")}));
}

TEST_F(CheckFixture, UpToDate)
{
    auto s
        = service("2.1.0", 57, constantFeed(QStringLiteral(R"({"version":"2.1.0","build":57})")));
    // With equal version and build the check gives no release, but still prints one line that
    // names the installed and the latest release.
    EXPECT_FALSE(test::awaitTask(s->findNewerRelease()).has_value());
    EXPECT_EQ(printed.lines,
        QStringList {
            QStringLiteral("[UpdateCheck] 2.1.0 (57) is up to date (latest: 2.1.0 (57)).")});
}

TEST_F(CheckFixture, FailuresGiveOneLineAndNoRelease)
{
    struct Case
    {
        const char* name;
        UpdateCheckService::Fetch fetch;
        QString line;
    };
    // The first case fails while fetching, the other two while parsing. All take the same way out:
    // no release, no exception for the caller, and one line ending in the text of the error.
    const Case cases[] = {
        {"fetch failure",
            [](const QUrl&) { return failWith(QStringLiteral("connection refused")); },
            QStringLiteral("[UpdateCheck] check failed: connection refused")},
        {"invalid payload", constantFeed(QStringLiteral(R"({"version":"2.1","build":57})")),
            QStringLiteral("[UpdateCheck] check failed: Invalid latest-release payload.")},
        {"not JSON", constantFeed(QStringLiteral("<html>")),
            QStringLiteral("[UpdateCheck] check failed: Invalid latest-release payload.")},
    };
    for (const Case& c : cases) {
        // The capture lasts for the whole loop, so it is emptied to keep one case's line out of
        // the next comparison.
        printed.lines.clear();
        auto s = service("1.0.0", 1, c.fetch);
        EXPECT_FALSE(test::awaitTask(s->findNewerRelease()).has_value()) << c.name;
        EXPECT_EQ(printed.lines, QStringList {c.line}) << c.name;
    }
}

TEST_F(CheckFixture, GivesUpWhenTheFetchOutlastsTheTimeout)
{
    // The feed answers when the test says so.
    test::ManualGate feed;
    // The fetch lambda holds this flag and the gate by reference; both are declared before the
    // service and so are destroyed after it.
    bool fetchEnded = false;
    test::FakeClock clock;
    UpdateCheckService s(
        preferences, std::make_shared<FakePackageInfo>(QStringLiteral("1.0.0"), 1),
        [&](const QUrl&) -> QCoro::Task<QString> {
            co_await feed.wait();
            fetchEnded = true;
            co_return QStringLiteral(R"({"version":"2.0.0","build":1})");
        },
        QUrl(QStringLiteral("https://feed.test/latest.json")), &clock);
    // Set before the check starts, and small enough to be stepped through on the fake clock.
    s.fetchTimeout = std::chrono::milliseconds(50);

    // The outer optional tells whether the check has finished, the inner one whether it found a
    // release. A check that gave up is therefore a filled outer optional around an empty inner
    // one.
    std::optional<std::optional<AppRelease>> result;
    auto check
        = s.findNewerRelease().then([&](std::optional<AppRelease> found) { result = found; });
    // 49 of the 50 ms have passed. Running the event loop lets a finish that was queued too early
    // show up before the next line looks for it.
    clock.advance(std::chrono::milliseconds(49));
    QCoreApplication::processEvents();
    EXPECT_FALSE(result) << "gave up before the time-out";
    // This millisecond completes the 50 ms, and the result may still need turns of the event loop
    // to arrive.
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    // An assertion rather than an expectation, since the next check reads the first line.
    ASSERT_EQ(printed.lines.size(), 1);
    EXPECT_TRUE(
        printed.lines[0].startsWith(QStringLiteral("[UpdateCheck] check failed: no answer")))
        << printed.lines[0].toStdString();

    // The abandoned fetch ends later without touching the finished check.
    feed.open();
    ASSERT_TRUE(test::waitFor([&] { return fetchEnded; }));
    QCoreApplication::processEvents();
    // The late answer offers 2.0.0 over an installed 1.0.0, so a check that still listened would
    // print a second line.
    EXPECT_EQ(printed.lines.size(), 1);
}

TEST_F(CheckFixture, MissingPackageInformationFailsTheCheck)
{
    // The package information is null. The check must still finish normally, with no release and
    // one line that begins with the failure prefix; the rest of that line is left open.
    UpdateCheckService s(preferences, nullptr, constantFeed(QStringLiteral("{}")));
    EXPECT_FALSE(test::awaitTask(s.findNewerRelease()).has_value());
    ASSERT_EQ(printed.lines.size(), 1);
    EXPECT_TRUE(printed.lines[0].startsWith(QStringLiteral("[UpdateCheck] check failed: ")));
}

TEST_F(CheckFixture, FailingToStoreTheSkipIsThrown)
{
    auto s = service("1.0.0", 1, constantFeed(QString()));
    // No check runs here, so the feed plays no part. Unlike findNewerRelease(), which turns errors
    // into a printed line, skip() passes a failed write on to its caller.
    preferences.failWrites = true;
    EXPECT_TRUE(test::awaitTask(throwsError(s->skip(AppRelease {QStringLiteral("2.0.0"), 1, {}}))));
}

} // namespace
} // namespace veloran
