// The real program, started as the user starts it, with its folders in a private home.

#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ProgramStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("veloran"));
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the veloran program first";
        for (const char* folder : {"config", "data", "cache", "tmp"})
            QDir().mkpath(home.filePath(QString::fromLatin1(folder)));
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString dataFolder() const
    {
        return home.filePath(QStringLiteral("data/com.corvessa.veloran"));
    }
    QString logFile() const { return dataFolder() + QStringLiteral("/logs/veloran.log"); }

    void start() { start(process); }
    void start(QProcess& started)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(
            QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        started.setProcessEnvironment(environment);
        started.setProgram(program);
        started.start();
        ASSERT_TRUE(started.waitForStarted(10000));
    }

    // Everything the program has written to stderr so far.
    QByteArray errors()
    {
        errorText += process.readAllStandardError();
        return errorText;
    }

    // Until the program has started up: both documents' refreshes failed into its log.
    bool startedUp(int refreshFailures = 2) const
    {
        return veloran::test::waitFor(
            [&] {
                return count(readLog(), "[PdfDownload] PdfDownload error: ") >= refreshFailures;
            },
            veloran::test::waitLimitMs);
    }

    int count(const QByteArray& text, const QByteArray& needle) const { return text.count(needle); }

    // SIGTERM, as the session or `kill` sends it; answers the exit code.
    int terminate()
    {
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }

    QByteArray readLog() const
    {
        QFile file(logFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir home;
    QString program;
    QProcess process;
    QByteArray errorText;
};

} // namespace

TEST_F(ProgramStart, OfflineStartRunsAndEndsNormallyOnSigterm)
{
    start();
    // The download server of a test build does not exist: each document's refresh fails
    // once, into the log that start-up opened.
    const QByteArray failure = "[PdfDownload] PdfDownload error: ";
    EXPECT_TRUE(veloran::test::waitFor(
        [&] { return count(readLog(), failure) >= 2; }, veloran::test::waitLimitMs))
        << readLog().toStdString() << process.readAllStandardError().toStdString();

    EXPECT_EQ(terminate(), 0) << process.readAllStandardError().toStdString();
    // The whole run's log, complete once the program has ended: no refresh ran twice.
    EXPECT_EQ(count(readLog(), failure), 2) << readLog().toStdString();
}

// A document cache that cannot even be inspected keeps nothing from starting: both
// documents start as not cached and the inspection's failure reaches the log file.
TEST_F(ProgramStart, AnUnreadableDocumentCacheStillStartsAndIsLogged)
{
    // The documents' cache folder cannot be made: a file stands in its place.
    QDir().mkpath(dataFolder());
    QFile blocker(dataFolder() + QStringLiteral("/pdf"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    start();
    const QByteArray failure
        = "[PdfDownload] PdfDownload error: Brindlebook cache check failed: could not create ";
    EXPECT_TRUE(veloran::test::waitFor(
        [&] { return readLog().contains(failure); }, veloran::test::waitLimitMs))
        << readLog().toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(readLog().contains("/pdf")) << readLog().toStdString();
    EXPECT_FALSE(process.readAllStandardError().contains("Uncaught error: "));

    EXPECT_EQ(terminate(), 0) << process.readAllStandardError().toStdString();
}

// One program per user: a second start (a second click, the terminal) brings the running
// window to the front and ends, so two runs never overwrite each other's settings or
// documents.
TEST_F(ProgramStart, ASecondStartBringsTheRunningOneToTheFrontAndEnds)
{
    start();
    ASSERT_TRUE(startedUp()) << readLog().toStdString() << errors().toStdString();

    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        QProcess second;
        start(second);
        ASSERT_TRUE(second.waitForFinished(veloran::test::waitLimitMs))
            << "a second copy kept running";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.readAllStandardError().contains(
            "Veloran is already running; its window was brought to the front."));
        EXPECT_TRUE(veloran::test::waitFor([&] {
            return errors().count("another start was handed over to this window") == again;
        })) << errors().toStdString();
    }
    EXPECT_EQ(process.state(), QProcess::Running);
    // Only the first run's refreshes ran.
    EXPECT_EQ(terminate(), 0) << errors().toStdString();
    EXPECT_EQ(count(readLog(), "[PdfDownload] PdfDownload error: "), 2) << readLog().toStdString();
}

// A run that was killed leaves its lock and socket behind; the next start takes their place,
// and a start after it finds that one.
TEST_F(ProgramStart, AStartAfterAKilledRunTakesItsPlace)
{
    start();
    ASSERT_TRUE(startedUp()) << readLog().toStdString() << errors().toStdString();
    process.kill();
    ASSERT_TRUE(process.waitForFinished(20000));
    ASSERT_TRUE(QFile::exists(dataFolder() + QStringLiteral("/instance.lock")));

    errorText.clear();
    start();
    ASSERT_TRUE(startedUp(4)) << readLog().toStdString() << errors().toStdString();
    QProcess later;
    start(later);
    ASSERT_TRUE(later.waitForFinished(veloran::test::waitLimitMs)) << "a second copy kept running";
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(veloran::test::waitFor([&] {
        return errors().contains("another start was handed over to this window");
    })) << errors().toStdString();
    EXPECT_EQ(terminate(), 0) << errors().toStdString();
}
