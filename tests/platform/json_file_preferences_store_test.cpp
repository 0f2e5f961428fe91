/*
 * Exercises the settings store on real files in temporary folders: what it holds in memory, what
 * it writes, and what another store reads back from the same path. Setters change the value in
 * memory and leave the write for later; flushNow writes before it returns, flush gives a task to
 * wait for, and a store that goes out of scope saves what is left. A test that looks at saved
 * values therefore lets one of these happen first. Damage and failed writes show up as Qt
 * warnings, collected in one static list, and as notices to the user.
 */
#include "platform/json_file_preferences_store.h"
#include "support/await.h"
#include "support/read_only_folder.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace veloran;
using veloran::test::awaitTask;

namespace {

// A file that cannot be opened reads as empty, just like a file without content, so a caller that
// must tell them apart has to check for the file itself.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder must exist already, as QFile creates none. A failed assertion ends this helper but
// not the test that called it.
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
    // Qt has one message handler for the whole process, so the earlier one is remembered here and
    // put back by the destructor.
    WarningCapture() { previous = qInstallMessageHandler(&WarningCapture::handle); }
    ~WarningCapture() { qInstallMessageHandler(previous); }
    // Static because the handler Qt takes is a plain function pointer and has no object to store
    // into. The texts therefore outlive each capture and have to be cleared by hand.
    static inline QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Messages of other types are dropped while the capture is alive; they are not passed on
        // to the earlier handler.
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
    // The cfg folder does not exist at first, so a store has to create it for its first write.
    // Tests that place a file there beforehand make the folder themselves.
    QString path() const { return dir.filePath(QStringLiteral("cfg/preferences.json")); }
    // Lists plain files only, and the settings file itself is among them when it exists.
    QStringList filesBeside() const
    {
        return QDir(dir.filePath(QStringLiteral("cfg"))).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    // As a member it is in place before SetUp runs and stays until the test object is destroyed.
    WarningCapture capture;
};

} // namespace

