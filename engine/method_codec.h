#pragma once

#include "engine/engine_export.h"
#include "engine/method_result.h"

#include <QByteArray>
#include <optional>

namespace veloran {

// The standard method codec: calls and replies as CBOR bytes. Values are null, booleans,
// 64-bit integers, doubles, strings, byte arrays, lists and string-keyed maps.
// A call is [method, arguments]; a reply is [0, value], [1, code, message, details] or [2]
// for not-implemented.
namespace MethodCodec {

VELORAN_ENGINE_EXPORT QByteArray encodeCall(const MethodCall& call);
VELORAN_ENGINE_EXPORT std::optional<MethodCall> decodeCall(const QByteArray& bytes);
VELORAN_ENGINE_EXPORT QByteArray encodeResult(const MethodResult& result);
// Undecodable bytes decode as an error "BAD_REPLY".
VELORAN_ENGINE_EXPORT MethodResult decodeResult(const QByteArray& bytes);

} // namespace MethodCodec
} // namespace veloran
