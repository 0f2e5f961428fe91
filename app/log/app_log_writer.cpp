/*
 * Carries out queued jobs on one thread: a job either changes the folder or appends an entry.
 * Queueing takes the lock briefly and returns a number; the thread takes jobs in that order, does
 * the disk work without the lock, then publishes the number and calls back. An entry that would
 * push the file over the limit first moves the file to the backup name.
 */
#include "app/log/app_log_writer.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veloran {

namespace {

bool isContinuationByte(char byte)
{
    // UTF-8 continuation bytes have 10 as their top two bits: 0xA9 matches, "A" (0x41) does not.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // write() may take part of the data or be interrupted by a signal, so the loop goes on
        // from what was accepted.
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

QByteArray safeUtf8Prefix(const QByteArray& bytes, qint64 maxBytes)
{
    // For the two bytes C3 A9 and a limit of 1, the cut starts at 1, finds A9 there and moves back
    // to 0.
    qint64 cut = std::min<qint64>(std::max<qint64>(maxBytes, 0), bytes.size());
    // The byte at `cut` is the first one left out: while it continues a character, that
    // character would be split, so give it up entirely (at most three bytes).
    while (cut > 0 && cut < bytes.size() && isContinuationByte(bytes.at(cut)))
        --cut;
    return bytes.left(cut);
}

QByteArray capEntryToMaxBytes(const QByteArray& entry)
{
    if (entry.size() <= appLogMaxBytes)
        return entry;
    // Leaves out the terminating zero. The marker's 15 bytes leave 1048561 for text, and its line
    // break replaces the one cut off.
    const qint64 markerBytes = static_cast<qint64>(sizeof(appLogTruncationMarker)) - 1;
    return safeUtf8Prefix(entry, appLogMaxBytes - markerBytes) + appLogTruncationMarker;
}

AppLogWriter::AppLogWriter(std::function<void()> onWritten)
    : m_onWritten(std::move(onWritten))
    , m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("AppLogWriter"));
    m_thread->start();
}

AppLogWriter::~AppLogWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread->wait();
}

quint64 AppLogWriter::setDirectory(std::optional<QString> directory)
{
    Job job;
    job.setsDirectory = true;
    job.directory = std::move(directory);
    return enqueue(std::move(job));
}

quint64 AppLogWriter::append(QString entry)
{
    Job job;
    job.entry = std::move(entry);
    return enqueue(std::move(job));
}

quint64 AppLogWriter::lastQueued() const
{
    std::lock_guard lock(m_mutex);
    return m_lastQueued;
}

quint64 AppLogWriter::enqueue(Job job)
{
    quint64 sequence = 0;
    {
        std::lock_guard lock(m_mutex);
        // Numbering and queueing share one lock, so queue order and number order agree.
        sequence = ++m_lastQueued;
        job.sequence = sequence;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return sequence;
}

void AppLogWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping takes effect once the queue is empty, which is how the destructor gets
            // everything written.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (job.setsDirectory) {
            m_directory.reset();
            if (job.directory)
                m_directory = QFile::encodeName(*job.directory);
        } else if (m_directory) {
            writeEntry(job.entry);
        }
        // Advances for dropped and failed entries too, so nobody waits forever, and before the
        // callback, whose receiver reads it.
        m_lastWritten.store(job.sequence);
        if (m_onWritten)
            m_onWritten();
    }
}

void AppLogWriter::writeEntry(const QString& entry) const
{
    const QByteArray bytes = capEntryToMaxBytes((entry + QLatin1Char('\n')).toUtf8());
    const QByteArray logPath = *m_directory + '/' + appLogFileName;
    const QByteArray backupPath = *m_directory + '/' + appLogBackupFileName;

    struct stat info
    {
    };
    // A file that cannot be examined, such as one not yet created, counts as empty.
    const qint64 size = ::stat(logPath.constData(), &info) == 0 ? info.st_size : 0;
    // 1048000 bytes plus an entry of 600 exceed 1048576, so the file is rotated. An empty file is
    // not, as a capped entry fits.
    if (size > 0 && size + bytes.size() > appLogMaxBytes) {
        // rename() replaces an older backup in one step, so there is never a moment
        // without one once it exists.
        ::rename(logPath.constData(), backupPath.constData());
    }

    // Opened anew for each entry, so the first one after a rotation creates the new file.
    const int fd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    if (writeAll(fd, bytes))
        ::fdatasync(fd);
    ::close(fd);
}

} // namespace veloran
