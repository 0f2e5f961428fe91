/*
 * Turns a support request into a mail, hands it to a composer and tells the caller whether that
 * worked or a fallback panel is needed. configure fills the empty callbacks in the options, and
 * the other methods reach the outside through them. Composing fetches metadata, builds the body,
 * archives the logs if asked and then calls the invoker; a throw in one of the outside steps is
 * logged and becomes a fallback result with the finished text. The archive object is shared with
 * the cleanup methods, which run at exit and at start-up.
 */
#include "app/support/support_email_service.h"

#include "app/log/app_log_service.h"
#include "engine/async.h"
#include "platform/mail_composer.h"
#include "platform/package_info.h"

#include <QSysInfo>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

namespace veloran {

namespace {

const QString unknownValue = QStringLiteral("Unknown");

// "SupportEmailService: <step> failed (<error>)" for the exception being handled, followed
// by "; showing fallback panel." or ".". Kept out of the coroutines: GCC 12 cannot compile
// QStringLiteral inside them.
QString failureLogText(const char* step, bool showsFallback)
{
    // Needs an exception in flight, so call it from inside a catch block. One arg call fills all
    // three places, so a "%3" within the error text is not replaced in turn.
    return QStringLiteral("SupportEmailService: %1 failed (%2)%3")
        .arg(QLatin1String(step), describeException(std::current_exception()),
            showsFallback ? QStringLiteral("; showing fallback panel.") : QStringLiteral("."));
}

} // namespace

QString supportRequestTypeLabel(SupportRequestType type)
{
    // Without a default label the compiler can point out a newly added type that is not handled
    // here.
    switch (type) {
    case SupportRequestType::bugReport:
        return QStringLiteral("Bug Report");
    case SupportRequestType::featureRequest:
        return QStringLiteral("Feature Request");
    case SupportRequestType::other:
        break;
    }
    return QStringLiteral("Other");
}

namespace {

QString subjectFor(SupportRequestType type, const QString& summary)
{
    // A bug report with the summary "Crash" gives "[Bug Report] Crash".
    return QStringLiteral("[%1] %2").arg(supportRequestTypeLabel(type), summary);
}

QCoro::Task<SupportEmailService::Metadata> readyMetadata(SupportEmailService::Metadata metadata)
{
    // Wraps a value that is already known in a task, to fit the asynchronous provider signature.
    co_return metadata;
}

QCoro::Task<bool> notRevealed(QString)
{
    co_return false;
}

} // namespace

SupportEmailService& SupportEmailService::instance()
{
    // Deliberately not deleted, so the service can still be reached while static objects are being
    // destroyed at exit.
    static SupportEmailService* const service = new SupportEmailService();
    return *service;
}

SupportEmailService::SupportEmailService()
    : SupportEmailService(Options())
{ }

SupportEmailService::SupportEmailService(Options options)
{
    configure(std::move(options));
}

void SupportEmailService::configure(Options options)
{
    // Callbacks the caller set are kept; the log fills just the empty ones. The lambdas hold a raw
    // pointer, so the log must outlive their use.
    if (AppLogService* const log = options.log) {
        if (!options.logsDirectoryProvider)
            options.logsDirectoryProvider = [log] { return log->logsDirectory(); };
        if (!options.errorLogger) {
            options.errorLogger = [log](QString message, QString stackTrace) {
                return log->log(std::move(message), std::move(stackTrace));
            };
        }
        if (!options.fileRevealer)
            options.fileRevealer = [log](QString path) { return log->revealFile(std::move(path)); };
    }
    // Without a log there are no log files to attach, failures go unrecorded and nothing is
    // revealed.
    if (!options.logsDirectoryProvider)
        options.logsDirectoryProvider = [] { return std::optional<QString>(); };
    if (!options.fileRevealer)
        options.fileRevealer = &notRevealed;
    // This default and the metadata one read m_options when they are called, so they use the
    // composer and package information stored at the end of this method.
    if (!options.emailInvoker) {
        options.emailInvoker
            = [this](QString recipient, QString subject, QString body, QStringList paths) {
                  return defaultEmailInvoker(
                      std::move(recipient), std::move(subject), std::move(body), std::move(paths));
              };
    }
    if (!options.metadataProvider)
        options.metadataProvider = [this] { return readyMetadata(defaultMetadata()); };
    // Must come before the next line, which moves the options away.
    m_archive.configure(options.archive);
    m_options = std::move(options);
}

QCoro::Task<SupportComposeResult> SupportEmailService::composeSupportEmail(
    SupportRequestType requestType, QString summary, QString description, bool includeLogs)
{
    const QString trimmedSummary = summary.trimmed();
    const QString trimmedDescription = description.trimmed();
    const QString subject = subjectFor(requestType, trimmedSummary);

    // Staying empty marks a failed lookup. The body is still built, with "Unknown" in its five
    // environment values, so the fallback panel has a text to show.
    std::optional<Metadata> metadata;
    try {
        metadata = co_await m_options.metadataProvider();
    } catch (...) {
        safeLog(failureLogText("metadata lookup", true));
    }
    const QString body
        = buildBody(requestType, trimmedSummary, trimmedDescription, metadata, includeLogs);
    // Returns before an archive is made, so this fallback has no file to offer.
    if (!metadata)
        co_return SupportComposeResult {
            SupportComposeStatus::fallback, subject, body, std::nullopt};

    std::optional<QString> archivePath;
    if (includeLogs) {
        try {
            // An empty result is no failure: the mail goes out without an attachment. Only a throw
            // leads to the fallback.
            archivePath = createLogsArchiveIfAvailable();
        } catch (...) {
            safeLog(failureLogText("log archive creation", true));
            co_return SupportComposeResult {
                SupportComposeStatus::fallback, subject, body, std::nullopt};
        }
    }

    QStringList attachmentPaths;
    if (archivePath)
        attachmentPaths.append(*archivePath);
    try {
        // Arguments are bound before the co_await: GCC 12 may destroy temporaries of an
        // awaited expression twice.
        QCoro::Task<> invoked = m_options.emailInvoker(
            QString::fromLatin1(supportAddress), subject, body, attachmentPaths);
        co_await std::move(invoked);
    } catch (...) {
        safeLog(failureLogText("composer/platform step", true));
        // The archive already exists at this point; its path goes back to the caller, who can pass
        // it to revealOrShareAttachment.
        co_return SupportComposeResult {SupportComposeStatus::fallback, subject, body, archivePath};
    }
    co_return SupportComposeResult {
        SupportComposeStatus::nativeComposerLaunched, subject, body, archivePath};
}

QString SupportEmailService::buildBody(SupportRequestType requestType, const QString& summary,
    const QString& description, const std::optional<Metadata>& metadata, bool includeLogs)
{
    const auto value = [&metadata](const char* key) {
        // Covers both a failed lookup and a provider that left out this key.
        return metadata ? metadata->value(QString::fromLatin1(key), unknownValue) : unknownValue;
    };
    const QStringList lines {
        QStringLiteral("Support Type: ") + supportRequestTypeLabel(requestType),
        QStringLiteral("Support Address: ") + QString::fromLatin1(supportAddress),
        QString(),
        QStringLiteral("Summary: ") + summary,
        QString(),
        QStringLiteral("Description:"),
        description,
        QString(),
        QStringLiteral("Environment:"),
        QStringLiteral("App: ") + value("app"),
        QStringLiteral("Version: ") + value("version"),
        QStringLiteral("Build: ") + value("build"),
        QStringLiteral("Platform: ") + value("platform"),
        QStringLiteral("OS: ") + value("os"),
        QStringLiteral("Include Log Files: ")
            + (includeLogs ? QStringLiteral("Yes") : QStringLiteral("No")),
    };
    // join puts newlines just between the lines, so the last one is added by hand.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QCoro::Task<bool> SupportEmailService::revealOrShareAttachment(QString path)
{
    if (path.isEmpty())
        co_return false;
    try {
        QCoro::Task<bool> revealed = m_options.fileRevealer(path);
        // Awaiting inside the try also catches failures that arise after the revealer has
        // suspended.
        co_return co_await std::move(revealed);
    } catch (...) {
        safeLog(failureLogText("reveal/share", true));
    }
    co_return false;
}

QCoro::Task<> SupportEmailService::deleteLogsArchive()
{
    // QCoro tasks start at once and nothing here suspends, so the folder has been dealt with when
    // the call returns. The task form lets the exit listener await it like its other steps.
    deleteLogsArchiveNow();
    co_return;
}

void SupportEmailService::deleteLogsArchiveNow()
{
    // The exit listener counts on this not throwing: it still has to flush the preferences and the
    // log, which also writes the failure line.
    try {
        m_archive.deleteFolder();
    } catch (...) {
        safeLog(failureLogText("log archive cleanup", false));
    }
}

QCoro::Task<> SupportEmailService::deleteStaleLogsArchives()
{
    // The caller goes on first: listing a crowded temporary folder must not hold up start-up.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    deleteStaleLogsArchivesNow();
}

void SupportEmailService::deleteStaleLogsArchivesNow()
{
    // The two cleanups have separate try blocks, so a failure in the older layout does not stop
    // the removal of stale folders.
    try {
        if (const std::optional<QString> logs = m_options.logsDirectoryProvider())
            SupportLogArchive::deleteLegacyArchive(*logs);
    } catch (...) {
        safeLog(failureLogText("legacy log archive cleanup", false));
    }
    try {
        m_archive.deleteStaleFolders();
    } catch (...) {
        safeLog(failureLogText("stale log archive cleanup", false));
    }
}

SupportEmailService::Metadata SupportEmailService::defaultMetadata() const
{
    Metadata metadata;
    try {
        // Thrown to share the catch below with a failing getter.
        if (!m_options.packageInfo)
            throw std::runtime_error("No package information.");
        metadata.insert(QStringLiteral("app"), m_options.packageInfo->appName());
        metadata.insert(QStringLiteral("version"), m_options.packageInfo->version());
        metadata.insert(
            QStringLiteral("build"), QString::number(m_options.packageInfo->buildNumber()));
    } catch (...) {
        // Overwrites all three keys, even those already read. If version() throws after the name
        // was stored, the name becomes "Unknown" too.
        for (const char* key : {"app", "version", "build"})
            metadata.insert(QString::fromLatin1(key), unknownValue);
    }
    // These two do not depend on package information, so they are filled in either way.
    metadata.insert(QStringLiteral("platform"), QStringLiteral("Linux"));
    metadata.insert(QStringLiteral("os"), QSysInfo::prettyProductName());
    return metadata;
}

QCoro::Task<> SupportEmailService::defaultEmailInvoker(
    QString recipient, QString subject, QString body, QStringList attachmentPaths)
{
    // Held by the task: a later configure cannot pull it away mid-call.
    const std::shared_ptr<MailComposer> composer = m_options.mailComposer;
    // The throw reaches composeSupportEmail, which logs it and returns the fallback.
    if (!composer)
        throw std::runtime_error("No mail composer is available.");
    MailDraft draft {
        std::move(recipient), std::move(subject), std::move(body), std::move(attachmentPaths)};
    QCoro::Task<bool> composed = composer->compose(std::move(draft));
    const bool taken = co_await std::move(composed);
    // A refusal becomes an exception, so it takes the same route as a composer that throws.
    if (!taken)
        throw std::runtime_error("No mail client took the message.");
}

std::optional<QString> SupportEmailService::createLogsArchiveIfAvailable()
{
    const std::optional<QString> logs = m_options.logsDirectoryProvider();
    // No log folder means nothing to attach, which the caller treats as success.
    if (!logs)
        return std::nullopt;
    return m_archive.create(*logs);
}

void SupportEmailService::safeLog(const QString& message, const QString& stackTrace)
{
    // Not awaited, so a slow log does not delay the caller. runLogger takes its arguments by
    // value: the detached task owns the logger and texts, and a later configure cannot invalidate
    // them.
    detach(runLogger(m_options.errorLogger, message, stackTrace));
}

QCoro::Task<> SupportEmailService::runLogger(
    ErrorLogger logger, QString message, QString stackTrace)
{
    try {
        // The logger is empty when the service was configured with neither a log nor a logger; the
        // message is then dropped.
        if (logger) {
            QCoro::Task<> written = logger(std::move(message), std::move(stackTrace));
            co_await std::move(written);
        }
    } catch (...) {
        // The log is the last place failures go; a failing log has nowhere else to report.
    }
}

} // namespace veloran
