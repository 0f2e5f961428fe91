/*
 * Sends the lens circle to the host over a method channel and remembers the pair last reported, so
 * an unchanged layout costs no message. Both report() and clear() update that memory first and
 * then go through invoke(), which asks for the messenger anew and starts a detached send().
 */
#include "app/magnifier/magnifying_glass_cursor.h"

#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborMap>

namespace veloran {

namespace {

// Runs detached, so the arguments are taken by value: the coroutine's own copies outlive the
// caller's. The channel is a local for the same reason and lives until the reply is in.
QCoro::Task<> send(BinaryMessenger* messenger, QString method, QCborValue arguments)
{
    MethodChannel channel(QString::fromLatin1(MagnifyingGlassCursor::channelName), messenger);
    QCoro::Task<MethodResult> call = channel.invokeMethod(method, arguments);
    // The host's cursor is a nicety: an error or a missing host changes nothing.
    co_await std::move(call);
}

} // namespace

MagnifyingGlassCursor::MagnifyingGlassCursor(MessengerSource messenger)
    : m_messenger(std::move(messenger))
{ }

void MagnifyingGlassCursor::report(const MagnifyingGlassLayout& layout)
{
    const std::pair<QPointF, double> lens {layout.lensCenter, layout.radius};
    if (m_reported == lens)
        return;
    m_reported = lens;
    QCborMap arguments;
    arguments.insert(QStringLiteral("x"), lens.first.x());
    arguments.insert(QStringLiteral("y"), lens.first.y());
    arguments.insert(QStringLiteral("radius"), lens.second);
    arguments.insert(QStringLiteral("frameWidth"), magnifying_glass::frameWidth);
    arguments.insert(QStringLiteral("margin"), magnifying_glass::rimTolerance);
    invoke(QStringLiteral("setLens"), QCborValue(arguments));
}

void MagnifyingGlassCursor::clear()
{
    // Without a lens reported since the last clear there is nothing to take back, so repeated
    // clears send one message.
    if (!m_reported)
        return;
    m_reported.reset();
    invoke(QStringLiteral("clearLens"), QCborValue());
}

std::optional<Qt::CursorShape> MagnifyingGlassCursor::cursorFor(Qt::CursorShape shape)
{
    if (shape == Qt::SizeFDiagCursor || shape == Qt::SizeBDiagCursor)
        return std::nullopt;
    return shape;
}

void MagnifyingGlassCursor::invoke(const QString& method, const QCborValue& arguments)
{
    BinaryMessenger* messenger = m_messenger ? m_messenger() : nullptr;
    if (!messenger)
        return;
    detach(send(messenger, method, arguments));
}

} // namespace veloran
