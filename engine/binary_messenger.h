#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace veloran {

// One end of the in-process messenger between the host and the application library.
// Messages sent on one end reach the handler registered on the other end for the same
// channel. Delivery and replies are always queued on the event loop, never re-entrant,
// and each side receives its own copy of the bytes.
class VELORAN_ENGINE_EXPORT BinaryMessenger : public QObject
{
    Q_OBJECT
public:
    // Answers a message; nullopt means "no handler here". Calling it more than once is
    // harmless (only the first answer counts); dropping it without a call answers nullopt.
    using Reply = std::function<void(std::optional<QByteArray>)>;
    using MessageHandler = std::function<void(const QByteArray& message, Reply reply)>;

    // The two connected ends: first is the host's, second the application's.
    static std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>>
    createPair();

    ~BinaryMessenger() override;

    // A null handler removes the channel's handler.
    void setMessageHandler(const QString& channel, MessageHandler handler);
    bool hasMessageHandler(const QString& channel) const;
    // The channels with a handler on this end, in the order their handlers were first set.
    QStringList handledChannels() const { return m_handledChannels; }

    // Resolves with the other side's reply, or nullopt when it has no handler for the
    // channel (or is gone).
    QCoro::Task<std::optional<QByteArray>> send(QString channel, QByteArray message);

private:
    BinaryMessenger() = default;
    void deliver(const QString& channel, const QByteArray& message, Reply reply);

    QPointer<BinaryMessenger> m_peer;
    QHash<QString, MessageHandler> m_handlers;
    QStringList m_handledChannels;
};

} // namespace veloran
