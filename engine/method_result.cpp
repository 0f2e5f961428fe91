/*
 * Builds the three kinds of answer through factories that start from a default result and fill in
 * only the fields their kind uses.
 */
#include "engine/method_result.h"

namespace veloran {

MethodResult MethodResult::success(QCborValue value)
{
    MethodResult result;
    result.m_kind = Kind::Success;
    result.m_value = std::move(value);
    return result;
}

MethodResult MethodResult::error(QString code, QString message, QCborValue details)
{
    MethodResult result;
    result.m_kind = Kind::Error;
    result.m_code = std::move(code);
    result.m_message = std::move(message);
    // Shares the member that holds a success value, so value() and errorDetails() read the same
    // field; kind() tells which meaning applies.
    result.m_value = std::move(details);
    return result;
}

MethodResult MethodResult::notImplemented()
{
    return MethodResult();
}

QString MethodResult::describe() const
{
    switch (m_kind) {
    case Kind::Success:
        return QStringLiteral("success");
    case Kind::Error:
        return m_message.isEmpty() ? m_code : m_code + QStringLiteral(": ") + m_message;
    case Kind::NotImplemented:
        break;
    }
    return QStringLiteral("not implemented");
}

} // namespace veloran
