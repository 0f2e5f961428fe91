// Bytes on a method channel: as a call that reaches a channel's handler, and as a reply that
// reaches the caller. Both sides decode their own copy; whatever decodes must encode and decode
// again to the same value.

#include "engine/method_codec.h"

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "fuzz/fuzz_target.h"

using namespace veloran;

namespace {

QCoro::Task<MethodResult> echo(MethodCall call)
{
    co_return MethodResult::success(call.arguments);
}

// The same CBOR bytes: QCborValue's == cannot tell NaN from itself.
bool sameValue(const QCborValue& a, const QCborValue& b)
{
    return a.toCbor() == b.toCbor();
}

} // namespace

VELORAN_FUZZ_TARGET(method_codec)
{
    const QByteArray bytes = fuzz::bytes(data, size);

    const std::optional<MethodCall> call = MethodCodec::decodeCall(bytes);
    if (call) {
        const std::optional<MethodCall> again
            = MethodCodec::decodeCall(MethodCodec::encodeCall(*call));
        VELORAN_FUZZ_CHECK(
            again && again->method == call->method && sameValue(again->arguments, call->arguments));
    }

    const MethodResult result = MethodCodec::decodeResult(bytes);
    const MethodResult reread = MethodCodec::decodeResult(MethodCodec::encodeResult(result));
    VELORAN_FUZZ_CHECK(reread.kind() == result.kind());
    if (result.isSuccess())
        VELORAN_FUZZ_CHECK(sameValue(reread.value(), result.value()));
    if (result.isError()) {
        VELORAN_FUZZ_CHECK(reread.errorCode() == result.errorCode()
            && reread.errorMessage() == result.errorMessage()
            && sameValue(reread.errorDetails(), result.errorDetails()));
    }

    // The bytes as a message to a channel whose handler answers with the call's arguments.
    auto [host, app] = BinaryMessenger::createPair();
    MethodChannel(QStringLiteral("veloran/fuzz"), app.get()).setMethodCallHandler(&echo);
    const std::optional<QByteArray> reply
        = fuzz::await(host->send(QStringLiteral("veloran/fuzz"), bytes));
    VELORAN_FUZZ_CHECK(reply.has_value());
    const MethodResult answered = MethodCodec::decodeResult(*reply);
    if (call)
        VELORAN_FUZZ_CHECK(answered.isSuccess() && sameValue(answered.value(), call->arguments));
    else
        VELORAN_FUZZ_CHECK(answered.isError() && answered.errorCode() == "BAD_ARGUMENTS");
}
