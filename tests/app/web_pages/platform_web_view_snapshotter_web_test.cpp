/*
 * Checks that a snapshot request turns a page rectangle and a scale into one host call and hands
 * back the bytes of the reply. The fixture answers for the host through a fake channel, gives the
 * page a fixed id and collects log lines. The tests cover the exact arguments, the inputs that
 * must be turned away before the host is asked, and how repeated failures are kept to one line
 * until something changes.
 */
#include "app/web_pages/platform_web_view_snapshotter.h"
#include "support/await.h"
#include "support/fake_host_channel_pair.h"

#include <QCborMap>
#include <QWebEnginePage>
#include <cmath>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::FakeHostChannelPair;

namespace {

struct Fixture
{
    FakeHostChannelPair host {QStringLiteral("veloran/web_view_snapshot")};
    QWebEnginePage page;
    QStringList logs;
    std::unique_ptr<PlatformWebViewSnapshotter> snapshotter;

    Fixture()
    {
        WebViewServiceOptions options;
        options.messenger = [this] { return host.applicationEnd(); };
        options.webViewIdentifier = [](const QWebEnginePage*) { return std::optional<qint64>(3); };
        options.log = [this](const QString& message, const QString&) { logs.append(message); };
        snapshotter = std::make_unique<PlatformWebViewSnapshotter>(std::move(options));
    }

    // The default rectangle is given by its corners, (10, 20) and (110, 70), so the host should
    // see a width of 100 and a height of 50.
    std::optional<QByteArray> take(
        QRectF rect = QRectF(QPointF(10, 20), QPointF(110, 70)), double scale = 2.0)
    {
        return test::awaitTask(snapshotter->snapshot(&page, rect, scale));
    }
};

TEST(PlatformWebViewSnapshotter, AsksForTheRectangleAndReturnsTheBytes)
{
    Fixture f;
    f.host.reply = [](const MethodCall&) {
        return std::optional(MethodResult::success(QByteArray("\x89PNG")));
    };
    EXPECT_EQ(f.take(), QByteArray("\x89PNG"));
    ASSERT_EQ(f.host.calls.size(), 1);
    EXPECT_EQ(f.host.calls[0].method, QStringLiteral("snapshot"));
    QCborMap expected;
    // The id is an integer and the other values are doubles; CBOR keeps the two types apart, so
    // the comparison checks types as well as numbers.
    expected.insert(QStringLiteral("webViewId"), 3);
    expected.insert(QStringLiteral("x"), 10.0);
    expected.insert(QStringLiteral("y"), 20.0);
    expected.insert(QStringLiteral("width"), 100.0);
    expected.insert(QStringLiteral("height"), 50.0);
    expected.insert(QStringLiteral("scale"), 2.0);
    EXPECT_EQ(f.host.calls[0].arguments, QCborValue(expected));
}

TEST(PlatformWebViewSnapshotter, EmptyAreasAndScalesAskNothing)
{
    Fixture f;
    struct Case
    {
        QRectF rect;
        double scale;
    };
    // In order: zero width, a height of -10, a NaN corner, then a scale of zero, below zero and
    // NaN. NaN compares false with everything, so a plain `<= 0` test would let it through.
    const Case cases[] = {
        {QRectF(QPointF(10, 10), QPointF(10, 50)), 1.0},
        {QRectF(QPointF(10, 50), QPointF(60, 40)), 1.0},
        {QRectF(QPointF(qQNaN(), 0), QPointF(10, 10)), 1.0},
        {QRectF(0, 0, 10, 10), 0.0},
        {QRectF(0, 0, 10, 10), -2.0},
        {QRectF(0, 0, 10, 10), qQNaN()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.take(c.rect, c.scale), std::nullopt);
    EXPECT_TRUE(f.host.calls.isEmpty());
    EXPECT_TRUE(f.logs.isEmpty());
}

TEST(PlatformWebViewSnapshotter, ARepeatingFailureIsLoggedOnceUntilItChangesOrASnapshotWorks)
{
    Fixture f;
    QString code = QStringLiteral("SNAPSHOT_FAILED");
    bool works = false;
    // The reply reads `code` and `works` by reference, so changing them below changes what the
    // host answers next.
    f.host.reply = [&](const MethodCall&) {
        return std::optional(
            works ? MethodResult::success(QByteArray("png")) : MethodResult::error(code));
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.take(), std::nullopt);
    EXPECT_EQ(f.logs, QStringList {"Unable to take a snapshot of web view 3: SNAPSHOT_FAILED"});
    // A different error code is news and adds the second line; asking again with the same code
    // adds none.
    code = QStringLiteral("WEBVIEW_NOT_FOUND");
    f.take();
    f.take();
    EXPECT_EQ(f.logs.size(), 2);
    // A success clears the remembered failure, so the same WEBVIEW_NOT_FOUND is logged again
    // afterwards as the third line.
    works = true;
    EXPECT_TRUE(f.take());
    works = false;
    f.take();
    EXPECT_EQ(f.logs.size(), 3);
    // No host end at all: the same rule.
    f.host.removeHandler();
    f.take();
    f.take();
    EXPECT_EQ(
        f.logs.last(), QStringLiteral("Unable to take a snapshot of web view 3: not implemented"));
    // Two further failures without a host add one line between them, taking the count from 3 to 4.
    EXPECT_EQ(f.logs.size(), 4);
}

} // namespace
