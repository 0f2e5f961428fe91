#pragma once

#include "platform/platform_export.h"
#include "platform/preferences_store.h"

#include <nlohmann/json.hpp>

namespace veloran {

// The preferences as one JSON file, read once when the store is made and rewritten whole
// and atomically (QSaveFile) on every set and remove. One instance per run.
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
// A file that cannot be read or is not such an object is renamed aside to
// "preferences.json.corrupt-<UTC time>" with a warning, and the store starts empty. When
// it cannot be set aside, the store stays empty and refuses every write for the run, so the
// file is never overwritten.
//
// A set or remove whose write fails answers false and leaves the store as it was: memory
// always matches the last file written.
class VELORAN_PLATFORM_EXPORT JsonFilePreferencesStore : public PreferencesStore
{
public:
    explicit JsonFilePreferencesStore(QString filePath = defaultFilePath());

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

private:
    void load();
    void setAside(const QString& reason);
    const nlohmann::ordered_json* typedValue(const QString& key, const char* type) const;
    bool set(const QString& key, const char* type, nlohmann::ordered_json value);
    bool commit(nlohmann::ordered_json document);

    QString m_filePath;
    nlohmann::ordered_json m_document = nlohmann::ordered_json::object();
    bool m_writable = true;
};

} // namespace veloran
