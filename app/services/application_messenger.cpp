#include "app/services/application_messenger.h"

#include "engine/binary_messenger.h"

#include <QPointer>

namespace veloran {

namespace {

QPointer<BinaryMessenger>& messengerSlot()
{
    static QPointer<BinaryMessenger> messenger;
    return messenger;
}

} // namespace

void setApplicationMessenger(BinaryMessenger* messenger)
{
    messengerSlot() = messenger;
}

BinaryMessenger* applicationMessenger()
{
    return messengerSlot().data();
}

} // namespace veloran
