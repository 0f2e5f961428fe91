#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <functional>

namespace veloran {

// The name under which reported errors are logged ("FrameworkError: …").
inline constexpr char frameworkErrorTypeName[] = "FrameworkError";

using ErrorReporter = std::function<void(const QString& error, const QString& stack)>;

// The application's error reporter: failures that no caller handles but that should not
// pass silently. By default it prints the error and its stack to stderr. Any thread.
VELORAN_APP_CORE_EXPORT void reportError(const QString& error, const QString& stack = {});

// Replaces the reporter and returns the one in force before (never empty). An empty
// function brings back the stderr reporter.
VELORAN_APP_CORE_EXPORT ErrorReporter setErrorReporter(ErrorReporter reporter);

// Qt's own warnings, criticals and fatal messages, as one line such as
// "Qt warning: QPixmap: …". Called on the thread that issued the message.
using QtMessageHook = std::function<void(const QString& description)>;

// Installs a hook that sees every such message before it goes on to the Qt message handler
// that was in force when the first hook was installed (Qt's console output is kept).
// Returns the previous hook, possibly empty; an empty hook only passes messages on.
VELORAN_APP_CORE_EXPORT QtMessageHook setQtMessageHook(QtMessageHook hook);

} // namespace veloran
