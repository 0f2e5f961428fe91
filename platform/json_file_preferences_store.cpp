/*
 * Keeps preferences in one JSON document in memory and mirrors it to a file. The constructor loads
 * the file, or moves a damaged one aside and starts empty; getters and setters then work on memory
 * alone. A setter marks the document dirty and starts a timer, whose timeout encodes the text on
 * the store's thread and hands it to a pool thread to write. One background write runs at a time,
 * and changes made meanwhile stay dirty for the next. flush and flushNow push out what is still
 * dirty, the first by awaiting, the second by blocking.
 */
#include "platform/json_file_preferences_store.h"

#include "engine/background_pool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <limits>
#include <qcoro/qcorofuture.h>

namespace veloran {

namespace {

using Json = nlohmann::ordered_json;

// These tags are stored in the file beside each value. Renaming one would make values already
// saved under the old tag read as absent.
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

// JSON has no number for NaN or the infinities, so they are stored as strings that decodeDouble
// turns back; other values stay plain numbers.
Json encodeDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return value;
}

// Takes integers as well, so a stored 3 reads as 3.0. A string other than the three written by
// encodeDouble counts as no value.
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

// Whether the arrays and objects of a JSON text nest deeper than `limit`, found without
// parsing: the parser builds what it reads, and copying or dumping a value nested 100,000
// deep recurses past the end of the stack.
bool nestsDeeperThan(const QByteArray& text, int limit)
{
    // With a limit of 2, "[[{" reaches depth 3 and answers true at the brace, while {"a":"[["}
    // never passes 1 because brackets inside strings are skipped. Unmatched closers can take the
    // depth below zero, but such text is not valid JSON and fails the parse that follows.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and an escaped backslash does not escape the quote behind it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Runs on a worker thread: the error, empty when the text is on disk.
QString writeWholeFile(const QString& filePath, const QByteArray& text)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failure on the
    // way leaves the previous preferences intact.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return QStringLiteral("the folder %1 cannot be written (%2)")
            .arg(folder, file.errorString());
    return {};
}

} // namespace

JsonFilePreferencesStore::JsonFilePreferencesStore(
    QString filePath, std::chrono::milliseconds writeDelay)
    : m_filePath(std::move(filePath))
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(writeDelay);
    QObject::connect(&m_writeTimer, &QTimer::timeout, &m_context, [this] { startWrite(); });
    // The watcher delivers this on the store's thread, so the members are not touched from the
    // pool.
    QObject::connect(
        &m_write, &QFutureWatcher<QString>::finished, &m_context, [this] { writeFinished(); });
    load();
}

JsonFilePreferencesStore::~JsonFilePreferencesStore()
{
    // Saves what is still dirty before the members go. A first write failure here still reaches
    // the notice handler, so whatever the handler uses must be alive at this point.
    flushNow();
    m_write.disconnect();
}

QString JsonFilePreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/com.corvessa.veloran/preferences.json");
}

void JsonFilePreferencesStore::load()
{
    QFile file(m_filePath);
    // A missing file is the normal first run: no notice, and saving stays enabled.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return;
    }
    if (file.size() > maxFileSize) {
        // Closed before setAside renames it, as some platforms refuse to rename an open file.
        file.close();
        setAside(QStringLiteral("is larger than %1 bytes").arg(maxFileSize));
        return;
    }
    // Asking for one byte more than allowed reveals a file that grew after its size was checked,
    // without reading all of it.
    const QByteArray bytes = file.read(maxFileSize + 1);
    file.close();
    if (bytes.size() > maxFileSize) {
        setAside(QStringLiteral("is larger than %1 bytes").arg(maxFileSize));
        return;
    }
    if (nestsDeeperThan(bytes, maxNesting)) {
        setAside(QStringLiteral("nests deeper than %1 levels").arg(maxNesting));
        return;
    }
    // Called without exceptions: a syntax error yields a discarded value instead of a throw.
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

// Gets a damaged file out of the way of the next save, which would otherwise replace it and lose
// the user's data. If it cannot be moved, saving is switched off for this store so that the file
// stays as it is.
void JsonFilePreferencesStore::setAside(const QString& reason)
{
    const QString stamp
        = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    QString target = m_filePath + QStringLiteral(".corrupt-") + stamp;
    // When two files get the same millisecond stamp, the later one receives "-1", then "-2" and so
    // on, so an earlier copy is not replaced.
    for (int attempt = 1; QFileInfo::exists(target); ++attempt)
        target = m_filePath + QStringLiteral(".corrupt-%1-%2").arg(stamp).arg(attempt);

    if (QFile::rename(m_filePath, target)) {
        qWarning("Preferences: %s %s; moved it to %s and starting with empty preferences",
            qUtf8Printable(m_filePath), qUtf8Printable(reason), qUtf8Printable(target));
        notify(QStringLiteral("Settings were reset because the settings file was damaged. "
                              "The old file was kept as %1.")
                   .arg(QDir::toNativeSeparators(target)));
        return;
    }
    m_writable = false;
    qWarning("Preferences: %s %s and cannot be moved aside; using empty preferences and saving "
             "nothing this run",
        qUtf8Printable(m_filePath), qUtf8Printable(reason));
    notify(QStringLiteral("Settings were reset because the settings file %1 is damaged and "
                          "cannot be moved aside. No setting will be saved until it is removed.")
               .arg(QDir::toNativeSeparators(m_filePath)));
}

// Loading happens in the constructor, before a handler can be set, so its notices wait here until
// setNoticeHandler delivers them in order.
void JsonFilePreferencesStore::notify(const QString& text)
{
    if (m_noticeHandler)
        m_noticeHandler(text);
    else
        m_waitingNotices.append(text);
}

