/*
 * Sends method calls whose outcome the caller never sees: send() looks up the current messenger,
 * starts a coroutine and detaches it, and the coroutine logs a failed reply.
 */
#include "app/web_pages/host_channel_notice.h"

#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborValue>

namespace veloran {

namespace {

// Everything is taken by value because the detached coroutine can outlive both the
// HostChannelNotice and the references passed to send().
QCoro::Task<> call(BinaryMessenger* messenger, QString channelName, QString method,
    QCborMap arguments, QString failure, HostChannelNotice::LogFunction log)
{
    MethodChannel channel(channelName, messenger);
    QCoro::Task<MethodResult> invocation = channel.invokeMethod(method, QCborValue(arguments));
    const MethodResult result = co_await std::move(invocation);
    if (!result.isSuccess() && log)
        log(failure + QStringLiteral(": ") + result.describe(), QString());
}

} // namespace

HostChannelNotice::HostChannelNotice(QString channelName, Options options)
    : m_channelName(std::move(channelName))
    , m_options(std::move(options))
{ }

void HostChannelNotice::send(
    const QString& method, const QCborMap& arguments, const QString& failure) const
{
    detach(call(messenger(), m_channelName, method, arguments, failure, m_options.log));
}

BinaryMessenger* HostChannelNotice::messenger() const
{
    return m_options.messenger ? m_options.messenger() : nullptr;
}

} // namespace veloran
