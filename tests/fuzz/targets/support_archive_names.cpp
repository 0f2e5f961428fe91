// The folder entries the support service meets: the system temporary folder, where start-up
// deletes its own stale archive folders, and the log folder, whose log files go into a support
// archive. Entries of every name, kind and age, links to folders elsewhere among them; nothing
// but the service's own stale folders may go, and nothing outside may be touched.

#include "app/support/support_email_service.h"
#include "fuzz/fuzz_target.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace veloran;

namespace {

// A fixed time, given to both the entries' timestamps and the service's clock, so an input replays
// the same on any day.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);

// The values are the low two bits of an entry's flag byte, so all four bit patterns name a kind.
enum Kind { folder = 0, file = 1, linkOut = 2, folderWithLinkOut = 3 };

struct Entry
{
    Kind kind;
    bool old;
    bool inLogs;
    QByteArray name;
};

// Each record is a flag byte, a length byte and the name. The bytes 04 03 61 62 63 give an old
// folder "abc" in the temporary folder, and the next record starts at 5. Bit 4 means old, bit 8
// the log folder.
std::vector<Entry> entriesOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<Entry> entries;
    std::size_t at = 0;
    while (at + 2 <= size && entries.size() < 16) {
        const std::uint8_t flags = data[at];
        // A length beyond the input is cut to what is left: in 6 bytes, a first record claiming
        // 200 gets a 4-byte name. One byte also limits names to 255 bytes, the usual Linux
        // maximum, so creating an entry does not fail on length.
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const QByteArray name(reinterpret_cast<const char*>(data + at + 2), qsizetype(length));
        // Advances before the name is judged, so a rejected record is skipped and the loop still
        // moves on.
        at += 2 + length;
        const bool inLogs = flags & 8;
        // A name a folder cannot hold, or one it holds already.
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/')
            || name.contains('\0')
            || std::any_of(entries.cbegin(), entries.cend(),
                [&](const Entry& e) { return e.inLogs == inLogs && e.name == name; }))
            continue;
        entries.push_back({Kind(flags & 3), bool(flags & 4), inLogs, name});
    }
    return entries;
}

// Uses lstat so that a link counts by itself, whatever has become of its target.
bool exists(const QByteArray& path)
{
    struct stat status
    {
    };
    return ::lstat(path.constData(), &status) == 0;
}

