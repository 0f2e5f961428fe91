#pragma once

#include "app/app_core_export.h"

#include <QByteArray>
#include <QString>

class QThread;

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace veloran {

// Largest entry and largest log file, in bytes.
inline constexpr qint64 appLogMaxBytes = 1048576;
inline constexpr char appLogTruncationMarker[] = "...[truncated]\n";
inline constexpr char appLogFileName[] = "veloran.log";
inline constexpr char appLogBackupFileName[] = "veloran.log.1";

// The longest prefix of `bytes` of at most `maxBytes` bytes that ends on a character
// boundary. `bytes` must be well-formed UTF-8, as every entry is (it comes from a QString).
VELORAN_APP_CORE_EXPORT QByteArray safeUtf8Prefix(const QByteArray& bytes, qint64 maxBytes);

// `entry` unchanged when it fits in appLogMaxBytes, otherwise a character-boundary prefix
// followed by the truncation marker, appLogMaxBytes bytes at most in all.
VELORAN_APP_CORE_EXPORT QByteArray capEntryToMaxBytes(const QByteArray& entry);

// Appends log entries on its own QThread, one at a time and in the order they were queued:
// an entry's size check, rotation and append finish before the next entry's begin. Each
// entry is flushed to disk before the next is taken. Failures are swallowed; the next entry
// is tried as usual. Queueing is safe from any thread and never waits for the disk: a slow
// or stuck file system holds up the writer thread only.
class VELORAN_APP_CORE_EXPORT AppLogWriter
{
public:
    // Called on the writer thread each time the written sequence number has advanced.
    explicit AppLogWriter(std::function<void()> onWritten);
    // Writes everything already queued, then stops the thread.
    ~AppLogWriter();

    AppLogWriter(const AppLogWriter&) = delete;
    AppLogWriter& operator=(const AppLogWriter&) = delete;

    // Sets the logs folder for the entries queued after this call; none turns writing off
    // and entries whose turn comes then are dropped. Answers the sequence number.
    quint64 setDirectory(std::optional<QString> directory);
    // Queues one formatted entry (without its final line break); answers its sequence number.
    quint64 append(QString entry);

    quint64 lastQueued() const;
    // Every job with a sequence number up to this one has been carried out.
    quint64 lastWritten() const { return m_lastWritten.load(); }

private:
    struct Job
    {
        quint64 sequence = 0;
        bool setsDirectory = false;
        std::optional<QString> directory;
        QString entry;
    };

    quint64 enqueue(Job job);
    void run();
    void writeEntry(const QString& entry) const;

    std::function<void()> m_onWritten;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    quint64 m_lastQueued = 0;
    bool m_stopping = false;
    std::atomic<quint64> m_lastWritten {0};
    // Touched by the writer thread only.
    std::optional<QByteArray> m_directory;
    std::unique_ptr<QThread> m_thread;
};

} // namespace veloran
