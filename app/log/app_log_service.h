#pragma once

#include "app/app_core_export.h"
#include "app/common/clock.h"
#include "app/common/error_reporter.h"
#include "app/log/debug_print.h"
#include "engine/async.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class AppLogWriter;

// The host platforms whose path rules the log knows; both use POSIX rules.
enum class AppLogHostPlatform { macOS, linux };

// "AppLogHostPlatform." followed by the value's name.
VELORAN_APP_CORE_EXPORT QString toString(AppLogHostPlatform platform);

struct AppLogProcessResult
{
    int exitCode = -1;
};

// The default process runner: runs the program with an argument list (no shell), without
// input or visible output, and waits for it to exit. A program that cannot start, crashes
// or runs longer than 30 seconds answers -1.
VELORAN_APP_CORE_EXPORT QCoro::Task<AppLogProcessResult> runProcess(
    QString executable, QStringList arguments);
// The same, timed by `clock`, which must outlive the task.
VELORAN_APP_CORE_EXPORT QCoro::Task<AppLogProcessResult> runProcess(
    QString executable, QStringList arguments, Clock& clock);

// The process-wide application log: one rotating UTF-8 file, "veloran.log" with one backup
// "veloran.log.1", in the "logs" folder of the support folder. Entries are written one at a
// time, in the order they were queued, on a writer thread, each flushed to disk. No failure
// of the log reaches its callers. Lives on the UI thread; the global hooks it installs may
// be called from any thread.
class VELORAN_APP_CORE_EXPORT AppLogService
{
public:
    using SupportDirectoryProvider = std::function<QString()>;
    using ProcessRunner = std::function<QCoro::Task<AppLogProcessResult>(
        QString executable, QStringList arguments)>;
    using HostPlatformResolver = std::function<AppLogHostPlatform()>;
    // Asks the desktop's file manager to show the file selected; answers whether it accepted.
    using FileRevealer = std::function<QCoro::Task<bool>(QUrl fileUrl)>;

    // The service's outside effects; each empty member takes the working default.
    struct Options
    {
        SupportDirectoryProvider supportDirectoryProvider; // the per-application data folder
        ProcessRunner processRunner; // runProcess
        HostPlatformResolver hostPlatformResolver; // the platform built for
        FileRevealer fileRevealer; // the desktop's file manager over D-Bus
        // The system clock; its wall time is read on the thread that queues an entry.
        Clock* clock = nullptr;
    };

    // Made on first use with the working defaults, never destroyed.
    static AppLogService& instance();

    // An independent service; the application uses instance(), tests may make their own.
    AppLogService();
    explicit AppLogService(Options options);
    // Writes everything queued and puts back the hooks this service replaced.
    ~AppLogService();

    AppLogService(const AppLogService&) = delete;
    AppLogService& operator=(const AppLogService&) = delete;

    // Replaces the outside effects; made before the service is used (initialize, the hooks),
    // since the hooks read the clock from other threads.
    void configure(Options options);

    // The logs folder once initialize() succeeded; none means file logging is off.
    std::optional<QString> logsDirectory() const { return m_logsDirectory; }
    bool handlersInstalled() const { return m_handlersInstalled; }

    // Never fails: when the folder cannot be made, file logging stays off for the run.
    QCoro::Task<> initialize();
    // Hooks the debug print, the error reporter with Qt's warnings, and uncaught
    // asynchronous errors; only the first call does anything.
    void installGlobalHandlers();
    // Completes when the entry has been written or has failed; never fails. UI thread.
    QCoro::Task<> log(QString message, QString stackTrace = {});
    // Completes when every entry queued before the call has been written. The service
    // stays usable afterwards.
    QCoro::Task<> flushAndClose();
    // Opens the logs folder in the desktop's file manager; false when logging is off or
    // the opener failed.
    QCoro::Task<bool> openLogsFolder();
    // Shows the file selected in the file manager, or else opens its folder.
    QCoro::Task<bool> revealFile(QString path);

    // "[local time] message", then the stack trace on the following lines when given.
    static QString formatLogLine(std::chrono::system_clock::time_point time, const QString& message,
        const QString& stackTrace);

private:
    class WrittenAwaiter;

    // Queues one entry stamped now; safe from any thread. Answers its sequence number.
    quint64 enqueueLogLine(const QString& message, const QString& stackTrace);
    void onEntriesWritten();
    void resumeWrittenWaiters();
    QString normalizePathForHostPlatform(const QString& path) const;
    void interceptedDebugPrint(const QString& message);

    Options m_options;
    std::optional<QString> m_logsDirectory;
    // Guards the hooks' previous handlers, which other threads read.
    mutable std::mutex m_hooksMutex;
    bool m_handlersInstalled = false;
    DebugPrintFunction m_previousDebugPrint;
    ErrorReporter m_previousErrorReporter;
    QtMessageHook m_previousQtMessageHook;
    UncaughtErrorHandler m_previousPlatformErrorHandler;

    std::multimap<quint64, std::coroutine_handle<>> m_writtenWaiters;
    std::atomic<bool> m_notificationPending {false};
    // Lives on the UI thread; the writer's progress reaches the waiters through it.
    std::unique_ptr<QObject> m_uiContext;
    std::unique_ptr<AppLogWriter> m_writer;
};

} // namespace veloran
