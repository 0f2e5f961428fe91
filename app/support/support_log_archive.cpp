/*
 * Packs the application's log files into one ZIP in a private temporary folder and clears such
 * folders away again. SupportLogArchive::create picks the log files that exist, gets the run's
 * folder from folderForArchive, encodes the entries in memory with encodeZip and writes the bytes
 * through a QSaveFile. The shared state is m_folder: folderForArchive sets it, deleteFolder clears
 * it, and deleteStaleFolders compares against it to spare the folder in use. removeOwnFolder
 * decides from an lstat result whether a folder may go. Failures of libzip and the file system
 * leave as std::runtime_error, though deleteStaleFolders carries on past a folder it cannot
 * delete.
 */
#include "app/support/support_log_archive.h"

#include "app/common/clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace veloran {

namespace {

// The order here is the order of the entries in the archive.
const QStringList logFileNames {QStringLiteral("veloran.log"), QStringLiteral("veloran.log.1")};
constexpr qint64 staleAfterSeconds = 24 * 60 * 60;

// The clock's calendar time in the local zone, as archive entries are stamped.
QDateTime localNow(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallTime().time_since_epoch())
            .count());
}

// Both values go into one arg call, so a percent sign with a digit inside the message or the path
// stays text and is not taken for another placeholder.
[[noreturn]] void throwFileSystemError(const QString& message, const QString& path)
{
    throw std::runtime_error(QStringLiteral("%1 Path: %2").arg(message, path).toStdString());
}

// strerror may reuse its buffer on a later call, so the text is copied into a QString at once.
// Pass errno before another call can change it.
QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Only a real folder (not a link to one) that belongs to this user.
bool isOwnFolder(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

// Uses lstat, so a link is described as itself and a dangling link still counts as present. Any
// failure gives nullopt, whether the path is missing or merely cannot be examined.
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
    // A folder that is already gone ends quietly here; only a removal that was tried and stayed
    // incomplete throws.
    if (!status || !isOwnFolder(*status))
        return;
    if (!QDir(folder).removeRecursively())
        throwFileSystemError(QStringLiteral("Could not delete the folder."), folder);
}

// S_IRWXU is mode 0700, and chmod ignores the umask, so the folder ends up with just these bits.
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

// zip_discard drops the archive without writing it, which suits the error paths. A successful
// zip_close frees the archive itself, so encodeZip must release the pointer afterwards.
struct ZipArchiveDeleter
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchivePtr = std::unique_ptr<zip_t, ZipArchiveDeleter>;

// libzip gets a pointer into `contents` and not a copy, so an entry must stay alive and unchanged
// until zip_close has returned.
struct ZipEntry
{
    QString name;
    QByteArray contents;
};

// The text is copied before zip_error_fini, which may free the string that zip_error_strerror
// returned.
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
    // A null pointer with length 0 makes an empty memory buffer that grows as the archive is
    // written.
    ZipSourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        throwZipError(QStringLiteral("Cannot start the archive"), &error);
    // On failure the source still belongs to `buffer`; on success the archive owns that reference,
    // hence the extra one taken below. Declared after `buffer`, the archive is also discarded
    // before it.
    ZipArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive)
        throwZipError(QStringLiteral("Cannot start the archive"), &error);
    // The archive now shares the buffer; keep it for reading the result after closing.
    zip_source_keep(buffer.get());

    const time_t stamp = static_cast<time_t>(modified.toSecsSinceEpoch());
    // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: S_IFREG with 0644
    // is 0x81A4, shifted it becomes 0x81A40000.
    const zip_uint32_t unixMode = (S_IFREG | 0644u) << 16;
    for (const ZipEntry& entry : entries) {
        zip_source_t* data = zip_source_buffer(
            archive.get(), entry.contents.constData(), entry.contents.size(), 0);
        if (!data)
            throwZipError(
                QStringLiteral("Cannot add %1").arg(entry.name), zip_get_error(archive.get()));
        // On success the archive takes over `data`; on failure it stays with this function, so
        // only the branch below frees it.
        const zip_int64_t index = zip_file_add(archive.get(), entry.name.toUtf8().constData(), data,
            ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            throwZipError(
                QStringLiteral("Cannot add %1").arg(entry.name), zip_get_error(archive.get()));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // The 0 after ZIP_CM_DEFLATE selects the default compression level, not storing without
        // compression.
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
    // The successful close has already freed the archive, so discarding it again would be a double
    // free. The encoded bytes live on through the reference that `buffer` holds.
    archive.release();

    zip_stat_t status;
    zip_stat_init(&status);
    // The size field means something only when its bit is set in `valid`, so that is checked
    // before the size is used to allocate.
    if (zip_source_stat(buffer.get(), &status) != 0 || !(status.valid & ZIP_STAT_SIZE)
        || zip_source_open(buffer.get()) != 0) {
        throwZipError(
            QStringLiteral("Cannot read the encoded archive"), zip_source_error(buffer.get()));
    }
    QByteArray bytes(static_cast<qsizetype>(status.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), status.size);
    zip_source_close(buffer.get());
    // Catches both the -1 of a failed read and a short read, which would leave uninitialised bytes
    // at the end of the array.
    if (read != static_cast<zip_int64_t>(status.size))
        throwZipError(
            QStringLiteral("Cannot read the encoded archive"), zip_source_error(buffer.get()));
    return bytes;
}

} // namespace

