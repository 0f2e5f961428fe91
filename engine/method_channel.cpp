/*
 * Carries method calls over a messenger as encoded bytes. invokeMethod() encodes a call, awaits
 * the reply and decodes it; on the receiving end the installed handler hands the message to
 * answerCall(), which decodes it, awaits the application's handler and replies with the encoded
 * result.
 */
#include "engine/method_channel.h"

#include "engine/method_codec.h"

#include <exception>

namespace veloran {

namespace {

// Takes its parameters by value so that they live in the coroutine frame; the message reference it
// is called with need not outlast the first suspension.
QCoro::Task<> answerCall(
    MethodChannel::Handler handler, QByteArray message, BinaryMessenger::Reply reply)
{
    const std::optional<MethodCall> call = MethodCodec::decodeCall(message);
    if (!call) {
        reply(MethodCodec::encodeResult(MethodResult::error(
            QStringLiteral("BAD_ARGUMENTS"), QStringLiteral("The call could not be decoded."))));
        co_return;
    }
    MethodResult result;
    // An exception leaving this coroutine would drop the reply unused, and the caller would then
    // see not-implemented instead of an error.
    try {
        result = co_await handler(*call);
    } catch (const std::exception& error) {
        result = MethodResult::error(QStringLiteral("error"), QString::fromUtf8(error.what()));
    } catch (...) {
        result = MethodResult::error(QStringLiteral("error"), QStringLiteral("Unknown error."));
    }
    reply(MethodCodec::encodeResult(result));
}

} // namespace

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger)
    : m_name(std::move(name))
    , m_messenger(messenger)
{ }

QCoro::Task<MethodResult> MethodChannel::invokeMethod(QString method, QCborValue arguments)
{
    QPointer<BinaryMessenger> messenger = m_messenger;
    if (!messenger)
        co_return MethodResult::notImplemented();
    const QByteArray bytes = MethodCodec::encodeCall(MethodCall {method, arguments});
    const std::optional<QByteArray> reply = co_await messenger->send(m_name, bytes);
    if (!reply)
        co_return MethodResult::notImplemented();
    co_return MethodCodec::decodeResult(*reply);
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!m_messenger)
        return;
    if (!handler) {
        // The empty handler is passed on explicitly, because wrapped in the lambda below it would
        // count as a handler and stay installed.
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(m_name,
        [handler = std::move(handler)](const QByteArray& message, BinaryMessenger::Reply reply) {
            // The task runs eagerly; dropping it lets it finish on its own.
            answerCall(handler, message, std::move(reply));
        });
}

} // namespace veloran
