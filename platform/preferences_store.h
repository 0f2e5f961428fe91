#pragma once

#include "platform/platform_export.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

// The per-user key-value preferences store: booleans, doubles, strings and string lists.
// A value stored under another type reads as absent. Setters and remove change the values at
// once and answer whether the store took the change; the store writes it to disk on its own
// (flush() awaits that).
class VELORAN_PLATFORM_EXPORT PreferencesStore
{
public:
    // A text for the user about the store itself (settings reset, settings not saved).
    using NoticeHandler = std::function<void(const QString& text)>;

    virtual ~PreferencesStore() = default;

    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<double> getDouble(const QString& key) const = 0;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
    virtual bool containsKey(const QString& key) const = 0;

    virtual bool setBool(const QString& key, bool value) = 0;
    virtual bool setDouble(const QString& key, double value) = 0;
    virtual bool setString(const QString& key, const QString& value) = 0;
    virtual bool setStringList(const QString& key, const QStringList& value) = 0;
    virtual bool remove(const QString& key) = 0;

    // Completes once every change taken so far is on disk or its write has failed; answers
    // whether it is on disk.
    virtual QCoro::Task<bool> flush();

    // Notices raised before a handler is set wait for it; each is handed over once.
    virtual void setNoticeHandler(NoticeHandler handler);
};

} // namespace veloran
