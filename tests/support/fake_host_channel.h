#pragma once

#include "engine/async.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "support/wait.h"

#include <QCborValue>
#include <QStringList>
#include <QTest>
#include <memory>

namespace veloran::test {

// The host's end of one channel: records every call as "method arguments" (the arguments in
// CBOR diagnostic notation, e.g. `setCovered {"covered": true}`) and answers each with
// `answer`. Without an installed handler the host answers not-implemented, as it does for
// channels it does not know.
class FakeHostChannel
{
public:
    FakeHostChannel(BinaryMessenger* hostEnd, const QString& name)
        : m_state(std::make_shared<State>())
        , m_channel(name, hostEnd)
    {
        std::shared_ptr<State> state = m_state;
        m_channel.setMethodCallHandler([state](MethodCall call) {
            state->calls << call.method + QLatin1Char(' ')
                    + call.arguments.toDiagnosticNotation(QCborValue::Compact);
            return readyTask(state->answer);
        });
    }

    ~FakeHostChannel() { m_channel.setMethodCallHandler({}); }

    const QStringList& calls() const { return m_state->calls; }
    void clear() { m_state->calls.clear(); }
    void answerWith(MethodResult result) { m_state->answer = std::move(result); }
    bool waitForCalls(qsizetype count, int timeoutMs = 5000) const
    {
        return waitFor([&] { return m_state->calls.size() >= count; }, timeoutMs);
    }
    // Sends a call from the host to the application and waits for its answer.
    MethodChannel& channel() { return m_channel; }

private:
    struct State
    {
        QStringList calls;
        MethodResult answer = MethodResult::success();
    };
    std::shared_ptr<State> m_state;
    MethodChannel m_channel;
};

} // namespace veloran::test
