/*
 * Turns log calls and hooked messages into time-stamped lines and hands them to a writer thread,
 * which numbers them. A coroutine that wants its line written parks under that number; the writer
 * posts a notification to the thread of m_uiContext, which resumes the coroutines whose numbers
 * have been reached. Lines carried out before initialize() has set a folder are dropped, though
 * their numbers still advance. The second part of the service shows files and folders through the
 * desktop, with the file manager's D-Bus interface first and xdg-open as the fallback.
 */
#include "app/log/app_log_service.h"

#include "app/common/await_with_timeout.h"
#include "app/log/app_log_writer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <qcoro/qcorodbuspendingcall.h>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace veloran {

namespace {

constexpr std::chrono::milliseconds processTimeout {30000};

QString frameworkErrorPrefix()
{
    return QLatin1String(frameworkErrorTypeName) + QStringLiteral(": ");
}

QString defaultSupportDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // initialize() catches this exception and leaves file logging off.
    if (data.isEmpty())
        throw std::runtime_error("the user's data folder is unknown");
    return data + QStringLiteral("/com.corvessa.veloran");
}

AppLogHostPlatform defaultHostPlatform()
{
#if defined(Q_OS_MACOS)
    return AppLogHostPlatform::macOS;
#else
    return AppLogHostPlatform::linux;
#endif
}

// Ends once the process has ended or failed to start (both bring it back to NotRunning),
// after any other process error, or when `timeout` is up on `clock`. The wait resumes from
// an event of its own, so the process is never destroyed inside its own signal.
SignalOrTimeout processSettled(QProcess& process, std::chrono::milliseconds timeout, Clock& clock)
{
    SignalOrTimeout wait(timeout, clock);
    wait.on(&process, &QProcess::finished);
    wait.on(&process, &QProcess::errorOccurred);
    return wait;
}

// The freedesktop file-manager interface selects the file in its folder's window.
QCoro::Task<bool> showFileInFileManager(QUrl fileUrl)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs rather than paths, then a startup id. Full encoding keeps spaces and
    // non-ASCII characters valid in the URI.
    call.setArguments({QStringList {fileUrl.toString(QUrl::FullyEncoded)}, QString()});
    QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    // An error reply, for example when no file manager offers the interface, gives false, and
    // revealFile() then opens the folder instead.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

// Makes the folder private to the user when it has to be created; parents get the
// usual permissions.
void createLogsFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        throw std::runtime_error("unable to create the folder " + parent.toStdString());
    // The mode is given at creation, so the folder does not exist with wider permissions first.
    // EEXIST is accepted because another process may have made the folder since the check above.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error(
            "unable to create the folder " + path.toStdString() + ": " + std::strerror(errno));
    }
    // EEXIST is also what mkdir() reports when a plain file has this name, hence the second look.
    if (!QFileInfo(path).isDir())
        throw std::runtime_error(path.toStdString() + " is not a folder");
}

} // namespace

QCoro::Task<AppLogProcessResult> runProcess(QString executable, QStringList arguments)
{
    return runProcess(std::move(executable), std::move(arguments), Clock::system());
}

QCoro::Task<AppLogProcessResult> runProcess(QString executable, QStringList arguments, Clock& clock)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(executable);
    process->setArguments(arguments);
    // With the null device on all three streams there is no pipe that could fill up and stall the
    // program while nobody reads it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QIODevice::ReadOnly);
    // One fixed deadline covers all rounds of the loop: if a process error ends the first wait
    // after 10 seconds, the next wait gets the remaining 20 and not a fresh 30.
    const std::chrono::milliseconds deadline = clock.now() + processTimeout;
    // The state decides, not the signal, since errorOccurred can also be emitted while the process
    // is still running.
    while (process->state() != QProcess::NotRunning) {
        const std::chrono::milliseconds left = deadline - clock.now();
        if (left.count() <= 0) {
            process->kill();
            if (process->state() != QProcess::NotRunning) {
                // Gives the killed process up to a second to be reaped through the event loop. The
                // destructor of a QProcess that is still running would block this thread instead.
                SignalOrTimeout killed
                    = processSettled(*process, std::chrono::milliseconds(1000), clock);
                co_await killed;
            }
            co_return AppLogProcessResult {};
        }
        SignalOrTimeout settled = processSettled(*process, left, clock);
        co_await settled;
    }
    // Comes before the exit status and exit code, which mean nothing for a program that did not
    // start.
    if (process->error() == QProcess::FailedToStart)
        co_return AppLogProcessResult {};
    if (process->exitStatus() != QProcess::NormalExit)
        co_return AppLogProcessResult {};
    co_return AppLogProcessResult {process->exitCode()};
}

