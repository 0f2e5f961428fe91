#pragma once

#include "engine/engine_export.h"

#include <QCborValue>
#include <QString>

namespace veloran {

// One method call as it crosses a channel.
struct MethodCall
{
    QString method;
    QCborValue arguments;
};

// What a method call answers: a value, an error with an upper-snake-case code, or the
// reply that the receiver does not know the method. The three are distinct on purpose.
class VELORAN_ENGINE_EXPORT MethodResult
{
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodResult success(QCborValue value = QCborValue(QCborValue::Null));
    static MethodResult error(
        QString code, QString message = {}, QCborValue details = QCborValue(QCborValue::Null));
    static MethodResult notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    const QCborValue& value() const { return m_value; }
    const QString& errorCode() const { return m_code; }
    const QString& errorMessage() const { return m_message; }
    const QCborValue& errorDetails() const { return m_value; }

    // A one-line description for log lines: "code: message" or "not implemented".
    QString describe() const;

private:
    Kind m_kind = Kind::NotImplemented;
    QCborValue m_value;
    QString m_code;
    QString m_message;
};

} // namespace veloran