TEST_F(JsonFilePreferencesStoreTest, EveryTypeRoundTripsThroughTheFile)
{
    // One item goes beyond ASCII, one is empty, and one holds quotes and a newline, which JSON has
    // to escape.
    const QStringList list {QStringLiteral("ünïcödé ➜ …"), QString(), QStringLiteral("\"q\"\n")};
    {
        // No flush follows the setters: the end of this block destroys the store, and that writes
        // the file.
        JsonFilePreferencesStore store(path());
        EXPECT_TRUE(store.setBool(QStringLiteral("b"), true));
        EXPECT_TRUE(store.setDouble(QStringLiteral("one"), 1.0));
        EXPECT_TRUE(store.setDouble(QStringLiteral("twelve"), 12.0));
        EXPECT_TRUE(store.setDouble(QStringLiteral("third"), 1.0 / 3.0));
        EXPECT_TRUE(store.setDouble(QStringLiteral("negZero"), -0.0));
        // JSON has no number for NaN or for the infinities, yet these values must come back from
        // the file as they were set.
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
    // -0.0 compares equal to 0.0, and NaN is unequal even to itself, so a plain comparison could
    // show neither.
    EXPECT_TRUE(std::signbit(*store.getDouble(QStringLiteral("negZero"))));
    EXPECT_TRUE(std::isnan(*store.getDouble(QStringLiteral("nan"))));
    EXPECT_EQ(store.getDouble(QStringLiteral("inf")), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(store.getString(QStringLiteral("s")), QStringLiteral("dark"));
    // An absent key would give nullopt, which differs from an empty text, so this also shows that
    // the key was stored.
    EXPECT_EQ(store.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(store.getStringList(QStringLiteral("list")), list);
    EXPECT_EQ(store.getStringList(QStringLiteral("noItems")), QStringList());
    EXPECT_FALSE(store.containsKey(QStringLiteral("never")));
    EXPECT_EQ(store.getString(QStringLiteral("never")), std::nullopt);
    // Neither the first open, with no file there yet, nor the second one may warn.
    EXPECT_TRUE(WarningCapture::messages.isEmpty());
}

TEST_F(JsonFilePreferencesStoreTest, HandWrittenIntegerIsADoubleAndOtherShapesReadAbsent)
{
    QDir().mkpath(dir.filePath(QStringLiteral("cfg")));
    // A sound entry is an object with a type and a value. The first one here is a double written
    // without a decimal point; the others each break the shape in one way: a number for a bool, a
    // number in a list of texts, no wrapping object, no value, and an unknown type.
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
    // Presence goes by the key alone, so an entry of an unknown type still counts as there.
    EXPECT_TRUE(store.containsKey(QStringLiteral("future")));

    // Entries this version cannot read survive a rewrite untouched.
    ASSERT_TRUE(store.setBool(QStringLiteral("new"), false));
    ASSERT_TRUE(store.flushNow());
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

    // Nothing is converted between types: the text "true" does not read as a bool, nor does 2.0
    // read as a string.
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
        // Removing a key that is already gone is a success, not an error.
        EXPECT_TRUE(store.remove(QStringLiteral("mid")));
        // A new key goes to the end, behind the ones read from the file.
        ASSERT_TRUE(store.setBool(QStringLiteral("last"), true));
    }
    const QByteArray text = readFile(path());
    const QList<qsizetype> positions {text.indexOf("\"zeta\""), text.indexOf("\"alpha\""),
        text.indexOf("\"beta\""), text.indexOf("\"last\"")};
    // A missing key gives -1, and a -1 in first place would still pass as sorted, so each position
    // is checked before the order is.
    for (qsizetype p : positions)
        ASSERT_GE(p, 0) << text.toStdString();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text.toStdString();
    EXPECT_FALSE(text.contains("\"mid\""));
    EXPECT_EQ(
        JsonFilePreferencesStore(path()).getString(QStringLiteral("zeta")), QStringLiteral("w"));
}

TEST_F(JsonFilePreferencesStoreTest, DamagedFileIsSetAsideNeverOverwrittenAndToldOnce)
{
    // Valid JSON, but beyond what a settings file can be: deeper than any setting nests (a
    // copy or dump of it would recurse past the end of the stack), or larger than the limit.
    QByteArray deep = R"({"a": {"type": "stringList", "value": )";
    deep.append(QByteArray(100'000, '['));
    deep.append(QByteArray(100'000, ']'));
    deep.append("}}");
    QByteArray large = R"({"a": {"type": "string", "value": ")";
    // The text alone is as long as the limit, so the JSON around it takes the file just over.
    large.append(QByteArray(JsonFilePreferencesStore::maxFileSize, 'x'));
    large.append(R"("}})");
    QByteArray justDeepEnough = R"({"b": )";
    // The outer object is one level and the arrays add maxNesting - 1, which makes the depth
    // exactly the limit. The unclosed brackets in the text of "c" must add nothing to it.
    justDeepEnough.append(QByteArray(JsonFilePreferencesStore::maxNesting - 1, '['));
    justDeepEnough.append(QByteArray(JsonFilePreferencesStore::maxNesting - 1, ']'));
    justDeepEnough.append(
        R"(, "c": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})");

    struct Case
    {
        const char* name;
        QByteArray bytes;
        // When true, a folder with something in it takes the place of the settings file, and bytes
        // is not used.
        bool folder = false;
    };
    const Case cases[] = {
        {"truncated", R"({"a": {"type": "bool", "value": tr)"},
        {"not an object", R"([1, 2, 3])"},
        {"empty", QByteArray()},
        {"invalid UTF-8", "{\"a\": {\"type\": \"string\", \"value\": \"\xff\xfe\"}}"},
        {"random bytes", QByteArray::fromHex("8f3a00c1ffee7b5b22deadbeef0a0d")},
        {"a folder", QByteArray(), true},
        {"nested 100,000 deep", deep},
        {"larger than the limit", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("preferences.json"));
        if (c.folder)
            QDir().mkpath(file + QStringLiteral("/inside"));
        else
            writeFile(file, c.bytes);
        // The list is shared by all rounds and would still hold the warning of the case before.
        WarningCapture::messages.clear();

        // Opening the store is enough to have the damage found and the file moved: no value is set
        // before the checks below.
        JsonFilePreferencesStore store(file);
        EXPECT_FALSE(store.containsKey(QStringLiteral("a")));
        ASSERT_EQ(WarningCapture::messages.size(), 1);
        EXPECT_TRUE(WarningCapture::messages.first().contains(QStringLiteral("preferences.json")));

        // Folders are listed as well, because a folder found in the file's place is moved aside
        // whole.
        const QStringList aside = QDir(caseDir.path())
                                      .entryList({QStringLiteral("preferences.json.corrupt-*")},
                                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(aside.first().endsWith(QLatin1Char('Z'))) << aside.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));

        // The user hears of it once, with where the old file is, when someone listens.
        QStringList notices;
        // The damage was found before anyone listened, so the notice is held until a handler is
        // set. Setting a handler a second time must not repeat it.
        store.setNoticeHandler([&](const QString& text) { notices.append(text); });
        store.setNoticeHandler([&](const QString& text) { notices.append(text); });
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.first(),
            QStringLiteral("Settings were reset because the settings file was damaged. The old "
                           "file was kept as %1.")
                .arg(caseDir.filePath(aside.first())));

        // New values go to a fresh file; the original bytes stay under their new name.
        ASSERT_TRUE(store.setBool(QStringLiteral("a"), true));
        ASSERT_TRUE(store.flushNow());
        // A folder has no bytes to compare.
        if (!c.folder) {
            EXPECT_EQ(readFile(caseDir.filePath(aside.first())), c.bytes);
        }
        EXPECT_EQ(JsonFilePreferencesStore(file).getBool(QStringLiteral("a")), true);
        EXPECT_EQ(notices.size(), 1);
    }

    // Up to the limits a file is read, brackets inside texts not counted.
    QTemporaryDir caseDir;
    const QString file = caseDir.filePath(QStringLiteral("preferences.json"));
    writeFile(file, justDeepEnough);
    JsonFilePreferencesStore store(file);
    EXPECT_TRUE(store.containsKey(QStringLiteral("b")));
    EXPECT_TRUE(store.containsKey(QStringLiteral("c")));
}

TEST_F(JsonFilePreferencesStoreTest, SecondCorruptionInTheSameMomentGetsItsOwnName)
{
    QDir().mkpath(dir.filePath(QStringLiteral("cfg")));
    // The rounds follow each other so closely that a name made from the time alone could repeat,
    // and one damaged file would then take the place of another.
    for (int i = 0; i < 3; ++i) {
        writeFile(path(), QByteArray("garbage ") + QByteArray::number(i));
        JsonFilePreferencesStore store(path());
    }
    // No value is set, so no new settings file is written and the three files counted are the ones
    // moved aside.
    EXPECT_EQ(filesBeside().size(), 3) << filesBeside().join(QLatin1Char(' ')).toStdString();
}

TEST_F(JsonFilePreferencesStoreTest, AFailedWriteIsToldOnceAndTheNextOneWritesEverything)
{
    JsonFilePreferencesStore store(path());
    QStringList notices;
    store.setNoticeHandler([&](const QString& text) { notices.append(text); });
    ASSERT_TRUE(store.setDouble(QStringLiteral("x"), 1.0));
    ASSERT_TRUE(store.setString(QStringLiteral("keep"), QStringLiteral("me")));
    // This first write succeeds and leaves a file with x at 1.0 and "keep" in it, which the later
    // steps move away and bring back.
    ASSERT_TRUE(awaitTask(store.flush()));

    // Replace the folder by a plain file: no write can succeed now, even as root.
    const QString folder = dir.filePath(QStringLiteral("cfg"));
    ASSERT_TRUE(QDir().rename(folder, dir.filePath(QStringLiteral("moved"))));
    writeFile(folder, "not a folder");

    // The values change as set; the file cannot follow, and the user hears which folder.
    EXPECT_TRUE(store.setDouble(QStringLiteral("x"), 2.0));
    // The flush answers for the file and fails, while the setters answer for the value in memory
    // and succeed.
    EXPECT_FALSE(awaitTask(store.flush()));
    EXPECT_TRUE(store.setBool(QStringLiteral("added"), true));
    EXPECT_TRUE(store.remove(QStringLiteral("keep")));
    EXPECT_FALSE(awaitTask(store.flush()));
    EXPECT_EQ(store.getDouble(QStringLiteral("x")), 2.0);
    EXPECT_EQ(store.getBool(QStringLiteral("added")), true);
    EXPECT_FALSE(WarningCapture::messages.isEmpty());
    // Two flushes have failed by now, but the user is told of the trouble once.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first(),
        QStringLiteral("Settings cannot be saved: the folder %1 cannot be created.").arg(folder));

    // Once the folder is back, the next write holds every change.
    QFile::remove(folder);
    // The old file comes back with the folder, still holding x at 1.0 and "keep". The checks below
    // thus show that one write carried the changes made while saving was impossible, the removal
    // included.
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("moved")), folder));
    EXPECT_TRUE(store.setString(QStringLiteral("late"), QStringLiteral("v")));
    EXPECT_TRUE(awaitTask(store.flush()));
    const JsonFilePreferencesStore next(path());
    EXPECT_EQ(next.getDouble(QStringLiteral("x")), 2.0);
    EXPECT_EQ(next.getBool(QStringLiteral("added")), true);
    EXPECT_FALSE(next.containsKey(QStringLiteral("keep")));
    EXPECT_EQ(next.getString(QStringLiteral("late")), QStringLiteral("v"));
}

