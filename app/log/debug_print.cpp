#include "app/log/debug_print.h"

#include <QByteArray>
#include <cstdio>
#include <mutex>

namespace veloran {

namespace {

struct DebugPrintSlot
{
    std::mutex mutex;
    DebugPrintFunction print = &printToStderr;
};

DebugPrintSlot& slot()
{
    static DebugPrintSlot instance;
    return instance;
}

} // namespace

void printToStderr(const QString& message)
{
    QByteArray line = message.toUtf8();
    line.append('\n');
    // One write per line keeps lines from different threads whole.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void debugPrint(const QString& message)
{
    DebugPrintFunction print;
    {
        std::lock_guard lock(slot().mutex);
        print = slot().print;
    }
    // Called outside the lock so a print may itself print or swap the print.
    print(message);
}

DebugPrintFunction setDebugPrint(DebugPrintFunction print)
{
    if (!print)
        print = &printToStderr;
    std::lock_guard lock(slot().mutex);
    DebugPrintFunction previous = std::move(slot().print);
    slot().print = std::move(print);
    return previous;
}

} // namespace veloran
