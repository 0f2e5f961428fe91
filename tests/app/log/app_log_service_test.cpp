/*
 * Tests the log service from its folder and file format up to rotation, its writer thread, the
 * global message hooks, and the helpers that open the folder or run a program. The fixture gives
 * each test a temporary support folder, a fixed clock and fakes in place of external programs and
 * the file manager. Entries go through service->log, which returns a task; awaiting that task, or
 * flushAndClose, is what makes reading the file afterwards valid. The first line of a run is an
 * announcement written by initialize, so tests that count bytes remove the file first.
 */
#include "app/common/error_reporter.h"
#include "app/log/app_log_service.h"
#include "app/log/app_log_writer.h"
#include "app/log/debug_print.h"
#include "engine/async.h"
#include "support/await.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/posted_calls.h"
#include "support/wait.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageLogContext>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QtMessageHandler>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using veloran::AppLogProcessResult;
using veloran::AppLogService;
using veloran::test::awaitTask;

namespace {

using veloran::test::DebugPrintCapture;

using Clock = std::chrono::system_clock;

// 2023-11-14 22:13:20 UTC and 123 ms: the stamp is "[…T…:20.123] ", 26 bytes in any zone.
const Clock::time_point fixedTime = Clock::from_time_t(1700000000) + std::chrono::milliseconds(123);
// 1 bracket, 19 characters of date and time, 4 for ".123", then a bracket and a space. This holds
// for the fixed time only: microseconds other than zero would add three digits.
constexpr qint64 stampBytes = 26;

// Qt messages that reached the handler in force before the log hooked Qt's messages.
QStringList& qtMessagesPassedOn()
{
    // A Qt message handler is a plain function pointer and cannot capture anything, so the
    // recorded messages live in a function static that handler and tests share.
    static QStringList messages;
    return messages;
}
QtMessageHandler qtHandlerBeforeTests = nullptr;

// Records the text and then calls the handler found at start-up, so Qt's messages still show in
// the test output.
void recordQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    qtMessagesPassedOn().append(text);
    if (qtHandlerBeforeTests)
        qtHandlerBeforeTests(type, context, text);
}

// Installed before any test so it is the handler the log's Qt hook passes messages on to.
class QtHandlerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { qtHandlerBeforeTests = qInstallMessageHandler(&recordQtMessage); }
};
// The variable exists so that the registration runs during static initialisation. GoogleTest takes
// ownership of the environment and calls its SetUp before the first test.
const auto* const qtHandlerEnvironment
    = ::testing::AddGlobalTestEnvironment(new QtHandlerEnvironment);

struct ProcessCall
{
    QString executable;
    QStringList arguments;
};

// The test sets exitCode and throws in advance; calls collects what the service asked for, in
// order.
struct FakeProcesses
{
    QList<ProcessCall> calls;
    int exitCode = 0;
    bool throws = false;
};

// The strings are taken by value, because a coroutine keeps copies of its parameters, while a
// reference could outlive what it refers to. The fake is a pointer and has to outlive the task.
QCoro::Task<AppLogProcessResult> runFakeProcess(
    FakeProcesses* fake, QString executable, QStringList arguments)
{
    // Recorded before the throw, so a start that fails is counted as well.
    fake->calls.append({executable, arguments});
    if (fake->throws)
        throw std::runtime_error("cannot start");
    co_return AppLogProcessResult {fake->exitCode};
}

struct FakeRevealer
{
    QList<QUrl> urls;
    bool accepts = false;
};

