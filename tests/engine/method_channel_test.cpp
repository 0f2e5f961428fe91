/*
 * Tests the path of a method call between two connected messengers, from the byte encoding up to
 * the awaited result. A channel encodes the call and sends it through its messenger; the channel
 * of the same name at the other end runs its handler as a coroutine, and the reply comes back as
 * success, error or not implemented. Delivery needs a running event loop, so the tests wait for
 * results through await(), which turns it.
 */
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/method_codec.h"
#include "support/wait.h"

#include <QCborArray>
#include <QCborMap>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>
#include <qcoro/qcorotask.h>

using namespace veloran;

namespace {

// Runs the event loop until the task is done; tests only.
template<class T> T await(QCoro::Task<T> task)
{
    // An optional, so that T needs no default constructor while the result is still pending.
    std::optional<T> result;
    bool done = false;
    task.then([&](T value) {
        result = std::move(value);
        done = true;
    });
    EXPECT_TRUE(test::waitFor([&] { return done; }, 5000));
    return std::move(*result);
}

} // namespace

TEST(MethodCodec, RoundTripsEveryValueKind)
{
    QCborMap nested;
    nested.insert(QStringLiteral("list"), QCborArray {1, 2.5, QStringLiteral("x"), QCborValue()});
    // The length is given because the first byte is zero, which would otherwise end the string and
    // leave an empty array.
    nested.insert(QStringLiteral("bytes"), QByteArray("\x00\xff\x10", 3));
    // The two ends of the 64-bit range are here because a detour through double could not keep the
    // largest value exact.
    const QCborValue cases[] = {
        QCborValue(QCborValue::Null),
        QCborValue(true),
        QCborValue(false),
        QCborValue(std::numeric_limits<qint64>::max()),
        QCborValue(std::numeric_limits<qint64>::min()),
        QCborValue(0.1),
        QCborValue(-1e308),
        QCborValue(QStringLiteral("ünïcödé ➜ …")),
        QCborValue(QByteArray()),
        QCborValue(nested),
    };
    for (const QCborValue& value : cases) {
        const auto call = MethodCodec::decodeCall(MethodCodec::encodeCall({"m", value}));
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->method, QStringLiteral("m"));
        EXPECT_EQ(call->arguments, value) << value.toDiagnosticNotation().toStdString();
    }
}

TEST(MethodChannel, ThreeDistinctResults)
{
    auto [host, app] = BinaryMessenger::createPair();
    MethodChannel hostChannel(QStringLiteral("veloran/test"), host.get());
    MethodChannel appChannel(QStringLiteral("veloran/test"), app.get());

    // The handler takes the call by value, so the coroutine owns its arguments for as long as it
    // runs.
    hostChannel.setMethodCallHandler([](MethodCall call) -> QCoro::Task<MethodResult> {
        if (call.method == QStringLiteral("echo"))
            co_return MethodResult::success(call.arguments);
        if (call.method == QStringLiteral("fail"))
            co_return MethodResult::error(QStringLiteral("BAD_ARGUMENTS"), QStringLiteral("no"));
        if (call.method == QStringLiteral("throw"))
            throw std::runtime_error("boom");
        co_return MethodResult::notImplemented();
    });

    const MethodResult echo = await(appChannel.invokeMethod(QStringLiteral("echo"), 42));
    ASSERT_TRUE(echo.isSuccess());
    EXPECT_EQ(echo.value().toInteger(), 42);

    const MethodResult fail = await(appChannel.invokeMethod(QStringLiteral("fail")));
    ASSERT_TRUE(fail.isError());
    EXPECT_EQ(fail.errorCode(), QStringLiteral("BAD_ARGUMENTS"));
    EXPECT_EQ(fail.errorMessage(), QStringLiteral("no"));

    const MethodResult thrown = await(appChannel.invokeMethod(QStringLiteral("throw")));
    // An exception that escapes the handler does not stay on the handler's side: the caller gets
    // an error whose message is the text of the exception.
    ASSERT_TRUE(thrown.isError());
    EXPECT_EQ(thrown.errorMessage(), QStringLiteral("boom"));

    EXPECT_TRUE(await(appChannel.invokeMethod(QStringLiteral("other"))).isNotImplemented());

    // No handler on the other side at all.
    MethodChannel silent(QStringLiteral("veloran/none"), app.get());
    EXPECT_TRUE(await(silent.invokeMethod(QStringLiteral("x"))).isNotImplemented());
}

TEST(MethodChannel, DeliveryIsQueuedNeverReentrant)
{
    auto [host, app] = BinaryMessenger::createPair();
    bool handled = false;
    // This channel is a temporary, gone at the end of the statement, yet the handler runs later.
    // The registration therefore lasts beyond the channel object.
    MethodChannel(QStringLiteral("c"), host.get())
        .setMethodCallHandler([&handled](MethodCall) -> QCoro::Task<MethodResult> {
            handled = true;
            co_return MethodResult::success();
        });
    auto task = MethodChannel(QStringLiteral("c"), app.get()).invokeMethod(QStringLiteral("m"));
    // The call has been sent, but the handler must not run inside invokeMethod(); it gets its turn
    // only when await() runs the event loop.
    EXPECT_FALSE(handled);
    await(std::move(task));
    EXPECT_TRUE(handled);
}

TEST(MethodChannel, CallResolvesWhenTheOtherSideGoesAwayOrNeverAnswers)
{
    // The other end dies with the call still queued.
    {
        auto [host, app] = BinaryMessenger::createPair();
        auto task
            = MethodChannel(QStringLiteral("c"), host.get()).invokeMethod(QStringLiteral("m"));
        // No event loop has run since the call, so it is still undelivered when its receiver goes.
        // The caller must get an answer all the same instead of waiting for ever.
        app.reset();
        EXPECT_TRUE(await(std::move(task)).isNotImplemented());
    }
    // A raw handler that drops its reply without answering.
    {
        auto [host, app] = BinaryMessenger::createPair();
        // The reply is passed by value and destroyed unused when the handler returns, and that
        // alone has to settle the call as not implemented.
        app->setMessageHandler(
            QStringLiteral("c"), [](const QByteArray&, BinaryMessenger::Reply) {});
        EXPECT_TRUE(
            await(MethodChannel(QStringLiteral("c"), host.get()).invokeMethod(QStringLiteral("m")))
                .isNotImplemented());
    }
}