// A window drag sets five values per move: a burst of changes is one write, made off the GUI
// thread once the burst is over, and the last change is never lost when the store goes.
TEST_F(JsonFilePreferencesStoreTest, ABurstOfChangesIsOneWriteAndTheLastOneIsKept)
{
    {
        // The second argument sets how long a write is put off, which leaves time for the changes
        // below to gather.
        JsonFilePreferencesStore store(path(), std::chrono::milliseconds(50));
        for (int move = 0; move < 200; ++move) {
            for (const char* key : {"x", "y", "width", "height"})
                ASSERT_TRUE(store.setDouble(QString::fromLatin1(key), move));
            ASSERT_TRUE(store.setBool(QStringLiteral("maximized"), move % 2 == 0));
        }
        // The loop made 200 times 5, so 1000 changes, and none of them has started a write.
        EXPECT_EQ(store.writesStarted(), 0);
        EXPECT_FALSE(QFile::exists(path()));
        // The write has to start by itself here; a flush at this point would hide a delay that
        // never ends.
        EXPECT_TRUE(veloran::test::waitFor([&] { return store.writesStarted() == 1; }));
        EXPECT_TRUE(awaitTask(store.flush()));
        // Nothing changed since that write, so the flush has only to wait for it and starts no
        // second one.
        EXPECT_EQ(store.writesStarted(), 1);
        EXPECT_EQ(JsonFilePreferencesStore(path()).getDouble(QStringLiteral("x")), 199.0);

        // A change right before the store goes, its write not yet due.
        ASSERT_TRUE(store.setDouble(QStringLiteral("x"), 500.0));
    }
    // No flush followed the change to 500, so the store must have saved it while being destroyed.
    // Without that the file would still say 199.
    EXPECT_EQ(JsonFilePreferencesStore(path()).getDouble(QStringLiteral("x")), 500.0);
}