QCoro::Task<bool> revealWithFake(FakeRevealer* fake, QUrl url)
{
    fake->urls.append(url);
    co_return fake->accepts;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The assertions leave this helper only; the calling test carries on after a failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool isStrictUtf8(const QByteArray& bytes)
{
    // A stateless decoder treats the input as complete, so a character cut off at the end is an
    // error instead of being kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy result. Converting it to a QString is what runs the decoder, so
    // hasError means something only after this line.
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

class AppLogServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_support.isValid());
        m_clock.setWallTime(fixedTime);
        service = makeService(m_support.path());
    }

    AppLogService::Options options(const QString& supportFolder)
    {
        AppLogService::Options options;
        // The folder is captured by value, while clock and fakes belong to the fixture and are
        // used by address. A test may therefore pass a temporary path, but the service must not
        // outlive the fixture's members.
        options.supportDirectoryProvider = [supportFolder] { return supportFolder; };
        options.clock = &m_clock;
        options.processRunner = [this](QString executable, QStringList arguments) {
            return runFakeProcess(&processes, std::move(executable), std::move(arguments));
        };
        options.fileRevealer
            = [this](QUrl url) { return revealWithFake(&revealer, std::move(url)); };
        return options;
    }

    std::unique_ptr<AppLogService> makeService(const QString& supportFolder)
    {
        return std::make_unique<AppLogService>(options(supportFolder));
    }

    QString logsFolder() const { return m_support.path() + QStringLiteral("/logs"); }
    QString logPath() const { return logsFolder() + QStringLiteral("/veloran.log"); }
    QString backupPath() const { return logsFolder() + QStringLiteral("/veloran.log.1"); }

    // A log entry whose whole line, stamp and final line break included, has `bytes` bytes.
    static QString messageForEntryBytes(qint64 bytes)
    {
        // An entry of 1000 bytes, for example, needs 1000 - 26 - 1 = 973 characters of one byte
        // each.
        return QString(bytes - stampBytes - 1, QLatin1Char('x'));
    }

    // Initialises the service, then leaves the log file with exactly `contents` (none: no file).
    void initializeWithLog(const std::optional<QByteArray>& contents)
    {
        awaitTask(service->initialize());
        // Initialising has already written its announcement. Removing the file takes that line out
        // of the byte counts and leaves the path free for a file of the test's own.
        ASSERT_TRUE(QFile::remove(logPath()));
        if (contents)
            writeFile(logPath(), *contents);
    }

    QTemporaryDir m_support;
    veloran::test::FakeClock m_clock;
    FakeProcesses processes;
    FakeRevealer revealer;
    // Declared last and so destroyed first, while the clock, the fakes and the temporary folder it
    // uses still exist.
    std::unique_ptr<AppLogService> service;
};

