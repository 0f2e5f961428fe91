#pragma once

#include "platform/platform_export.h"
#include "platform/preferences_store.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <nlohmann/json.hpp>

namespace veloran {

// The preferences as one JSON file, read once when the store is made. Changes apply to the
// values at once; the whole file is rewritten atomically (QSaveFile) on a worker thread, once
// per burst of changes (a window drag sets five values per move). What is still unwritten when
// the store goes is written then. One instance per run.
//
// File form: one object whose members are the keys, in the order they were first set; each
// holds its type and value, so a double never turns into an integer and back:
//   {
//     "settings.darkMode": {"type": "string", "value": "dark"},
//     "window_state_x": {"type": "double", "value": 120.0},
//     "window_state_is_maximized": {"type": "bool", "value": false},
//     "settings.keyboardShortcuts.notified": {"type": "stringList", "value": ["a", "b"]}
//   }
// A "double" value may be any JSON number (12 reads as 12.0) or one of the texts "NaN",
// "Infinity" and "-Infinity". A member of another shape or type is kept in the file as it is
// and reads as absent; so does a value asked for under another type.
//
// A file that cannot be read, is larger than maxFileSize, nests deeper than maxNesting or is
// not such an object is damaged: it is renamed aside to "preferences.json.corrupt-<UTC time>",
// the store starts empty and the user is told once where the old file is. When it cannot be
// set aside, the store stays empty and refuses every change for the run, so the file is never
// overwritten. A failed write is logged and told to the user once; the values stay as set
// and the next change writes them all again.
class VELORAN_PLATFORM_EXPORT JsonFilePreferencesStore : public PreferencesStore
{
public:
    static constexpr qint64 maxFileSize = 1024 * 1024;
    static constexpr int maxNesting = 32;

    explicit JsonFilePreferencesStore(QString filePath = defaultFilePath(),
        std::chrono::milliseconds writeDelay = std::chrono::milliseconds(200));
    ~JsonFilePreferencesStore() override;

    // $XDG_CONFIG_HOME/com.corvessa.veloran/preferences.json
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    std::optional<bool> getBool(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    std::optional<QString> getString(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    bool containsKey(const QString& key) const override;

    bool setBool(const QString& key, bool value) override;
    bool setDouble(const QString& key, double value) override;
    bool setString(const QString& key, const QString& value) override;
    bool setStringList(const QString& key, const QStringList& value) override;
    bool remove(const QString& key) override;

    QCoro::Task<bool> flush() override;
    // flush() on this thread, waiting for a write under way: for the end of the store's life.
    bool flushNow();
    // Writes started so far (each a whole file).
    int writesStarted() const { return m_writesStarted; }

    void setNoticeHandler(NoticeHandler handler) override;

private:
    void load();
    void setAside(const QString& reason);
    void notify(const QString& text);
    const nlohmann::ordered_json* typedValue(const QString& key, const char* type) const;
    bool set(const QString& key, const char* type, nlohmann::ordered_json value);
    void changed();
    // The file's next text, or none when it would exceed maxFileSize.
    std::optional<QByteArray> encode();
    void startWrite();
    void writeFinished();
    void recordWrite(const QString& error);

    QString m_filePath;
    nlohmann::ordered_json m_document = nlohmann::ordered_json::object();
    bool m_writable = true;
    // Changes not yet handed to a write.
    bool m_dirty = false;
    bool m_writing = false;
    bool m_lastWriteSucceeded = true;
    bool m_writeFailureTold = false;
    int m_writesStarted = 0;
    QObject m_context;
    QTimer m_writeTimer;
    QFutureWatcher<QString> m_write;
    QStringList m_waitingNotices;
    NoticeHandler m_noticeHandler;
};

} // namespace veloran
