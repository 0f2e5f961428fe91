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
        : path_(dir_.filePath("preferences.json"))
    {
        reopen();
    }

    const QString& path() const { return path_; }
    JsonFilePreferencesStore& store() { return *store_; }
    // Replaces the store by one made anew from the file, as the next run would see it
    // (controllers on the old one must go).
    void reopen() { store_ = std::make_unique<JsonFilePreferencesStore>(path_); }
    // What the next run would read from the file.
    std::unique_ptr<JsonFilePreferencesStore> readBack() const
    {
        return std::make_unique<JsonFilePreferencesStore>(path_);
    }
    QString text() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Puts `json` in the file and reopens the store on it.
    void write(const QByteArray& json)
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        reopen();
    }

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<JsonFilePreferencesStore> store_;
};

} // namespace veloran::test
