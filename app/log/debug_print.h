#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <functional>

namespace veloran {

using DebugPrintFunction = std::function<void(const QString& message)>;

// The application's diagnostic print: every line App prints goes through here. By default
// it writes the message and a line break to stderr. Safe to call from any thread.
VELORAN_APP_CORE_EXPORT void debugPrint(const QString& message);

// Replaces the print and returns the one in force before (never empty). An empty function
// brings back the stderr print.
VELORAN_APP_CORE_EXPORT DebugPrintFunction setDebugPrint(DebugPrintFunction print);

// The stderr print itself, for code that must reach the console whatever is installed.
VELORAN_APP_CORE_EXPORT void printToStderr(const QString& message);

} // namespace veloran