void make(const Entry& entry, const QByteArray& path, const QByteArray& outside)
{
    if (exists(path))
        return;
    switch (entry.kind) {
    case folder:
    case folderWithLinkOut:
        VELORAN_FUZZ_CHECK(::mkdir(path.constData(), 0700) == 0);
        if (entry.kind == folder) {
            const int fd
                = ::open((path + "/support-logs.zip").constData(), O_CREAT | O_WRONLY, 0600);
            VELORAN_FUZZ_CHECK(fd >= 0);
            ::close(fd);
        } else {
            VELORAN_FUZZ_CHECK(::symlink(outside.constData(), (path + "/out").constData()) == 0);
        }
        break;
    case file: {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
        VELORAN_FUZZ_CHECK(fd >= 0);
        VELORAN_FUZZ_CHECK(::write(fd, "log line\n", 9) == 9);
        ::close(fd);
        break;
    }
    case linkOut:
        VELORAN_FUZZ_CHECK(::symlink(outside.constData(), path.constData()) == 0);
        break;
    }
    // Old entries are 259200 seconds before now, the others 60. The times are set last, because
    // putting something into a folder renews its modification time.
    const qint64 seconds = now.toSecsSinceEpoch() - (entry.old ? 3 * 24 * 3600 : 60);
    const struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    // Without the no-follow flag, a link's time would land on the outside folder and the link
    // itself would stay new.
    VELORAN_FUZZ_CHECK(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// Deletes the tree by its raw path; remove_all removes links without following them. A failed
// check aborts, so the destructor does not run then and the tree stays on disk.
struct RemovedOnExit
{
    std::string path;
    ~RemovedOnExit() { std::filesystem::remove_all(path); }
};

// This and the next two coroutines stand in for the mail program, the metadata and the error log.
// They finish without waiting on anything, so they cannot hold up an await.
QCoro::Task<> sent(QString, QString, QString, QStringList)
{
    co_return;
}

QCoro::Task<SupportEmailService::Metadata> noMetadata()
{
    co_return SupportEmailService::Metadata();
}

QCoro::Task<> logged(QString, QString)
{
    co_return;
}

} // namespace

VELORAN_FUZZ_TARGET(support_archive_names)
{
    // Names that are not UTF-8 cannot be removed through QDir: the folder goes by its bytes.
    QTemporaryDir root;
    VELORAN_FUZZ_CHECK(root.isValid());
    root.setAutoRemove(false);
    const QByteArray base = QFile::encodeName(root.path());
    const RemovedOnExit removeRoot {base.toStdString()};
    const QByteArray temporary = base + "/tmp";
    const QByteArray logs = base + "/logs";
    const QByteArray outside = base + "/outside";
    for (const QByteArray& path : {temporary, logs, outside})
        VELORAN_FUZZ_CHECK(::mkdir(path.constData(), 0700) == 0);
    // Links made by the entries point to this file's folder, so a deletion that followed one would
    // take the file with it.
    const QByteArray sentinel = outside + "/keep";
    // A failed open returns -1, which close rejects, so one check covers both calls.
    VELORAN_FUZZ_CHECK(::close(::open(sentinel.constData(), O_CREAT | O_WRONLY, 0600)) == 0);

    const std::vector<Entry> entries = entriesOf(data, size);
    for (const Entry& entry : entries)
        make(entry, (entry.inLogs ? logs : temporary) + '/' + entry.name, outside);

    SupportEmailService::Options options;
    options.logsDirectoryProvider = [&] { return std::optional(QFile::decodeName(logs)); };
    options.emailInvoker = &sent;
    options.metadataProvider = &noMetadata;
    options.errorLogger = &logged;
    options.archive.temporaryDirectoryProvider = [&] { return QFile::decodeName(temporary); };
    // Declared before the service, which keeps its address: locals are destroyed in reverse order,
    // so the clock outlives it.
    test::FakeClock clock;
    clock.setWallTime(std::chrono::system_clock::from_time_t(now.toSecsSinceEpoch()));
    options.archive.clock = &clock;
    SupportEmailService service(std::move(options));
    fuzz::await(service.deleteStaleLogsArchives());

    VELORAN_FUZZ_CHECK(exists(sentinel));
    for (const Entry& entry : entries) {
        const QByteArray path = (entry.inLogs ? logs : temporary) + '/' + entry.name;
        const bool ownFolder = entry.kind == folder || entry.kind == folderWithLinkOut;
        // All four conditions must hold. A link or plain file with the prefix has to stay, however
        // old, and so does a recent folder.
        const bool stale = !entry.inLogs && ownFolder && entry.old
            && entry.name.startsWith(SupportLogArchive::folderPrefix);
        // A file or link in the log folder under the archive's own name may be gone or still
        // there; neither branch below checks it.
        const bool legacyArchive = entry.inLogs && entry.kind != folder
            && entry.kind != folderWithLinkOut && entry.name == SupportLogArchive::fileName;
        // Removal is demanded only when the name survives decoding and encoding. The byte FF
        // decodes to a replacement character, which encodes as EF BF BD, so such a folder is left
        // unchecked.
        if (stale && QFile::encodeName(QFile::decodeName(entry.name)) == entry.name)
            VELORAN_FUZZ_CHECK(!exists(path));
        else if (!stale && !legacyArchive)
            VELORAN_FUZZ_CHECK(exists(path));
    }

    // An archive of whatever the log folder holds under the log files' names.
    const SupportComposeResult result = fuzz::await(service.composeSupportEmail(
        SupportRequestType::bugReport, QStringLiteral("Summary"), QString(), true));
    // Composing may give no attachment, which is accepted; one that is given must be a non-empty
    // file and must be gone after the deletion.
    if (result.attachmentPath)
        VELORAN_FUZZ_CHECK(QFileInfo(*result.attachmentPath).size() > 0);
    fuzz::await(service.deleteLogsArchive());
    if (result.attachmentPath)
        VELORAN_FUZZ_CHECK(!QFileInfo::exists(*result.attachmentPath));
    // Checked again because composing and deleting the archive also work on folders that may hold
    // links to the outside.
    VELORAN_FUZZ_CHECK(exists(sentinel));
}
