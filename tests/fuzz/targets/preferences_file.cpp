// The preferences file as the store reads it at start-up, then one write and the next run's
// read of what was written.

#include "fuzz/fuzz_target.h"
#include "platform/json_file_preferences_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <nlohmann/json.hpp>

using namespace veloran;

namespace {

// All that the store tells about one key, through each typed getter, so that two reads compare as
// a whole.
struct Values
{
    std::optional<bool> boolean;
    std::optional<double> number;
    std::optional<QString> text;
    std::optional<QStringList> list;
    bool contained = false;

    bool operator==(const Values& other) const
    {
        // NaN differs from itself under ==, so two NaN readings count as equal here; otherwise an
        // untouched member could fail the comparison.
        const bool sameNumber = number.has_value() == other.number.has_value()
            && (!number || *number == *other.number
                || (std::isnan(*number) && std::isnan(*other.number)));
        return boolean == other.boolean && sameNumber && text == other.text && list == other.list
            && contained == other.contained;
    }
};

Values read(const JsonFilePreferencesStore& store, const QString& key)
{
    return {store.getBool(key), store.getDouble(key), store.getString(key),
        store.getStringList(key), store.containsKey(key)};
}

// The file's top-level member names, to ask the store about each; none when the file is not
// an object.
QStringList memberNames(const QByteArray& bytes)
{
    // With exceptions off, malformed text gives a discarded value, which is not an object, so the
    // name list stays empty and nothing is thrown.
    const auto document
        = nlohmann::ordered_json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    QStringList names;
    if (document.is_object()) {
        for (const auto& [name, value] : document.items())
            names.append(QString::fromStdString(name));
    }
    return names;
}

} // namespace

VELORAN_FUZZ_TARGET(preferences_file)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const QTemporaryDir folder;
    VELORAN_FUZZ_CHECK(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("preferences.json"));
    {
        // The inner scope closes the file, which flushes its buffer, before the store opens the
        // same path.
        QFile file(path);
        VELORAN_FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    JsonFilePreferencesStore store(path);
    // At least one key is asked about, even for a broken file. For {"a":1,"b":2} the keys are a, b
    // and settings.darkMode: a is overwritten, b is removed, and settings.darkMode must stay
    // absent. For {} the only key is overwritten and the removal names a key that is not in the
    // list.
    QStringList keys = memberNames(bytes);
    if (!keys.contains(QStringLiteral("settings.darkMode")))
        keys.append(QStringLiteral("settings.darkMode"));
    // Taken before the writes and in the order of the keys, since the last loop pairs the two
    // lists by index.
    QList<Values> before;
    for (const QString& key : keys)
        before.append(read(store, key));

    // One write of each kind: it must not lose or change any other member.
    const QString written = keys.isEmpty() ? QStringLiteral("settings.darkMode") : keys.first();
    const QString removed = keys.size() > 1 ? keys[1] : QStringLiteral("absent");
    const bool wroteText = store.setString(written, QStringLiteral("dark"));
    const bool wroteRemoval = store.remove(removed);
    VELORAN_FUZZ_CHECK(wroteText && wroteRemoval);
    // The next store reads the path afresh, so the changes must be on disk before it is made.
    VELORAN_FUZZ_CHECK(store.flushNow());

    const JsonFilePreferencesStore nextRun(path);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Values after = read(nextRun, keys[i]);
        if (keys[i] == written)
            VELORAN_FUZZ_CHECK(after.text == QStringLiteral("dark"));
        else if (keys[i] == removed)
            VELORAN_FUZZ_CHECK(!after.contained);
        else
            VELORAN_FUZZ_CHECK(after == before[i]);
    }
}
