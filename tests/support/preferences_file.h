#pragma once

#include "platform/json_file_preferences_store.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace veloran::test {

// The real preferences file in a temporary folder, with the store the application would open
// on it.
class PreferencesFile
{
public:
    PreferencesFile()
        : m_path(m_dir.filePath("preferences.json"))
    {
        reopen();
    }

    const QString& path() const { return m_path; }
    JsonFilePreferencesStore& store() { return *m_store; }
    // Replaces the store by one made anew from the file, as the next run would see it
    // (controllers on the old one must go).
    void reopen()
    {
        // The old store writes what it still holds before the new one reads the file.
        m_store.reset();
        m_store = std::make_unique<JsonFilePreferencesStore>(m_path);
    }
    // What the next run would read from the file.
    std::unique_ptr<JsonFilePreferencesStore> readBack() const
    {
        m_store->flushNow();
        return std::make_unique<JsonFilePreferencesStore>(m_path);
    }
    QString text() const
    {
        m_store->flushNow();
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Puts `json` in the file and reopens the store on it.
    void write(const QByteArray& json)
    {
        m_store.reset();
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        reopen();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<JsonFilePreferencesStore> m_store;
};

} // namespace veloran::test