QString toString(AppLogHostPlatform platform)
{
    switch (platform) {
    case AppLogHostPlatform::macOS:
        return QStringLiteral("AppLogHostPlatform.macOS");
    case AppLogHostPlatform::linux:
        return QStringLiteral("AppLogHostPlatform.linux");
    }
    return {};
}

// Parks a coroutine until the writer has carried out the job with the given number.
class AppLogService::WrittenAwaiter
{
public:
    WrittenAwaiter(AppLogService* service, quint64 sequence)
        : m_service(service)
        , m_sequence(sequence)
    { }
    // The writer may reach the number between this check and await_suspend(). The wake-up is not
    // lost on the UI thread, because the notification is a queued event there and runs after the
    // coroutine has parked.
    bool await_ready() const { return m_service->m_writer->lastWritten() >= m_sequence; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        // A multimap, since several flushAndClose() calls can wait for the same number.
        m_service->m_writtenWaiters.emplace(m_sequence, waiter);
    }
    void await_resume() const noexcept { }

private:
    AppLogService* m_service;
    quint64 m_sequence;
};

AppLogService& AppLogService::instance()
{
    // Never destroyed: hooks and late log calls may run until the process ends.
    static AppLogService* const service = [] {
        auto* created = new AppLogService();
        // The first use may happen on another thread, and queued notifications run on the thread
        // that m_uiContext belongs to. Without the move, coroutines would resume on the wrong
        // thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            created->m_uiContext->moveToThread(app->thread());
        return created;
    }();
    return *service;
}

AppLogService::AppLogService()
    : AppLogService(Options())
{ }

// The writer's thread starts during member initialisation, but its callback runs after a job has
// been carried out, and no job is queued before the options are in place.
AppLogService::AppLogService(Options options)
    : m_uiContext(std::make_unique<QObject>())
    , m_writer(std::make_unique<AppLogWriter>([this] { onEntriesWritten(); }))
{
    configure(std::move(options));
}

// Replaces the whole set: a member left empty goes back to its default and does not keep an
// earlier value.
void AppLogService::configure(Options options)
{
    if (!options.supportDirectoryProvider)
        options.supportDirectoryProvider = &defaultSupportDirectory;
    // A lambda because runProcess is overloaded and its bare name would be ambiguous here.
    if (!options.processRunner)
        options.processRunner = [](QString executable, QStringList arguments) {
            return runProcess(std::move(executable), std::move(arguments));
        };
    if (!options.hostPlatformResolver)
        options.hostPlatformResolver = &defaultHostPlatform;
    if (!options.fileRevealer)
        options.fileRevealer = &showFileInFileManager;
    if (!options.clock)
        options.clock = &Clock::system();
    m_options = std::move(options);
}

AppLogService::~AppLogService()
{
    // The hooks go back before the writer is destroyed, since they append to it.
    if (m_handlersInstalled) {
        std::lock_guard lock(m_hooksMutex);
        setDebugPrint(m_previousDebugPrint);
        setErrorReporter(m_previousErrorReporter);
        setQtMessageHook(m_previousQtMessageHook);
        setUncaughtErrorHandler(m_previousPlatformErrorHandler);
    }
    // The writer's destructor carries out the remaining jobs and joins its thread, so
    // onEntriesWritten() cannot be called after this line.
    m_writer.reset();
    // Everything is on disk now; let the remaining waiters finish.
    auto waiters = std::move(m_writtenWaiters);
    for (auto& [sequence, waiter] : waiters)
        waiter.resume();
}

