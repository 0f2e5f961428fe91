#include "platform/json_file_preferences_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace veloran;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Collects Qt warnings while alive.
class WarningCapture
{
public:
    WarningCapture() { previous = qInstallMessageHandler(&WarningCapture::handle); }
    ~WarningCapture() { qInstallMessageHandler(previous); }
    static inline QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg)
            messages.append(message);
    }
    QtMessageHandler previous = nullptr;
};

class JsonFilePreferencesStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WarningCapture::messages.clear();
    }
    QString path() const { return dir.filePath(QStringLiteral("cfg/preferences.json")); }
    QStringList filesBeside() const
    {
        return QDir(dir.filePath(QStringLiteral("cfg"))).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    WarningCapture capture;
};

} // namespace

TEST_F(JsonFilePreferencesStoreTest, EveryTypeRoundTripsThroughTheFile)
{
    const QStringList list {QStringLiteral("ünïcödé ➜ …"), QString(), QStringLiteral("\"q\"\n")};
    {
        JsonFilePreferencesStore store(path());
        EXPECT_TRUE(store.setBool(QStringLiteral("b"), true));
        EXPECT_TRUE(store.setDouble(QStringLiteral("one"), 1.0));
        EXPECT_TRUE(store.setDouble(QStringLiteral("twelve"), 12.0));
        EXPECT_TRUE(store.setDouble(QStringLiteral("third"), 1.0 / 3.0));
        EXPECT_TRUE(store.setDouble(QStringLiteral("negZero"), -0.0));
        EXPECT_TRUE(store.setDouble(QStringLiteral("nan"), std::nan("")));
        EXPECT_TRUE(
            store.setDouble(QStringLiteral("inf"), -std::numeric_limits<double>::infinity()));
        EXPECT_TRUE(store.setString(QStringLiteral("s"), QStringLiteral("dark")));
        EXPECT_TRUE(store.setString(QStringLiteral("empty"), QString()));
        EXPECT_TRUE(store.setStringList(QStringLiteral("list"), list));
        EXPECT_TRUE(store.setStringList(QStringLiteral("noItems"), {}));
    }
    // The doubles stay doubles in the file text, not integers.
    const QByteArray text = readFile(path());
    EXPECT_TRUE(text.contains("\"value\": 1.0")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"value\": 12.0")) << text.toStdString();

    const JsonFilePreferencesStore store(path());
    EXPECT_EQ(store.getBool(QStringLiteral("b")), true);
    EXPECT_EQ(store.getDouble(QStringLiteral("one")), 1.0);
    EXPECT_EQ(store.getDouble(QStringLiteral("twelve")), 12.0);
    EXPECT_EQ(store.getDouble(QStringLiteral("third")), 1.0 / 3.0);
    EXPECT_TRUE(std::signbit(*store.getDouble(QStringLiteral("negZero"))));
    EXPECT_TRUE(std::isnan(*store.getDouble(QStringLiteral("nan"))));
    EXPECT_EQ(store.getDouble(QStringLiteral("inf")), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(store.getString(QStringLiteral("s")), QStringLiteral("dark"));
    EXPECT_EQ(store.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(store.getStringList(QStringLiteral("list")), list);
    EXPECT_EQ(store.getStringList(QStringLiteral("noItems")), QStringList());
    EXPECT_FALSE(store.containsKey(QStringLiteral("never")));
    EXPECT_EQ(store.getString(QStringLiteral("never")), std::nullopt);
    EXPECT_TRUE(WarningCapture::messages.isEmpty());
}

TEST_F(JsonFilePreferencesStoreTest, HandWrittenIntegerIsADoubleAndOtherShapesReadAbsent)
{
    QDir().mkpath(dir.filePath(QStringLiteral("cfg")));
    writeFile(path(), R"({
        "int": {"type": "double", "value": 12},
        "flagAsNumber": {"type": "bool", "value": 1},
        "listWithNumber": {"type": "stringList", "value": ["a", 2]},
        "bare": 3.5,
        "noValue": {"type": "string"},
        "future": {"type": "colour", "value": "#fff"}
    })");
    JsonFilePreferencesStore store(path());
    EXPECT_EQ(store.getDouble(QStringLiteral("int")), 12.0);
    EXPECT_EQ(store.getBool(QStringLiteral("flagAsNumber")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("listWithNumber")), std::nullopt);
    EXPECT_EQ(store.getDouble(QStringLiteral("bare")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("noValue")), std::nullopt);
    EXPECT_TRUE(store.containsKey(QStringLiteral("future")));

    // Entries this version cannot read survive a rewrite untouched.
    ASSERT_TRUE(store.setBool(QStringLiteral("new"), false));
    const QByteArray text = readFile(path());
    EXPECT_TRUE(text.contains("\"type\": \"colour\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"bare\": 3.5")) << text.toStdString();
}

TEST_F(JsonFilePreferencesStoreTest, ValueOfAnotherTypeReadsAbsent)
{
    JsonFilePreferencesStore store(path());
    ASSERT_TRUE(store.setBool(QStringLiteral("bool"), true));
    ASSERT_TRUE(store.setDouble(QStringLiteral("double"), 2.0));
    ASSERT_TRUE(store.setString(QStringLiteral("string"), QStringLiteral("true")));
    ASSERT_TRUE(store.setStringList(QStringLiteral("list"), {QStringLiteral("x")}));

    EXPECT_EQ(store.getDouble(QStringLiteral("bool")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("bool")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("double")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("double")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("string")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("string")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("list")), std::nullopt);

    // Setting a key under another type replaces it.
    ASSERT_TRUE(store.setDouble(QStringLiteral("bool"), 4.0));
    EXPECT_EQ(store.getBool(QStringLiteral("bool")), std::nullopt);
    EXPECT_EQ(store.getDouble(QStringLiteral("bool")), 4.0);
}

