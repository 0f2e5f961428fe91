#pragma once

#include "app/app_core_export.h"
#include "app/support/support_log_archive.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class AppLogService;
class MailComposer;
class PackageInfo;

enum class SupportRequestType { bugReport, featureRequest, other };

// "Bug Report", "Feature Request", "Other".
VELORAN_APP_CORE_EXPORT QString supportRequestTypeLabel(SupportRequestType type);

enum class SupportComposeStatus { nativeComposerLaunched, fallback };

struct SupportComposeResult
{
    SupportComposeStatus status = SupportComposeStatus::fallback;
    QString subject;
    QString body;
    std::optional<QString> attachmentPath; // the archive, when one was made

    bool operator==(const SupportComposeResult&) const = default;
};

// Turns a support request into a new message in the desktop's mail client, addressed to the
// support mailbox, optionally with one ZIP archive of the log files attached (a
// SupportLogArchive, deleted when the run ends). Whatever fails, the caller gets everything
// needed to send the request by hand (a fallback result), and the failure goes to the log;
// no method throws. GUI thread only.
class VELORAN_APP_CORE_EXPORT SupportEmailService
{
public:
    using Metadata = QMap<QString, QString>;
    using LogsDirectoryProvider = std::function<std::optional<QString>()>;
    // Recipient, subject, plain-text body, attachment paths. Completes once a mail client
    // took the message; fails when none could.
    using EmailInvoker = std::function<QCoro::Task<>(
        QString recipient, QString subject, QString body, QStringList attachmentPaths)>;
    using MetadataProvider = std::function<QCoro::Task<Metadata>()>;
    using ErrorLogger = std::function<QCoro::Task<>(QString message, QString stackTrace)>;
    using FileRevealer = std::function<QCoro::Task<bool>(QString path)>;

    // The service's outside effects; each empty member takes the working default.
    struct Options
    {
        // The platform's mail-composer and package-information plug-ins from the registry;
        // without a composer no mail client is asked, without package information its
        // values read "Unknown".
        std::shared_ptr<MailComposer> mailComposer;
        std::shared_ptr<PackageInfo> packageInfo;
        // The application log, which the composition hands in: its files are attached, failures
        // are written to it and it reveals the archive. Without one no log file is attached,
        // failures go unrecorded and nothing is revealed.
        AppLogService* log = nullptr;
        LogsDirectoryProvider logsDirectoryProvider; // the log's folder
        EmailInvoker emailInvoker; // a draft through `mailComposer`
        MetadataProvider metadataProvider; // from `packageInfo` and the system
        ErrorLogger errorLogger; // the log
        FileRevealer fileRevealer; // the log's revealFile
        SupportLogArchive::Options archive; // where and how the archive is kept
    };

    static constexpr const char* supportAddress = "support@veloran.example";

    // Made on first use, never destroyed; the application's composition configures it and
    // hands it the log.
    static SupportEmailService& instance();

    SupportEmailService();
    explicit SupportEmailService(Options options);
    SupportEmailService(const SupportEmailService&) = delete;
    SupportEmailService& operator=(const SupportEmailService&) = delete;

    // Replaces the outside effects; this run's archive folder stays this service's.
    void configure(Options options);

    QCoro::Task<SupportComposeResult> composeSupportEmail(
        SupportRequestType requestType, QString summary, QString description, bool includeLogs);
    // True when the file was shown in the file manager.
    QCoro::Task<bool> revealOrShareAttachment(QString path);
    // Deletes this run's archive folder; only the first of several calls acts.
    QCoro::Task<> deleteLogsArchive();
    // The start-up cleanup: the legacy archive in the log folder and stale archive folders.
    QCoro::Task<> deleteStaleLogsArchives();

    // This run's archive folder, none until the first archive and after deleteLogsArchive.
    std::optional<QString> cachedArchiveDirectory() const { return m_archive.folder(); }

    // The body of a request; a missing metadata map or value reads "Unknown".
    static QString buildBody(SupportRequestType requestType, const QString& summary,
        const QString& description, const std::optional<Metadata>& metadata, bool includeLogs);

private:
    Metadata defaultMetadata() const;
    void deleteLogsArchiveNow();
    void deleteStaleLogsArchivesNow();
    QCoro::Task<> defaultEmailInvoker(
        QString recipient, QString subject, QString body, QStringList attachmentPaths);
    std::optional<QString> createLogsArchiveIfAvailable();
    void safeLog(const QString& message, const QString& stackTrace = {});
    static QCoro::Task<> runLogger(ErrorLogger logger, QString message, QString stackTrace);

    Options m_options;
    SupportLogArchive m_archive;
};

} // namespace veloran