QString AppLogService::formatLogLine(
    std::chrono::system_clock::time_point time, const QString& message, const QString& stackTrace)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
    // Rounding down keeps the fraction positive for times before 1970: -0.25 s becomes second -1
    // plus 750000 microseconds.
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const auto fraction = (sinceEpoch - wholeSeconds).count();
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local {};
    // The reentrant variant is needed because hooks format lines on several threads at once.
    localtime_r(&seconds, &local);

    char stamp[64];
    const int milliseconds = static_cast<int>(fraction / 1000);
    // The last three digits appear only when they are not zero: a fraction of 42007 gives
    // ".042007", while 42000 gives ".042".
    const int microseconds = static_cast<int>(fraction % 1000);
    const int length = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03d",
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec, milliseconds);
    if (microseconds != 0 && length > 0 && length < static_cast<int>(sizeof stamp))
        std::snprintf(
            stamp + length, sizeof stamp - static_cast<size_t>(length), "%03d", microseconds);

    QString line = QLatin1Char('[') + QLatin1String(stamp) + QStringLiteral("] ") + message;
    if (!stackTrace.isEmpty())
        line += QLatin1Char('\n') + stackTrace;
    return line;
}

QCoro::Task<> AppLogService::initialize()
{
    // A repeated call after success does nothing. After a failure the folder is still unset, so
    // another call tries again.
    if (m_logsDirectory)
        co_return;
    QString folder;
    try {
        const QString support = m_options.supportDirectoryProvider();
        if (support.isEmpty())
            throw std::runtime_error("the support folder is unknown");
        folder = QDir::cleanPath(support + QStringLiteral("/logs"));
        createLogsFolder(folder);
    } catch (...) {
        // No stack trace is available for a C++ exception, so the line ends with the error.
        debugPrint(QStringLiteral("AppLogService.initialize failed; file logging disabled: ")
            + describeException(std::current_exception()));
        co_return;
    }
    m_logsDirectory = folder;
    // Queued ahead of the first line below, so the writer knows the folder by the time that line's
    // turn comes.
    m_writer->setDirectory(folder);
    co_await log(QStringLiteral("Log service initialized at ") + folder);
}

void AppLogService::installGlobalHandlers()
{
    // Held until the previous handlers are stored. A hook that fires on another thread right after
    // its installation waits here for its predecessor instead of finding none.
    std::lock_guard lock(m_hooksMutex);
    if (m_handlersInstalled)
        return;
    m_handlersInstalled = true;

    m_previousDebugPrint
        = setDebugPrint([this](const QString& message) { interceptedDebugPrint(message); });

    m_previousErrorReporter = setErrorReporter([this](const QString& error, const QString& stack) {
        enqueueLogLine(frameworkErrorPrefix() + error, stack);
        ErrorReporter previous;
        {
            // The handler is copied under the lock and called outside it. The mutex is not
            // recursive, so a previous handler that reports or prints again would otherwise
            // deadlock.
            std::lock_guard hooksLock(m_hooksMutex);
            previous = m_previousErrorReporter;
        }
        if (previous)
            previous(error, stack);
    });

    m_previousQtMessageHook = setQtMessageHook([this](const QString& description) {
        enqueueLogLine(frameworkErrorPrefix() + description, {});
        QtMessageHook previous;
        {
            std::lock_guard hooksLock(m_hooksMutex);
            previous = m_previousQtMessageHook;
        }
        if (previous)
            previous(description);
    });

    m_previousPlatformErrorHandler
        = setUncaughtErrorHandler([this](const QString& error, const QString& stack) {
              enqueueLogLine(QStringLiteral("Unhandled platform error: ") + error, stack);
              UncaughtErrorHandler previous;
              {
                  std::lock_guard hooksLock(m_hooksMutex);
                  previous = m_previousPlatformErrorHandler;
              }
              if (previous)
                  previous(error, stack);
              // Not handled: the default reporting follows as well.
              return false;
          });
}

