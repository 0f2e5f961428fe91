#include "engine/binary_messenger.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

namespace veloran {

namespace {

// Completes the promise exactly once; if nobody answered, "no handler" is the answer.
class ReplyState
{
public:
    ReplyState()
        : m_promise(std::make_unique<QPromise<std::optional<QByteArray>>>())
    {
        m_promise->start();
    }
    ~ReplyState()
    {
        // A message still queued when the application ends is dropped while Qt clears the
        // event queues; answering then would post into the queue being cleared and deadlock.
        if (QCoreApplication::closingDown()) {
            static_cast<void>(m_promise.release());
            return;
        }
        answer(std::nullopt);
    }
    ReplyState(const ReplyState&) = delete;
    ReplyState& operator=(const ReplyState&) = delete;

    QFuture<std::optional<QByteArray>> future() { return m_promise->future(); }

    void answer(std::optional<QByteArray> reply)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_promise->addResult(std::move(reply));
        m_promise->finish();
    }

private:
    std::unique_ptr<QPromise<std::optional<QByteArray>>> m_promise;
    bool m_answered = false;
};

} // namespace

std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>>
BinaryMessenger::createPair()
{
    std::unique_ptr<BinaryMessenger> host(new BinaryMessenger);
    std::unique_ptr<BinaryMessenger> app(new BinaryMessenger);
    host->m_peer = app.get();
    app->m_peer = host.get();
    return {std::move(host), std::move(app)};
}

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::setMessageHandler(const QString& channel, MessageHandler handler)
{
    if (handler) {
        if (!m_handlers.contains(channel))
            m_handledChannels.append(channel);
        m_handlers.insert(channel, std::move(handler));
    } else if (m_handlers.remove(channel)) {
        m_handledChannels.removeOne(channel);
    }
}

bool BinaryMessenger::hasMessageHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

QCoro::Task<std::optional<QByteArray>> BinaryMessenger::send(QString channel, QByteArray message)
{
    QFuture<std::optional<QByteArray>> future;
    {
        // Only the reply may keep the state alive: a peer that drops the message unanswered
        // (or dies with it queued) destroys the last copy, which answers "no handler". So
        // nothing in this frame may hold a copy across the co_await.
        auto state = std::make_shared<ReplyState>();
        future = state->future();
        Reply reply = [state](std::optional<QByteArray> answer) {
            // Detach the bytes so the sender never shares the replier's buffer.
            if (answer)
                answer->detach();
            state->answer(std::move(answer));
        };
        if (QPointer<BinaryMessenger> peer = m_peer) {
            message.detach();
            QMetaObject::invokeMethod(
                peer.data(),
                [peer, channel, message, reply = std::move(reply)]() mutable {
                    if (peer)
                        peer->deliver(channel, message, std::move(reply));
                },
                Qt::QueuedConnection);
        } else {
            reply(std::nullopt);
        }
    }
    co_return co_await future;
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message, Reply reply)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd()) {
        reply(std::nullopt);
        return;
    }
    // Copy the handler: it may replace itself while running.
    const MessageHandler handler = it.value();
    handler(message, std::move(reply));
}

} // namespace veloran