TEST_F(AppLogServiceTest, FirstEntryOfARunAnnouncesThePrivateLogsFolder)
{
    // Uses the real clock, so the pattern below has to accept three or six digits after the
    // second.
    AppLogService::Options systemClock = options(m_support.path());
    systemClock.clock = &veloran::Clock::system();
    service->configure(std::move(systemClock));
    // Logged before initialize, this entry does not reach the file: the single line found below is
    // the announcement.
    awaitTask(service->log(QStringLiteral("printed before the log was up")));
    awaitTask(service->initialize());

    ASSERT_EQ(service->logsDirectory(), logsFolder());
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(logsFolder()).constData(), &info), 0);
    // The mask keeps the permission bits; 0700 gives access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QStringList lines
        = QString::fromUtf8(readFile(logPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    static const QRegularExpression first(QStringLiteral(
        R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] Log service initialized at .*/logs$)"));
    EXPECT_TRUE(first.match(lines.first()).hasMatch()) << lines.first().toStdString();

    // A second initialise keeps the folder and writes nothing.
    awaitTask(service->initialize());
    // Waits for pending writes, so a second announcement would already be in the file when its
    // lines are counted.
    awaitTask(service->flushAndClose());
    EXPECT_EQ(readFile(logPath()).count('\n'), 1);
}

TEST(AppLogFormat, StampIsLocalTimeWithMicrosecondsOnlyWhenNotZero)
{
    const auto base = Clock::from_time_t(1700000000);
    // The expected text is built in the zone of the machine running the test, so the test passes
    // in any zone.
    const QString local = QDateTime::fromSecsSinceEpoch(1700000000, Qt::LocalTime)
                              .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    struct Case
    {
        Clock::duration offset;
        QString stack;
        QString expected;
    };
    // Three digits suffice while the microseconds are zero, even for a full second (".000").
    // Otherwise there are six, padded with zeros: 7 microseconds give ".000007". A stack trace
    // starts on a new line without a stamp.
    const Case cases[] = {
        {std::chrono::milliseconds(123), {}, "[" + local + ".123] hello"},
        {std::chrono::microseconds(123456), {}, "[" + local + ".123456] hello"},
        {std::chrono::microseconds(7), {}, "[" + local + ".000007] hello"},
        {{}, QStringLiteral("#0 main\n#1 start"), "[" + local + ".000] hello\n#0 main\n#1 start"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppLogService::formatLogLine(base + c.offset, QStringLiteral("hello"), c.stack),
            c.expected);
    }
}

TEST_F(AppLogServiceTest, StackTraceFollowsOnTheNextLines)
{
    awaitTask(service->initialize());
    // Awaiting the task is enough for the entry to be in the file; no flush is needed before
    // reading.
    awaitTask(service->log(QStringLiteral("Download failed"), QStringLiteral("#0 fetch\n#1 run")));

    const QByteArray log = readFile(logPath());
    EXPECT_TRUE(log.endsWith("] Download failed\n#0 fetch\n#1 run\n")) << log.toStdString();
}

TEST_F(AppLogServiceTest, RotatesOnlyWhenAnAppendWouldPassTheLimit)
{
    struct Case
    {
        const char* name;
        std::optional<qint64> existingBytes; // none: no log file
        qint64 entryBytes;
        bool rotates;
    };
    // The limit is 1048576 bytes. 1048000 + 576 meets it exactly and does not rotate; 577 passes
    // it by one byte and does. A missing or empty log has nothing to move away, so even an entry
    // as large as the limit leaves the backup alone.
    const Case cases[] = {
        {"nearly full log, 1,000-byte entry", 1048000, 1000, true},
        {"fills the file exactly", 1048000, 576, false},
        {"one byte over", 1048000, 577, true},
        {"missing log, entry of the limit", std::nullopt, 1048576, false},
        {"empty log, entry of the limit", 0, 1048576, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a folder and a service of its own, so a rotation in one row cannot affect
        // the next.
        QTemporaryDir support;
        service = makeService(support.path());
        awaitTask(service->initialize());
        const QString log = support.path() + QStringLiteral("/logs/veloran.log");
        const QString backup = support.path() + QStringLiteral("/logs/veloran.log.1");
        const QByteArray existing(c.existingBytes.value_or(0), 'o');
        QFile::remove(log);
        if (c.existingBytes)
            writeFile(log, existing);
        // An existing backup shows which case happened: rotation replaces it with the old log, an
        // append leaves it as it is.
        writeFile(backup, "older backup\n");

        awaitTask(service->log(messageForEntryBytes(c.entryBytes)));

        const QByteArray written = readFile(log);
        if (c.rotates) {
            EXPECT_EQ(readFile(backup), existing);
            // After rotation the new log holds the entry and nothing else.
            EXPECT_EQ(written.size(), c.entryBytes);
        } else {
            EXPECT_EQ(readFile(backup), "older backup\n");
            EXPECT_EQ(written.size(), existing.size() + c.entryBytes);
        }
        EXPECT_TRUE(written.endsWith("xxx\n"));
    }
}

TEST_F(AppLogServiceTest, OversizedEntryIsCutOnACharacterBoundaryAndMarked)
{
    // "€" is three bytes; place it across the last byte that may be kept before the marker.
    constexpr qint64 keepable = 1048576 - 15;
    // The marker "...[truncated]" and its line break take 15 bytes, leaving 1048561. The euro sign
    // starts at 1048560, so only its first byte would fit. The cut has to fall before it, and the
    // file ends up one byte below the limit.
    const qint64 euroStart = keepable - 1;
    // The stamp counts towards the entry, so 26 fewer letters bring the euro sign to the intended
    // byte.
    QString message(euroStart - stampBytes, QLatin1Char('a'));
    message += QChar(0x20AC);
    message += QString(2 * 1024 * 1024 - message.size(), QLatin1Char('b'));
    initializeWithLog(std::nullopt);

    awaitTask(service->log(message));

    const QByteArray log = readFile(logPath());
    EXPECT_EQ(log.size(), euroStart + 15);
    EXPECT_LE(log.size(), 1048576);
    EXPECT_TRUE(log.endsWith("a...[truncated]\n"));
    EXPECT_TRUE(isStrictUtf8(log));
}

TEST(AppLogCapping, PrefixNeverSplitsACharacter)
{
    const QByteArray text = QStringLiteral("ab\u00e9\u20ac\U0001F600z").toUtf8(); // 1+1+2+3+4+1
    struct Case
    {
        qint64 max;
        QByteArray expected;
    };
    // Characters end at bytes 1, 2, 4, 7, 11 and 12. A limit between two ends falls back to the
    // lower one: 3 to 2, 5 and 6 to 4, 10 to 7. A limit beyond the text returns it whole.
    const Case cases[] = {
        {0, ""},
        {2, "ab"},
        {3, "ab"},
        {4, text.left(4)},
        {5, text.left(4)},
        {6, text.left(4)},
        {7, text.left(7)},
        {10, text.left(7)},
        {11, text.left(11)},
        {100, text},
    };
    // Confirms that a plain cut at byte 5 does break a character, so the check in the loop is able
    // to fail.
    ASSERT_FALSE(isStrictUtf8(text.left(5)));
    for (const Case& c : cases) {
        EXPECT_EQ(veloran::safeUtf8Prefix(text, c.max), c.expected) << "max " << c.max;
        EXPECT_TRUE(isStrictUtf8(veloran::safeUtf8Prefix(text, c.max)));
    }

    const QByteArray limit(1048576, 'x');
    // Exactly at the limit nothing is cut. One byte more brings in the marker, and with one-byte
    // characters the result fills the limit exactly.
    EXPECT_EQ(veloran::capEntryToMaxBytes(limit), limit);
    const QByteArray capped = veloran::capEntryToMaxBytes(limit + 'x');
    EXPECT_EQ(capped.size(), 1048576);
    EXPECT_TRUE(capped.endsWith("x...[truncated]\n"));
}

TEST_F(AppLogServiceTest, EntriesAreWrittenInCallOrderAndFlushWaitsForThemAll)
{
    awaitTask(service->initialize());
    constexpr int count = 300;
    for (int i = 0; i < count; ++i)
        service->log(QStringLiteral("entry %1").arg(i)); // dropped, as callers normally do
    // None of the 300 tasks was awaited, so reading the file is valid only once this has finished.
    awaitTask(service->flushAndClose());

    const QStringList lines
        = QString::fromUtf8(readFile(logPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line more than the entries: the announcement comes first, which also shifts the index by
    // one below.
    ASSERT_EQ(lines.size(), count + 1);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(lines[i + 1].endsWith(QStringLiteral("] entry %1").arg(i)))
            << lines[i + 1].toStdString();

    // Still usable after a flush.
    awaitTask(service->log(QStringLiteral("after")));
    EXPECT_TRUE(readFile(logPath()).endsWith("] after\n"));
}

// The log file is a pipe that nobody reads yet: the writer thread blocks opening it, as on a
// file system that stops answering. Callers and the event loop go on meanwhile, and the
// entries arrive in order once the disk answers.
TEST_F(AppLogServiceTest, SlowDiskHoldsUpOnlyTheWriterThread)
{
    // Leaves no log file behind, since mkfifo fails if the path already exists.
    initializeWithLog(std::nullopt);
    const QByteArray pipePath = QFile::encodeName(logPath());
    ASSERT_EQ(::mkfifo(pipePath.constData(), 0600), 0);
    int reader = -1;
    // Whatever fails below, the writer is released before the service waits for it.
    const auto release = qScopeGuard([&] {
        if (reader < 0)
            reader = ::open(pipePath.constData(), O_RDONLY | O_NONBLOCK);
        service.reset();
        ::close(reader);
    });

    bool firstWritten = false;
    bool secondWritten = false;
    service->log(QStringLiteral("first")).then([&] { firstWritten = true; });
    service->log(QStringLiteral("second")).then([&] { secondWritten = true; });
    bool timerRan = false;
    // If the timer runs, the event loop is turning while the writer is stuck.
    QTimer::singleShot(0, [&] { timerRan = true; });
    ASSERT_TRUE(veloran::test::waitFor([&] { return timerRan; }));
    // Nothing can be written until the pipe has a reader.
    EXPECT_FALSE(firstWritten);
    EXPECT_FALSE(secondWritten);

    // Non-blocking, so that reading an empty pipe returns at once and does not stop the event loop
    // the completions need.
    reader = ::open(pipePath.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QByteArray received;
    const auto drain = [&] {
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(reader, buffer, sizeof buffer);
            // Zero means that no writer has the pipe open, a negative count that nothing is there
            // yet. Both end this round, and waitFor calls drain again.
            if (count <= 0)
                return;
            received.append(buffer, count);
        }
    };
    ASSERT_TRUE(veloran::test::waitFor([&] {
        drain();
        return firstWritten && secondWritten;
    }));
    // Picks up bytes that arrived between the last read and the moment both flags were seen.
    drain();
    const QStringList lines
        = QString::fromUtf8(received).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << received.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] first")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] second")));
}

