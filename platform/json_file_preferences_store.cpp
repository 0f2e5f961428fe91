#include "platform/json_file_preferences_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace veloran {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* boolType = "bool";
constexpr const char* doubleType = "double";
constexpr const char* stringType = "string";
constexpr const char* stringListType = "stringList";

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

Json encodeDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return value;
}

std::optional<double> decodeDouble(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

} // namespace

JsonFilePreferencesStore::JsonFilePreferencesStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    load();
}

QString JsonFilePreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/com.corvessa.veloran/preferences.json");
}

void JsonFilePreferencesStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    Json document = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_discarded()) {
        setAside(QStringLiteral("is not valid JSON"));
        return;
    }
    if (!document.is_object()) {
        setAside(QStringLiteral("does not hold a JSON object"));
        return;
    }
    m_document = std::move(document);
}

void JsonFilePreferencesStore::setAside(const QString& reason)
{
    const QString stamp
        = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    QString target = m_filePath + QStringLiteral(".corrupt-") + stamp;
    for (int attempt = 1; QFileInfo::exists(target); ++attempt)
        target = m_filePath + QStringLiteral(".corrupt-%1-%2").arg(stamp).arg(attempt);

    if (QFile::rename(m_filePath, target)) {
        qWarning("Preferences: %s %s; moved it to %s and starting with empty preferences",
            qUtf8Printable(m_filePath), qUtf8Printable(reason), qUtf8Printable(target));
        return;
    }
    m_writable = false;
    qWarning("Preferences: %s %s and cannot be moved aside; using empty preferences and saving "
             "nothing this run",
        qUtf8Printable(m_filePath), qUtf8Printable(reason));
}

const Json* JsonFilePreferencesStore::typedValue(const QString& key, const char* type) const
{
    const auto entry = m_document.find(toUtf8(key));
    if (entry == m_document.end() || !entry->is_object())
        return nullptr;
    const auto storedType = entry->find("type");
    const auto value = entry->find("value");
    if (storedType == entry->end() || value == entry->end() || *storedType != type)
        return nullptr;
    return &*value;
}

std::optional<bool> JsonFilePreferencesStore::getBool(const QString& key) const
{
    const Json* value = typedValue(key, boolType);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<double> JsonFilePreferencesStore::getDouble(const QString& key) const
{
    const Json* value = typedValue(key, doubleType);
    if (!value)
        return std::nullopt;
    return decodeDouble(*value);
}

std::optional<QString> JsonFilePreferencesStore::getString(const QString& key) const
{
    const Json* value = typedValue(key, stringType);
    if (!value || !value->is_string())
        return std::nullopt;
    return fromUtf8(value->get_ref<const std::string&>());
}

std::optional<QStringList> JsonFilePreferencesStore::getStringList(const QString& key) const
{
    const Json* value = typedValue(key, stringListType);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    list.reserve(static_cast<qsizetype>(value->size()));
    for (const Json& item : *value) {
        if (!item.is_string())
            return std::nullopt;
        list.append(fromUtf8(item.get_ref<const std::string&>()));
    }
    return list;
}

bool JsonFilePreferencesStore::containsKey(const QString& key) const
{
    return m_document.contains(toUtf8(key));
}

bool JsonFilePreferencesStore::setBool(const QString& key, bool value)
{
    return set(key, boolType, value);
}

bool JsonFilePreferencesStore::setDouble(const QString& key, double value)
{
    return set(key, doubleType, encodeDouble(value));
}

bool JsonFilePreferencesStore::setString(const QString& key, const QString& value)
{
    return set(key, stringType, toUtf8(value));
}

bool JsonFilePreferencesStore::setStringList(const QString& key, const QStringList& value)
{
    Json list = Json::array();
    for (const QString& item : value)
        list.push_back(toUtf8(item));
    return set(key, stringListType, std::move(list));
}

bool JsonFilePreferencesStore::remove(const QString& key)
{
    if (!containsKey(key))
        return true;
    Json next = m_document;
    next.erase(toUtf8(key));
    return commit(std::move(next));
}

bool JsonFilePreferencesStore::set(const QString& key, const char* type, Json value)
{
    Json next = m_document;
    // Assigning to an existing member keeps its place; a new key goes last.
    next[toUtf8(key)] = Json {{"type", type}, {"value", std::move(value)}};
    return commit(std::move(next));
}

bool JsonFilePreferencesStore::commit(Json document)
{
    if (!m_writable)
        return false;
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning("Preferences: cannot create the folder %s", qUtf8Printable(folder));
        return false;
    }
    // Invalid UTF-8 cannot come from QString, but never let a dump failure escape.
    std::string text;
    try {
        text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& error) {
        qWarning("Preferences: cannot encode the preferences: %s", error.what());
        return false;
    }
    text += '\n';

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), static_cast<qint64>(text.size()))
            != static_cast<qint64>(text.size())
        || !file.commit()) {
        qWarning("Preferences: cannot write %s: %s", qUtf8Printable(m_filePath),
            qUtf8Printable(file.errorString()));
        return false;
    }
    m_document = std::move(document);
    return true;
}

} // namespace veloran