void JsonFilePreferencesStore::setNoticeHandler(NoticeHandler handler)
{
    m_noticeHandler = std::move(handler);
    if (!m_noticeHandler)
        return;
    // The list is emptied before the handler runs, so each waiting notice is delivered once even
    // if the handler comes back to the store.
    const QStringList waiting = std::exchange(m_waitingNotices, {});
    for (const QString& text : waiting)
        m_noticeHandler(text);
}

// Finds the value of an entry whose tag matches, or null when the key is missing, the entry is
// malformed or the tag differs. The pointer leads into m_document, so use it before the next
// change.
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
    // The tag comes from a file that may have been edited, so the value's real JSON type is
    // checked as well.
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
        // One item that is not a string voids the whole list rather than returning a shortened
        // one.
        if (!item.is_string())
            return std::nullopt;
        list.append(fromUtf8(item.get_ref<const std::string&>()));
    }
    return list;
}

// Looks at the key alone: a malformed entry is contained although every getter answers nothing for
// it.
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

// True means the key is absent afterwards, so removing an unknown key succeeds and causes no
// write.
bool JsonFilePreferencesStore::remove(const QString& key)
{
    if (!m_writable)
        return false;
    if (!containsKey(key))
        return true;
    m_document.erase(toUtf8(key));
    changed();
    return true;
}

// Stores the value with its tag: setDouble("zoom", 1.5) gives "zoom": {"type": "double", "value":
// 1.5}. True means accepted in memory; whether it reached the disk is answered by flush or
// flushNow.
bool JsonFilePreferencesStore::set(const QString& key, const char* type, Json value)
{
    if (!m_writable)
        return false;
    // Assigning to an existing member keeps its place; a new key goes last.
    m_document[toUtf8(key)] = Json {{"type", type}, {"value", std::move(value)}};
    changed();
    return true;
}

void JsonFilePreferencesStore::changed()
{
    m_dirty = true;
    // Restarted by every change: one write when the burst is over.
    m_writeTimer.start();
}

std::optional<QByteArray> JsonFilePreferencesStore::encode()
{
    // Invalid UTF-8 cannot come from QString, but never let a dump failure escape.
    std::string text;
    try {
        // Two-space indent, with characters outside ASCII written as they are.
        text = m_document.dump(2, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& error) {
        qWarning("Preferences: cannot encode the preferences: %s", error.what());
        return std::nullopt;
    }
    text += '\n';
    // The next run would set a larger file aside as damaged.
    if (static_cast<qint64>(text.size()) > maxFileSize) {
        qWarning("Preferences: not writing %s: it would be larger than %lld bytes",
            qUtf8Printable(m_filePath), static_cast<long long>(maxFileSize));
        return std::nullopt;
    }
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void JsonFilePreferencesStore::startWrite()
{
    m_writeTimer.stop();
    // While a write runs the document stays dirty and writeFinished takes care of it. Two
    // overlapping writes could finish in the wrong order and leave older text on disk.
    if (m_writing || !m_dirty)
        return;
    // Cleared before encoding, so a change made while the worker writes sets it again and is not
    // mistaken for saved.
    m_dirty = false;
    const std::optional<QByteArray> text = encode();
    if (!text) {
        recordWrite(QStringLiteral("the settings are larger than %1 bytes").arg(maxFileSize));
        return;
    }
    m_writing = true;
    ++m_writesStarted;
    // The worker gets copies of the path and the text and never reads m_document, which may change
    // meanwhile.
    m_write.setFuture(QtConcurrent::run(&backgroundPool(), &writeWholeFile, m_filePath, *text));
}

void JsonFilePreferencesStore::writeFinished()
{
    // The end of one write can be reported twice, by a flush and by the watcher's signal.
    // Whichever comes second finds m_writing cleared, or a newer write still running, and does
    // nothing.
    if (!m_writing || !m_write.isFinished())
        return;
    m_writing = false;
    recordWrite(m_write.result());
    if (m_dirty)
        m_writeTimer.start(0);
}

void JsonFilePreferencesStore::recordWrite(const QString& error)
{
    m_lastWriteSucceeded = error.isEmpty();
    if (m_lastWriteSucceeded)
        return;
    qWarning("Preferences: cannot write %s: %s", qUtf8Printable(m_filePath), qUtf8Printable(error));
    // The user is told of the first failure only, while the log gets every one.
    if (!m_writeFailureTold) {
        m_writeFailureTold = true;
        notify(QStringLiteral("Settings cannot be saved: %1.").arg(error));
    }
}

// Loops until no write runs and nothing is dirty, so changes made during the wait are written too.
// The result is that of the last write. Members are used again after each wait, so the store must
// outlive the task.
QCoro::Task<bool> JsonFilePreferencesStore::flush()
{
    for (;;) {
        if (m_writing) {
            // A copy of the future, because m_write may be given the next one while this coroutine
            // is suspended.
            const QFuture<QString> running = m_write.future();
            co_await running;
            writeFinished();
            continue;
        }
        if (!m_dirty)
            co_return m_lastWriteSucceeded;
        startWrite();
    }
}

// Blocks the calling thread and writes on it, so it needs no event loop and also works from the
// destructor.
bool JsonFilePreferencesStore::flushNow()
{
    if (m_writing) {
        m_write.waitForFinished();
        writeFinished();
    }
    // Stopped after writeFinished, which may have just started the timer for the changes that are
    // written below.
    m_writeTimer.stop();
    if (!m_dirty)
        return m_lastWriteSucceeded;
    m_dirty = false;
    const std::optional<QByteArray> text = encode();
    ++m_writesStarted;
    recordWrite(text ? writeWholeFile(m_filePath, *text)
                     : QStringLiteral("the settings are larger than %1 bytes").arg(maxFileSize));
    return m_lastWriteSucceeded;
}

} // namespace veloran