TEST_F(AppLogServiceTest, UncreatableFolderLeavesLoggingOffWithOneConsoleLine)
{
    // Under a regular file nothing can be created, whoever runs the test.
    QTemporaryFile blocker;
    ASSERT_TRUE(blocker.open());
    service = makeService(blocker.fileName() + QStringLiteral("/sub"));
    // Captures the console from before initialize, where the one expected line is printed.
    DebugPrintCapture console;

    awaitTask(service->initialize());
    awaitTask(service->log(QStringLiteral("goes nowhere")));

    EXPECT_FALSE(service->logsDirectory().has_value());
    // One line for the failed initialisation and none for the entry logged after it.
    ASSERT_EQ(console.lines.size(), 1);
    EXPECT_TRUE(console.lines.first().startsWith(
        QStringLiteral("AppLogService.initialize failed; file logging disabled: ")))
        << console.lines.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(blocker.fileName() + QStringLiteral("/sub/logs")));

    // Without a folder the answer is false, and no program is started.
    EXPECT_FALSE(awaitTask(service->openLogsFolder()));
    EXPECT_TRUE(processes.calls.isEmpty());
}

TEST_F(AppLogServiceTest, GlobalHooksLogAndPassOnToWhatWasInstalledBefore)
{
    awaitTask(service->initialize());
    // Put in place before the service's hooks, like the two handlers below, so that it is what the
    // service finds and passes on to.
    DebugPrintCapture console;
    QStringList reportedBefore;
    const veloran::ErrorReporter outerReporter
        = veloran::setErrorReporter([&](const QString& error, const QString& stack) {
              reportedBefore.append(error + '|' + stack);
          });
    QStringList uncaughtBefore;
    const veloran::UncaughtErrorHandler outerUncaught
        = veloran::setUncaughtErrorHandler([&](const QString& error, const QString& stack) {
              uncaughtBefore.append(error + '|' + stack);
              return true;
          });
    // Drops messages from earlier tests and from the set-up above.
    qtMessagesPassedOn().clear();

    service->installGlobalHandlers();
    // The second call must change nothing. Hooks stacked twice would log and pass on each message
    // twice, which the exact counts below would show.
    service->installGlobalHandlers();
    EXPECT_TRUE(service->handlersInstalled());

    veloran::debugPrint(QStringLiteral("[PdfDownload] refreshed"));
    veloran::reportError(QStringLiteral("layout overflow"), QStringLiteral("#0 paint"));
    qWarning("careful: %d", 7);
    veloran::reportUncaughtError(QStringLiteral("disk full"), QStringLiteral("#0 save"));
    awaitTask(service->flushAndClose());

    // Each source reached the console or the handler before exactly once.
    EXPECT_EQ(console.lines, QStringList {QStringLiteral("[PdfDownload] refreshed")});
    EXPECT_EQ(reportedBefore, QStringList {QStringLiteral("layout overflow|#0 paint")});
    EXPECT_EQ(uncaughtBefore, QStringList {QStringLiteral("disk full|#0 save")});
    // Counts this text instead of comparing the list, as Qt may send messages of its own.
    EXPECT_EQ(qtMessagesPassedOn().count(QStringLiteral("careful: 7")), 1);

    const QString log = QString::fromUtf8(readFile(logPath()));
    const QStringList expected = {
        QStringLiteral("] [PdfDownload] refreshed\n"),
        QStringLiteral("] FrameworkError: layout overflow\n#0 paint\n"),
        QStringLiteral("] FrameworkError: Qt warning: careful: 7\n"),
        QStringLiteral("] Unhandled platform error: disk full\n#0 save\n"),
    };
    // Each search starts where the previous entry was found, so a wrong order shows up as a
    // missing entry. The announcement precedes them, so even the first position is above 0.
    qsizetype from = 0;
    for (const QString& entry : expected) {
        const qsizetype at = log.indexOf(entry, from);
        EXPECT_GT(at, from) << "missing or out of order: " << entry.toStdString();
        EXPECT_EQ(log.count(entry), 1) << entry.toStdString();
        // A missing entry gives -1; the maximum keeps the last good position for the entries that
        // follow.
        from = std::max(from, at);
    }

    // Hooks come off in the reverse order of going on: the service's first, then the test's
    // handlers, which capture local lists and must not stay installed after the test.
    service.reset(); // puts the earlier hooks back
    veloran::setErrorReporter(outerReporter);
    veloran::setUncaughtErrorHandler(outerUncaught);
}

