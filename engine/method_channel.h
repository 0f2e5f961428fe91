#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/method_result.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

// A named channel of method calls over a BinaryMessenger end. The channel object is a
// light handle: handlers live in the messenger, so a handler stays installed after the
// MethodChannel that installed it is gone.
class VELORAN_ENGINE_EXPORT MethodChannel
{
public:
    using Handler = std::function<QCoro::Task<MethodResult>(MethodCall call)>;

    MethodChannel(QString name, BinaryMessenger* messenger);

    const QString& name() const { return m_name; }
    BinaryMessenger* messenger() const { return m_messenger.data(); }

    // Resolves with the other side's result. A side without a handler for this channel
    // answers not-implemented.
    QCoro::Task<MethodResult> invokeMethod(
        QString method, QCborValue arguments = QCborValue(QCborValue::Null));

    // A handler that throws answers the error "error" with the exception's text. An empty
    // handler removes the channel's handler.
    void setMethodCallHandler(Handler handler);

private:
    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
};

} // namespace veloran
