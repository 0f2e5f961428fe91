#include "app/support/support_email_service.h"

#include "app/common/clock.h"
#include "app/log/app_log_service.h"
#include "engine/async.h"
#include "platform/mail_composer.h"
#include "platform/package_info.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace veloran {

namespace {

const QString unknownValue = QStringLiteral("Unknown");
const QStringList logFileNames {QStringLiteral("veloran.log"), QStringLiteral("veloran.log.1")};
constexpr qint64 staleAfterSeconds = 24 * 60 * 60;

// The clock's calendar time in the local zone, as archive entries are stamped.
QDateTime localNow(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallTime().time_since_epoch())
            .count());
}

[[noreturn]] void throwFileSystemError(const QString& message, const QString& path)
{
    throw std::runtime_error(QStringLiteral("%1 Path: %2").arg(message, path).toStdString());
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Only a real folder (not a link to one) that belongs to this user.
bool isOwnFolder(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

std::optional<struct stat> linkStatus(const QString& path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// Deletes an archive folder with its contents. Anything that is no longer this user's own
// folder under that name is left alone; links inside are removed, never followed.
void removeOwnFolder(const QString& folder)
{
    const std::optional<struct stat> status = linkStatus(folder);
    if (!status || !isOwnFolder(*status))
        return;
    if (!QDir(folder).removeRecursively())
        throwFileSystemError(QStringLiteral("Could not delete the folder."), folder);
}

QString ownerOnlyBySystemCall(const QString& folder)
{
    if (::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0)
        return {};
    return systemErrorText(errno);
}

// Owns a libzip archive or source until it is handed on.
struct ZipSourceDeleter
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using ZipSourcePtr = std::unique_ptr<zip_source_t, ZipSourceDeleter>;

struct ZipArchiveDeleter
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchivePtr = std::unique_ptr<zip_t, ZipArchiveDeleter>;

struct ZipEntry
{
    QString name;
    QByteArray contents;
};

[[noreturn]] void throwZipError(const QString& what, zip_error_t* error)
{
    const QString text = QString::fromLocal8Bit(zip_error_strerror(error));
    zip_error_fini(error);
    throw std::runtime_error(QStringLiteral("%1: %2").arg(what, text).toStdString());
}

// A standard ZIP of the entries in their order: deflated, UTF-8 names, mode 0644, all
// stamped with `modified`. Encoded in memory so the file on disk is written in one go.
QByteArray encodeZip(const std::vector<ZipEntry>& entries, const QDateTime& modified)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        throwZipError(QStringLiteral("Cannot start the archive"), &error);
    ZipArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive)
        throwZipError(QStringLiteral("Cannot start the archive"), &error);
    // The archive now shares the buffer; keep it for reading the result after closing.
    zip_source_keep(buffer.get());

    const time_t stamp = static_cast<time_t>(modified.toSecsSinceEpoch());
    const zip_uint32_t unixMode = (S_IFREG | 0644u) << 16;
    for (const ZipEntry& entry : entries) {
        zip_source_t* data = zip_source_buffer(
            archive.get(), entry.contents.constData(), entry.contents.size(), 0);
        if (!data)
            throwZipError(
                QStringLiteral("Cannot add %1").arg(entry.name), zip_get_error(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), entry.name.toUtf8().constData(), data,
            ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            throwZipError(
                QStringLiteral("Cannot add %1").arg(entry.name), zip_get_error(archive.get()));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive.get(), at, ZIP_CM_DEFLATE, 0) != 0
            || zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_UNIX, unixMode) != 0
            || zip_file_set_mtime(archive.get(), at, stamp, 0) != 0) {
            throwZipError(
                QStringLiteral("Cannot describe %1").arg(entry.name), zip_get_error(archive.get()));
        }
    }
    // The entries' bytes are read here, while `entries` is still alive.
    if (zip_close(archive.get()) != 0)
        throwZipError(QStringLiteral("Cannot encode the archive"), zip_get_error(archive.get()));
    archive.release();

    zip_stat_t status;
    zip_stat_init(&status);
    if (zip_source_stat(buffer.get(), &status) != 0 || !(status.valid & ZIP_STAT_SIZE)
        || zip_source_open(buffer.get()) != 0) {
        throwZipError(
            QStringLiteral("Cannot read the encoded archive"), zip_source_error(buffer.get()));
    }
    QByteArray bytes(static_cast<qsizetype>(status.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), status.size);
    zip_source_close(buffer.get());
    if (read != static_cast<zip_int64_t>(status.size))
        throwZipError(
            QStringLiteral("Cannot read the encoded archive"), zip_source_error(buffer.get()));
    return bytes;
}

// "SupportEmailService: <step> failed (<error>)" for the exception being handled, followed
// by "; showing fallback panel." or ".". Kept out of the coroutines: GCC 12 cannot compile
// QStringLiteral inside them.
QString failureLogText(const char* step, bool showsFallback)
{
    return QStringLiteral("SupportEmailService: %1 failed (%2)%3")
        .arg(QLatin1String(step), describeException(std::current_exception()),
            showsFallback ? QStringLiteral("; showing fallback panel.") : QStringLiteral("."));
}

} // namespace