TEST_F(AppLogServiceTest, OpenersPassArgumentListsAndAnswerSuccess)
{
    awaitTask(service->initialize());

    struct Case
    {
        int exitCode;
        bool throws;
        bool expected;
    };
    // The last row has exit code 0 but throws, so a program that cannot start counts as a failure
    // whatever its code.
    const Case cases[] = {{0, false, true}, {1, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        processes = {};
        processes.exitCode = c.exitCode;
        processes.throws = c.throws;
        EXPECT_EQ(awaitTask(service->openLogsFolder()), c.expected);
        ASSERT_EQ(processes.calls.size(), 1);
        EXPECT_EQ(processes.calls[0].executable, QStringLiteral("xdg-open"));
        EXPECT_EQ(processes.calls[0].arguments, QStringList {logsFolder()});
    }

    // The file manager selects the file; the folder is opened only when it declines.
    const QString messy = m_support.path() + QStringLiteral("//logs/./old/../veloran.log");
    processes = {};
    revealer.accepts = true;
    EXPECT_TRUE(awaitTask(service->revealFile(messy)));
    ASSERT_EQ(revealer.urls.size(), 1);
    EXPECT_EQ(revealer.urls[0], QUrl::fromLocalFile(logPath()));
    EXPECT_TRUE(processes.calls.isEmpty());

    revealer.accepts = false;
    processes.exitCode = 0;
    EXPECT_TRUE(awaitTask(service->revealFile(messy)));
    ASSERT_EQ(processes.calls.size(), 1);
    EXPECT_EQ(processes.calls[0].executable, QStringLiteral("xdg-open"));
    EXPECT_EQ(processes.calls[0].arguments, QStringList {logsFolder()});

    // The file manager still declines, so the answer now rests on the program's exit code.
    processes.exitCode = 3;
    EXPECT_FALSE(awaitTask(service->revealFile(messy)));
}

TEST(AppLogProcessRunner, AnswersTheExitCodeOfARealProgram)
{
    struct Case
    {
        QString executable;
        QStringList arguments;
        int exitCode;
    };
    // Arguments go to the program as a list, without a shell. "/ /no such" arrives as one path
    // with spaces, which is no folder, so the answer is 1. A program that cannot be started
    // answers -1.
    const Case cases[] = {
        {QStringLiteral("true"), {}, 0},
        {QStringLiteral("false"), {}, 1},
        {QStringLiteral("test"), {QStringLiteral("-d"), QStringLiteral("/")}, 0},
        {QStringLiteral("test"), {QStringLiteral("-d"), QStringLiteral("/ /no such")}, 1},
        {QStringLiteral("/no/such/program"), {}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(awaitTask(veloran::runProcess(c.executable, c.arguments)).exitCode, c.exitCode)
            << c.executable.toStdString() << ' ' << c.arguments.join(' ').toStdString();
    }
}

TEST(AppLogProcessRunner, AProgramStillRunningAfterThirtySecondsIsStoppedAndAnswersMinusOne)
{
    // The time limit runs on the fake clock, so thirty seconds pass without waiting for them.
    veloran::test::FakeClock clock;
    QCoro::Task<veloran::AppLogProcessResult> running
        = veloran::runProcess(QStringLiteral("sleep"), {QStringLiteral("600")}, clock);
    // The program has started and the runner waits for it.
    EXPECT_EQ(clock.activeTimerCount(), 1);
    // One millisecond short of 30000. Posted calls are run next, so that a stop that came too
    // early would be noticed.
    clock.advance(std::chrono::milliseconds(29999));
    veloran::test::runPostedCalls();
    EXPECT_FALSE(running.isReady()) << "stopped before its time";
    clock.advance(std::chrono::milliseconds(1));
    // Answered once the stopped program has ended, long before it would have on its own.
    EXPECT_EQ(awaitTask(std::move(running)).exitCode, -1);
}

TEST(AppLogHostPlatform, TextFormNamesTheValue)
{
    // The text is the type's name, a dot and the value's name.
    EXPECT_EQ(veloran::toString(veloran::AppLogHostPlatform::macOS),
        QStringLiteral("AppLogHostPlatform.macOS"));
    EXPECT_EQ(veloran::toString(veloran::AppLogHostPlatform::linux),
        QStringLiteral("AppLogHostPlatform.linux"));
}

} // namespace