SupportLogArchive::SupportLogArchive()
    : SupportLogArchive(Options())
{ }

SupportLogArchive::SupportLogArchive(Options options)
{
    configure(std::move(options));
}

void SupportLogArchive::configure(Options options)
{
    // Empty members are filled before the options are stored, so the other methods can call them
    // without a check.
    if (!options.temporaryDirectoryProvider)
        options.temporaryDirectoryProvider = [] { return QDir::tempPath(); };
    if (!options.ownerOnlyMaker)
        options.ownerOnlyMaker = &ownerOnlyBySystemCall;
    if (!options.clock)
        options.clock = &Clock::system();
    m_options = std::move(options);
}

std::optional<QString> SupportLogArchive::create(const QString& logsDirectory)
{
    if (!QFileInfo(logsDirectory).isDir())
        return std::nullopt;
    QStringList present;
    for (const QString& name : logFileNames) {
        if (QFileInfo::exists(QDir(logsDirectory).filePath(name)))
            present.append(name);
    }
    if (present.isEmpty())
        return std::nullopt;

    // The folder is made only once a log file is known to exist, so a run without logs leaves no
    // folder behind.
    const QString archivePath = QDir(folderForArchive()).filePath(QString::fromLatin1(fileName));
    std::vector<ZipEntry> entries;
    for (const QString& name : present) {
        QFile file(QDir(logsDirectory).filePath(name));
        // A file that exists but cannot be opened is skipped, so the archive may hold one log of
        // two. When none opens, the answer is nullopt, though the folder stays for the next call.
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

void SupportLogArchive::deleteFolder()
{
    // Cleared first, so that a second call made meanwhile finds nothing to do.
    const std::optional<QString> folder = std::exchange(m_folder, std::nullopt);
    // If the removal throws, m_folder is already empty and a second call does not retry;
    // deleteStaleFolders can take the folder once it is old enough.
    if (folder)
        removeOwnFolder(*folder);
}

void SupportLogArchive::deleteLegacyArchive(const QString& logsDirectory)
{
    const QString legacy = QDir(logsDirectory).filePath(QString::fromLatin1(fileName));
    // Checking with lstat means that a dangling link under this name is removed too, while a
    // missing archive is no error.
    if (linkStatus(legacy) && !QFile::remove(legacy))
        throwFileSystemError(QStringLiteral("Could not delete the file."), legacy);
}

void SupportLogArchive::deleteStaleFolders()
{
    // With the clock at 1,000,000 seconds the cut-off is 913,600: a folder last modified at
    // 913,599 goes, one at 913,600 stays.
    const qint64 cutOff = localNow(*m_options.clock).toSecsSinceEpoch() - staleAfterSeconds;
    const QString temporary = m_options.temporaryDirectoryProvider();
    DIR* listing = ::opendir(QFile::encodeName(temporary).constData());
    if (!listing)
        throwFileSystemError(
            QStringLiteral("Cannot list the folder: ") + systemErrorText(errno), temporary);
    // Paths are collected first and deleted after the listing is closed, so the directory does not
    // change while readdir walks it.
    std::vector<QString> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.startsWith(QLatin1String(folderPrefix)))
            continue;
        const QString path = QDir(temporary).filePath(name);
        if (path == m_folder)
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
}

QString SupportLogArchive::folderForArchive()
{
    // The remembered folder may have been deleted or replaced since the last archive. It is reused
    // only while it is still a real folder of this user; otherwise a new one takes its place in
    // m_folder.
    if (m_folder) {
        const std::optional<struct stat> status = linkStatus(*m_folder);
        if (status && isOwnFolder(*status))
            return *m_folder;
    }
    QByteArray pattern = QFile::encodeName(
        QDir(m_options.temporaryDirectoryProvider())
            .filePath(QString::fromLatin1(folderPrefix) + QStringLiteral("XXXXXX")));
    // mkdtemp makes the folder new and accessible to its owner only.
    if (!::mkdtemp(pattern.data())) {
        throwFileSystemError(
            QStringLiteral("Cannot create the archive folder: ") + systemErrorText(errno),
            QFile::decodeName(pattern));
    }
    const QString folder = QFile::decodeName(pattern);
    // This comes before m_folder is set: if it throws, the run remembers no folder and the next
    // create starts afresh.
    makeOwnerOnly(folder);
    m_folder = folder;
    return folder;
}

void SupportLogArchive::makeOwnerOnly(const QString& folder)
{
    const QString failure = m_options.ownerOnlyMaker(folder);
    if (failure.isEmpty())
        return;
    // The new folder is removed before throwing, so a failed attempt does not leave an empty
    // folder behind.
    QDir(folder).removeRecursively();
    throwFileSystemError(QStringLiteral("Cannot make the folder private: ") + failure, folder);
}

} // namespace veloran