QString supportRequestTypeLabel(SupportRequestType type)
{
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
    return QStringLiteral("[%1] %2").arg(supportRequestTypeLabel(type), summary);
}

QCoro::Task<SupportEmailService::Metadata> readyMetadata(SupportEmailService::Metadata metadata)
{
    co_return metadata;
}

} // namespace

SupportEmailService& SupportEmailService::instance()
{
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
    if (!options.logsDirectoryProvider)
        options.logsDirectoryProvider = [] { return AppLogService::instance().logsDirectory(); };
    if (!options.emailInvoker) {
        options.emailInvoker
            = [this](QString recipient, QString subject, QString body, QStringList paths) {
                  return defaultEmailInvoker(
                      std::move(recipient), std::move(subject), std::move(body), std::move(paths));
              };
    }
    if (!options.metadataProvider)
        options.metadataProvider = [this] { return readyMetadata(defaultMetadata()); };
    if (!options.errorLogger) {
        options.errorLogger = [](QString message, QString stackTrace) {
            return AppLogService::instance().log(std::move(message), std::move(stackTrace));
        };
    }
    if (!options.temporaryDirectoryProvider)
        options.temporaryDirectoryProvider = [] { return QDir::tempPath(); };
    if (!options.fileRevealer)
        options.fileRevealer
            = [](QString path) { return AppLogService::instance().revealFile(std::move(path)); };
    if (!options.ownerOnlyMaker)
        options.ownerOnlyMaker = &ownerOnlyBySystemCall;
    if (!options.clock)
        options.clock = &Clock::system();
    m_options = std::move(options);
}

