/*
 * Passes events to Qt's own delivery and catches whatever escapes it.
 */
#include "host/veloran_application.h"

#include "engine/async.h"

#include <exception>

namespace veloran {

VeloranApplication::VeloranApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{ }

bool VeloranApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUncaughtError(describeException(std::current_exception()));
        // The event counts as not handled, since its handler never finished.
        return false;
    }
}

} // namespace veloran
