/*
 * Translates calls and results to CBOR arrays and back. Both decoders check the parse and the
 * array's shape before they build anything: a malformed call gives nullopt, a malformed reply an
 * error result, so callers need no exception handling for bad bytes.
 */
#include "engine/method_codec.h"

#include <QCborArray>

namespace veloran::MethodCodec {

namespace {
// These values are the first element of an encoded reply, so both ends must agree on them. The
// enum is unscoped so that they convert to integers.
enum ReplyTag : int { SuccessTag = 0, ErrorTag = 1, NotImplementedTag = 2 };
} // namespace

QByteArray encodeCall(const MethodCall& call)
{
    return QCborValue(QCborArray {call.method, call.arguments}).toCbor();
}

std::optional<MethodCall> decodeCall(const QByteArray& bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isArray())
        return std::nullopt;
    const QCborArray array = value.toArray();
    // Exactly two elements are required, so a call without arguments still carries a null:
    // ["open", null] is accepted, ["open"] is not.
    if (array.size() != 2 || !array.at(0).isString())
        return std::nullopt;
    return MethodCall {array.at(0).toString(), array.at(1)};
}

QByteArray encodeResult(const MethodResult& result)
{
    QCborArray array;
    switch (result.kind()) {
    case MethodResult::Kind::Success:
        array = {SuccessTag, result.value()};
        break;
    case MethodResult::Kind::Error:
        array = {ErrorTag, result.errorCode(), result.errorMessage(), result.errorDetails()};
        break;
    case MethodResult::Kind::NotImplemented:
        array = {NotImplementedTag};
        break;
    }
    return QCborValue(array).toCbor();
}

MethodResult decodeResult(const QByteArray& bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    // Converting a non-array yields an empty array, so this may come before the check.
    const QCborArray array = value.toArray();
    if (error.error != QCborError::NoError || !value.isArray() || array.isEmpty()
        || !array.at(0).isInteger()) {
        return MethodResult::error(
            QStringLiteral("BAD_REPLY"), QStringLiteral("The reply could not be decoded."));
    }
    switch (array.at(0).toInteger()) {
    case SuccessTag:
        // Reading past the end gives an undefined value, so a bare [0] still decodes as success.
        return MethodResult::success(array.at(1));
    case ErrorTag:
        return MethodResult::error(array.at(1).toString(), array.at(2).toString(), array.at(3));
    case NotImplementedTag:
        return MethodResult::notImplemented();
    // An integer outside the known tags, such as [7], lands here.
    default:
        return MethodResult::error(
            QStringLiteral("BAD_REPLY"), QStringLiteral("The reply could not be decoded."));
    }
}

} // namespace veloran::MethodCodec
