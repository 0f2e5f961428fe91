#pragma once

#include "app/common/await_with_timeout.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/signal_awaiter.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace veloran::test {

// The host's end of one native channel, played by the test over a real messenger pair:
// it records every call and answers with `reply` (success with null when unset). A reply
// of none leaves the call unanswered, as a host that hangs.
class FakeHostChannelPair
{
public:
    using Reply = std::function<std::optional<MethodResult>(const MethodCall& call)>;

    explicit FakeHostChannelPair(const QString& name)
        : m_ends(BinaryMessenger::createPair())
        , m_channel(name, m_ends.first.get())
    {
        m_channel.setMethodCallHandler(
            [this](MethodCall call) { return answer(this, std::move(call)); });
    }

    // The application's end, to hand to the service under test.
    BinaryMessenger* applicationEnd() const { return m_ends.second.get(); }
    MethodChannel& hostChannel() { return m_channel; }
    // Calls reach no handler any more: the application then gets not-implemented.
    void removeHandler() { m_channel.setMethodCallHandler({}); }

    QList<MethodCall> calls;
    Reply reply;

private:
    static QCoro::Task<MethodResult> answer(FakeHostChannelPair* self, MethodCall call)
    {
        self->calls.append(call);
        const std::optional<MethodResult> result
            = self->reply ? self->reply(call) : std::optional(MethodResult::success());
        if (result)
            co_return *result;
        // Never answered: waits for a signal nobody sends.
        SignalAwaiter never;
        never.on(&self->m_never, &TaskSettledNotifier::settled);
        co_await never;
        co_return MethodResult::success();
    }

    std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> m_ends;
    MethodChannel m_channel;
    TaskSettledNotifier m_never;
};

} // namespace veloran::test