TEST_F(JsonFilePreferencesStoreTest, UnwritableLocationFromTheStart)
{
    // A plain file stands where the folder belongs, so the folder cannot be created. The store
    // must still keep values in memory and report the failure when flushed.
    writeFile(dir.filePath(QStringLiteral("cfg")), "not a folder");
    JsonFilePreferencesStore store(path());
    EXPECT_TRUE(store.setString(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(awaitTask(store.flush()));
    EXPECT_EQ(store.getString(QStringLiteral("a")), QStringLiteral("b"));
    EXPECT_FALSE(QFileInfo(path()).exists());
}

// A file that cannot be moved aside is never overwritten: the store takes no change at all.
TEST_F(JsonFilePreferencesStoreTest, ADamagedFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    QDir().mkpath(dir.filePath(QStringLiteral("cfg")));
    writeFile(path(), "[1, 2");
    // Declared before the store, so it is still alive while the store is being destroyed.
    const veloran::test::ReadOnlyFolder readOnly(dir.filePath(QStringLiteral("cfg")));
    // Permissions may not hold back a process that runs as root, so the refusal is proved before
    // the test relies on it.
    ASSERT_TRUE(readOnly.refusesWrites());
    JsonFilePreferencesStore store(path());
    QStringList notices;
    store.setNoticeHandler([&](const QString& text) { notices.append(text); });
    // Here the setter itself fails, unlike with a folder that cannot be created. A change taken
    // now would have to be written over the damaged file, the only copy there is.
    EXPECT_FALSE(store.setString(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(store.remove(QStringLiteral("a")));
    // No change was taken, so there is nothing to write and the flush succeeds.
    EXPECT_TRUE(store.flushNow());
    EXPECT_EQ(readFile(path()), QByteArray("[1, 2"));
    ASSERT_EQ(notices.size(), 1);
    // The file kept its name, so the notice has to give the path of the settings file itself.
    EXPECT_TRUE(notices.first().contains(path())) << notices.first().toStdString();
}

TEST(JsonFilePreferencesStorePath, LivesInTheApplicationsConfigFolder)
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // By the XDG convention this variable names the folder for settings. It has to be set before
    // the path is asked for; no store is opened, so nothing is written there.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(JsonFilePreferencesStore::defaultFilePath(),
        config.path() + QStringLiteral("/com.corvessa.veloran/preferences.json"));
    qputenv("XDG_CONFIG_HOME", previous);
}