TEST_F(JsonFilePreferencesStoreTest, MemberOrderIsKeptAcrossReopenAndRemove)
{
    {
        JsonFilePreferencesStore store(path());
        for (const char* key : {"zeta", "alpha", "mid", "beta"})
            ASSERT_TRUE(store.setString(QString::fromLatin1(key), QStringLiteral("v")));
    }
    {
        JsonFilePreferencesStore store(path());
        // Rewriting an existing key keeps its place; removing one closes the gap.
        ASSERT_TRUE(store.setString(QStringLiteral("zeta"), QStringLiteral("w")));
        ASSERT_TRUE(store.remove(QStringLiteral("mid")));
        EXPECT_FALSE(store.containsKey(QStringLiteral("mid")));
        EXPECT_EQ(store.getString(QStringLiteral("mid")), std::nullopt);
        EXPECT_TRUE(store.remove(QStringLiteral("mid")));
        ASSERT_TRUE(store.setBool(QStringLiteral("last"), true));
    }
    const QByteArray text = readFile(path());
    const QList<qsizetype> positions {text.indexOf("\"zeta\""), text.indexOf("\"alpha\""),
        text.indexOf("\"beta\""), text.indexOf("\"last\"")};
    for (qsizetype p : positions)
        ASSERT_GE(p, 0) << text.toStdString();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text.toStdString();
    EXPECT_FALSE(text.contains("\"mid\""));
    EXPECT_EQ(
        JsonFilePreferencesStore(path()).getString(QStringLiteral("zeta")), QStringLiteral("w"));
}

TEST_F(JsonFilePreferencesStoreTest, CorruptFileIsSetAsideNeverOverwritten)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated", R"({"a": {"type": "bool", "value": tr)"},
        {"not an object", R"([1, 2, 3])"},
        {"empty", QByteArray()},
        {"invalid UTF-8", "{\"a\": {\"type\": \"string\", \"value\": \"\xff\xfe\"}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("preferences.json"));
        writeFile(file, c.bytes);
        WarningCapture::messages.clear();

        JsonFilePreferencesStore store(file);
        EXPECT_FALSE(store.containsKey(QStringLiteral("a")));
        ASSERT_EQ(WarningCapture::messages.size(), 1);
        EXPECT_TRUE(WarningCapture::messages.first().contains(QStringLiteral("preferences.json")));

        const QStringList aside
            = QDir(caseDir.path())
                  .entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(aside.first().endsWith(QLatin1Char('Z'))) << aside.first().toStdString();
        EXPECT_FALSE(QFile::exists(file));

        // New values go to a fresh file; the original bytes stay under their new name.
        ASSERT_TRUE(store.setBool(QStringLiteral("a"), true));
        EXPECT_EQ(readFile(caseDir.filePath(aside.first())), c.bytes);
        EXPECT_EQ(JsonFilePreferencesStore(file).getBool(QStringLiteral("a")), true);
    }
}

TEST_F(JsonFilePreferencesStoreTest, SecondCorruptionInTheSameMomentGetsItsOwnName)
{
    QDir().mkpath(dir.filePath(QStringLiteral("cfg")));
    for (int i = 0; i < 3; ++i) {
        writeFile(path(), QByteArray("garbage ") + QByteArray::number(i));
        JsonFilePreferencesStore store(path());
    }
    EXPECT_EQ(filesBeside().size(), 3) << filesBeside().join(QLatin1Char(' ')).toStdString();
}

TEST_F(JsonFilePreferencesStoreTest, FailedWriteAnswersFalseAndKeepsTheLastWrittenState)
{
    JsonFilePreferencesStore store(path());
    ASSERT_TRUE(store.setDouble(QStringLiteral("x"), 1.0));
    ASSERT_TRUE(store.setString(QStringLiteral("keep"), QStringLiteral("me")));

    // Replace the folder by a plain file: no write can succeed now, even as root.
    const QString folder = dir.filePath(QStringLiteral("cfg"));
    ASSERT_TRUE(QDir().rename(folder, dir.filePath(QStringLiteral("moved"))));
    writeFile(folder, "not a folder");

    EXPECT_FALSE(store.setDouble(QStringLiteral("x"), 2.0));
    EXPECT_FALSE(store.setBool(QStringLiteral("added"), true));
    EXPECT_FALSE(store.remove(QStringLiteral("keep")));
    EXPECT_EQ(store.getDouble(QStringLiteral("x")), 1.0);
    EXPECT_FALSE(store.containsKey(QStringLiteral("added")));
    EXPECT_EQ(store.getString(QStringLiteral("keep")), QStringLiteral("me"));
    EXPECT_FALSE(WarningCapture::messages.isEmpty());
}

TEST_F(JsonFilePreferencesStoreTest, UnwritableLocationFromTheStart)
{
    writeFile(dir.filePath(QStringLiteral("cfg")), "not a folder");
    JsonFilePreferencesStore store(path());
    EXPECT_FALSE(store.setString(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(store.getString(QStringLiteral("a")), std::nullopt);
}

TEST(JsonFilePreferencesStorePath, LivesInTheApplicationsConfigFolder)
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(JsonFilePreferencesStore::defaultFilePath(),
        config.path() + QStringLiteral("/com.corvessa.veloran/preferences.json"));
    qputenv("XDG_CONFIG_HOME", previous);
}