QCoro::Task<SupportComposeResult> SupportEmailService::composeSupportEmail(
    SupportRequestType requestType, QString summary, QString description, bool includeLogs)
{
    const QString trimmedSummary = summary.trimmed();
    const QString trimmedDescription = description.trimmed();
    const QString subject = subjectFor(requestType, trimmedSummary);

    std::optional<Metadata> metadata;
    try {
        metadata = co_await m_options.metadataProvider();
    } catch (...) {
        safeLog(failureLogText("metadata lookup", true));
    }
    const QString body
        = buildBody(requestType, trimmedSummary, trimmedDescription, metadata, includeLogs);
    if (!metadata)
        co_return SupportComposeResult {
            SupportComposeStatus::fallback, subject, body, std::nullopt};

    std::optional<QString> archivePath;
    if (includeLogs) {
        try {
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
        co_return SupportComposeResult {SupportComposeStatus::fallback, subject, body, archivePath};
    }
    co_return SupportComposeResult {
        SupportComposeStatus::nativeComposerLaunched, subject, body, archivePath};
}

QString SupportEmailService::buildBody(SupportRequestType requestType, const QString& summary,
    const QString& description, const std::optional<Metadata>& metadata, bool includeLogs)
{
    const auto value = [&metadata](const char* key) {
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
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QCoro::Task<bool> SupportEmailService::revealOrShareAttachment(QString path)
{
    if (path.isEmpty())
        co_return false;
    try {
        QCoro::Task<bool> revealed = m_options.fileRevealer(path);
        co_return co_await std::move(revealed);
    } catch (...) {
        safeLog(failureLogText("reveal/share", true));
    }
    co_return false;
}

QCoro::Task<> SupportEmailService::deleteLogsArchive()
{
    deleteLogsArchiveNow();
    co_return;
}

void SupportEmailService::deleteLogsArchiveNow()
{
    // Cleared first, so that a second call made meanwhile finds nothing to do.
    const std::optional<QString> folder = std::exchange(m_cachedArchiveDirectory, std::nullopt);
    if (!folder)
        return;
    try {
        removeOwnFolder(*folder);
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
    try {
        if (const std::optional<QString> logs = m_options.logsDirectoryProvider()) {
            const QString legacy = QDir(*logs).filePath(QString::fromLatin1(archiveFileName));
            if (linkStatus(legacy) && !QFile::remove(legacy))
                throwFileSystemError(QStringLiteral("Could not delete the file."), legacy);
        }
    } catch (...) {
        safeLog(failureLogText("legacy log archive cleanup", false));
    }

    try {
        const qint64 cutOff = localNow(*m_options.clock).toSecsSinceEpoch() - staleAfterSeconds;
        const QString temporary = m_options.temporaryDirectoryProvider();
        DIR* listing = ::opendir(QFile::encodeName(temporary).constData());
        if (!listing)
            throwFileSystemError(
                QStringLiteral("Cannot list the folder: ") + systemErrorText(errno), temporary);
        std::vector<QString> stale;
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (!name.startsWith(QLatin1String(archiveFolderPrefix)))
                continue;
            const QString path = QDir(temporary).filePath(name);
            if (path == m_cachedArchiveDirectory)
                continue;
            // Links and other users' folders are never touched.
            const std::optional<struct stat> status = linkStatus(path);
            if (status && isOwnFolder(*status) && status->st_mtim.tv_sec < cutOff)
                stale.push_back(path);
        }
        ::closedir(listing);
        for (const QString& path : stale) {
            try {
                removeOwnFolder(path);
            } catch (...) {
                // One folder that cannot go does not stop the others.
            }
        }
    } catch (...) {
        safeLog(failureLogText("stale log archive cleanup", false));
    }
}

SupportEmailService::Metadata SupportEmailService::defaultMetadata() const
{
    Metadata metadata;
    try {
        if (!m_options.packageInfo)
            throw std::runtime_error("No package information.");
        metadata.insert(QStringLiteral("app"), m_options.packageInfo->appName());
        metadata.insert(QStringLiteral("version"), m_options.packageInfo->version());
        metadata.insert(
            QStringLiteral("build"), QString::number(m_options.packageInfo->buildNumber()));
    } catch (...) {
        for (const char* key : {"app", "version", "build"})
            metadata.insert(QString::fromLatin1(key), unknownValue);
    }
    metadata.insert(QStringLiteral("platform"), QStringLiteral("Linux"));
    metadata.insert(QStringLiteral("os"), QSysInfo::prettyProductName());
    return metadata;
}

QCoro::Task<> SupportEmailService::defaultEmailInvoker(
    QString recipient, QString subject, QString body, QStringList attachmentPaths)
{
    // Held by the task: a later configure cannot pull it away mid-call.
    const std::shared_ptr<MailComposer> composer = m_options.mailComposer;
    if (!composer)
        throw std::runtime_error("No mail composer is available.");
    MailDraft draft {
        std::move(recipient), std::move(subject), std::move(body), std::move(attachmentPaths)};
    QCoro::Task<bool> composed = composer->compose(std::move(draft));
    const bool taken = co_await std::move(composed);
    if (!taken)
        throw std::runtime_error("No mail client took the message.");
}

std::optional<QString> SupportEmailService::createLogsArchiveIfAvailable()
{
    const std::optional<QString> logs = m_options.logsDirectoryProvider();
    if (!logs || !QFileInfo(*logs).isDir())
        return std::nullopt;
    QStringList present;
    for (const QString& name : logFileNames) {
        if (QFileInfo::exists(QDir(*logs).filePath(name)))
            present.append(name);
    }
    if (present.isEmpty())
        return std::nullopt;

    const QString archivePath
        = QDir(archiveDirectory()).filePath(QString::fromLatin1(archiveFileName));
    std::vector<ZipEntry> entries;
    for (const QString& name : present) {
        QFile file(QDir(*logs).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            entries.push_back({name, file.readAll()});
    }
    if (entries.empty())
        return std::nullopt;

    const QByteArray zip = encodeZip(entries, localNow(*m_options.clock));
    QSaveFile out(archivePath);
    // QSaveFile::commit flushes the data to disk before it replaces the previous archive.
    if (!out.open(QIODevice::WriteOnly) || out.write(zip) != zip.size() || !out.commit())
        throwFileSystemError(
            QStringLiteral("Failed to create support logs archive. ") + out.errorString(),
            archivePath);

    const QFileInfo written(archivePath);
    if (!written.exists())
        throwFileSystemError(QStringLiteral("Failed to create support logs archive."), archivePath);
    if (written.size() == 0)
        throwFileSystemError(QStringLiteral("Support logs archive is empty."), archivePath);
    return archivePath;
}

QString SupportEmailService::archiveDirectory()
{
    if (m_cachedArchiveDirectory) {
        const std::optional<struct stat> status = linkStatus(*m_cachedArchiveDirectory);
        if (status && isOwnFolder(*status))
            return *m_cachedArchiveDirectory;
    }
    QByteArray pattern = QFile::encodeName(
        QDir(m_options.temporaryDirectoryProvider())
            .filePath(QString::fromLatin1(archiveFolderPrefix) + QStringLiteral("XXXXXX")));
    // mkdtemp makes the folder new and accessible to its owner only.
    if (!::mkdtemp(pattern.data())) {
        throwFileSystemError(
            QStringLiteral("Cannot create the archive folder: ") + systemErrorText(errno),
            QFile::decodeName(pattern));
    }
    const QString folder = QFile::decodeName(pattern);
    makeOwnerOnly(folder);
    m_cachedArchiveDirectory = folder;
    return folder;
}

void SupportEmailService::makeOwnerOnly(const QString& folder)
{
    const QString failure = m_options.ownerOnlyMaker(folder);
    if (failure.isEmpty())
        return;
    QDir(folder).removeRecursively();
    throwFileSystemError(QStringLiteral("Cannot make the folder private: ") + failure, folder);
}

void SupportEmailService::safeLog(const QString& message, const QString& stackTrace)
{
    detach(runLogger(m_options.errorLogger, message, stackTrace));
}

QCoro::Task<> SupportEmailService::runLogger(
    ErrorLogger logger, QString message, QString stackTrace)
{
    try {
        if (logger) {
            QCoro::Task<> written = logger(std::move(message), std::move(stackTrace));
            co_await std::move(written);
        }
    } catch (...) {
        // The log is the last place failures go; a failing log has nowhere else to report.
    }
}

} // namespace veloran
