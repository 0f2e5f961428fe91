/*
 * Holds the process-wide error reporter and the hook for Qt's messages in one mutex-guarded slot.
 * Setters swap a function under the lock and return the old one; callers copy it under the lock
 * and run it after release.
 */
#include "app/common/error_reporter.h"

#include <QByteArray>
#include <QLatin1String>
#include <QMessageLogContext>
#include <QtMessageHandler>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace veloran {

namespace {

void reportToStderr(const QString& error, const QString& stack)
{
    QByteArray text = QByteArray(frameworkErrorTypeName) + ": " + error.toUtf8() + '\n';
    if (!stack.isEmpty())
        text += stack.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}

struct ReporterSlot
{
    // Not recursive, so no reporter or hook may run while it is held, or one that calls a setter
    // here would deadlock.
    std::mutex mutex;
    ErrorReporter reporter = &reportToStderr;
    QtMessageHook qtHook;
    QtMessageHandler previousQtHandler = nullptr;
    bool qtHandlerInstalled = false;
};

ReporterSlot& slot()
{
    static ReporterSlot instance;
    return instance;
}

QString describeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QString kind;
    switch (type) {
    case QtWarningMsg:
        kind = QStringLiteral("Qt warning");
        break;
    case QtCriticalMsg:
        kind = QStringLiteral("Qt critical");
        break;
    // The caller passes on only warnings, criticals and fatals, so what is left here is fatal.
    default:
        kind = QStringLiteral("Qt fatal");
        break;
    }
    // Qt names its unnamed category "default", which would add nothing. A warning in category
    // "qt.svg" starts with "Qt warning [qt.svg]: ".
    if (context.category && std::strcmp(context.category, "default") != 0)
        kind += QStringLiteral(" [%1]").arg(QLatin1String(context.category));
    return kind + QStringLiteral(": ") + text;
}

// Guards against a hook that makes Qt warn, which would come straight back here.
thread_local bool insideQtHook = false;

void handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QtMessageHook hook;
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard lock(slot().mutex);
        hook = slot().qtHook;
        previous = slot().previousQtHandler;
    }
    // Debug and info messages skip the hook but still reach the previous handler below.
    const bool reported = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    if (reported && hook && !insideQtHook) {
        insideQtHook = true;
        hook(describeQtMessage(type, context, text));
        insideQtHook = false;
    }
    if (previous)
        previous(type, context, text);
}

} // namespace

void reportError(const QString& error, const QString& stack)
{
    ErrorReporter reporter;
    {
        std::lock_guard lock(slot().mutex);
        reporter = slot().reporter;
    }
    reporter(error, stack);
}

ErrorReporter setErrorReporter(ErrorReporter reporter)
{
    if (!reporter)
        reporter = &reportToStderr;
    std::lock_guard lock(slot().mutex);
    ErrorReporter previous = std::move(slot().reporter);
    slot().reporter = std::move(reporter);
    return previous;
}

QtMessageHook setQtMessageHook(QtMessageHook hook)
{
    std::lock_guard lock(slot().mutex);
    // Installed only once: a second install would return handleQtMessage itself as the previous
    // handler, and it would then call itself without end. The lock is held throughout, so a
    // message arriving from another thread meanwhile waits until the previous handler is stored.
    if (!slot().qtHandlerInstalled) {
        // Qt answers its default handler when none was installed, so output is kept.
        slot().previousQtHandler = qInstallMessageHandler(&handleQtMessage);
        slot().qtHandlerInstalled = true;
    }
    QtMessageHook previous = std::move(slot().qtHook);
    slot().qtHook = std::move(hook);
    return previous;
}

} // namespace veloran