void AppLogService::interceptedDebugPrint(const QString& message)
{
    DebugPrintFunction previous;
    {
        std::lock_guard lock(m_hooksMutex);
        previous = m_previousDebugPrint;
    }
    if (previous)
        previous(message);
    // A null message is passed on but not logged; an empty one that is not null still gets a line
    // with its time.
    if (!message.isNull())
        enqueueLogLine(message, {});
}

quint64 AppLogService::enqueueLogLine(const QString& message, const QString& stackTrace)
{
    // The time is taken before the writer's lock, so lines from two threads can land in the file
    // slightly out of time order.
    const auto now = m_options.clock->wallTime();
    return m_writer->append(formatLogLine(now, message, stackTrace));
}

// QCoro tasks start at once, so the entry is queued before log() returns, even when the caller
// does not await the result.
QCoro::Task<> AppLogService::log(QString message, QString stackTrace)
{
    const quint64 sequence = enqueueLogLine(message, stackTrace);
    co_await WrittenAwaiter(this, sequence);
}

QCoro::Task<> AppLogService::flushAndClose()
{
    // Entries queued later are not waited for: with 7 as the last number, entry 8 does not prolong
    // the wait. With nothing queued, 0 is already reached and the call completes immediately.
    const quint64 sequence = m_writer->lastQueued();
    co_await WrittenAwaiter(this, sequence);
}

void AppLogService::onEntriesWritten()
{
    // One queued notification at a time is enough: it resumes everyone written by then.
    if (m_notificationPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        m_uiContext.get(),
        [this] {
            // Cleared before lastWritten() is read. An entry finished after that read then posts a
            // new notification; in the opposite order its waiter could stay parked.
            m_notificationPending.store(false);
            resumeWrittenWaiters();
        },
        Qt::QueuedConnection);
}

void AppLogService::resumeWrittenWaiters()
{
    const quint64 written = m_writer->lastWritten();
    // With waiters at 3, 5, 5 and 8 and 5 written, the first three are resumed and 8 stays.
    const auto end = m_writtenWaiters.upper_bound(written);
    std::vector<std::coroutine_handle<>> ready;
    for (auto it = m_writtenWaiters.begin(); it != end; ++it)
        ready.push_back(it->second);
    m_writtenWaiters.erase(m_writtenWaiters.begin(), end);
    // Resumed coroutines may log again and park new waiters, hence the copy.
    for (const auto waiter : ready)
        waiter.resume();
}

// Works on the text alone: "/a//b/../c" becomes "/a/c" and symbolic links are not resolved.
QString AppLogService::normalizePathForHostPlatform(const QString& path) const
{
    const AppLogHostPlatform platform = m_options.hostPlatformResolver();
    switch (platform) {
    case AppLogHostPlatform::macOS:
    case AppLogHostPlatform::linux:
        // POSIX rules: redundant separators, "." and ".." segments go.
        return QDir::cleanPath(path);
    }
    return QDir::cleanPath(path);
}

QCoro::Task<bool> AppLogService::openLogsFolder()
{
    if (!m_logsDirectory)
        co_return false;
    const QStringList arguments {normalizePathForHostPlatform(*m_logsDirectory)};
    try {
        const AppLogProcessResult result
            = co_await m_options.processRunner(QStringLiteral("xdg-open"), arguments);
        // A program that could not start, crashed or timed out has -1 here and counts as a
        // failure.
        co_return result.exitCode == 0;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> AppLogService::revealFile(QString path)
{
    const QString normalized = normalizePathForHostPlatform(path);
    // Made absolute because a file URL cannot express a path relative to the working directory.
    const QUrl fileUrl = QUrl::fromLocalFile(QFileInfo(normalized).absoluteFilePath());
    try {
        if (co_await m_options.fileRevealer(fileUrl))
            co_return true;
    } catch (...) {
        // Fall back to opening the folder.
    }
    // Reached after a refusal as well as after an exception. It stands behind the handler because
    // C++ allows no co_await inside one.
    const QStringList arguments {QFileInfo(normalized).path()};
    try {
        const AppLogProcessResult result
            = co_await m_options.processRunner(QStringLiteral("xdg-open"), arguments);
        co_return result.exitCode == 0;
    } catch (...) {
        co_return false;
    }
}

} // namespace veloran
