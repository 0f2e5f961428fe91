#include "app/support/support_email_service.h"
#include "platform/package_info.h"
#include "platform/xdg_mail_composer.h"
#include "support/await.h"
#include "support/fake_package_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veloran;
using veloran::test::awaitTask;

namespace {

struct ProcessRun
{
    int exitCode = -1;
    QByteArray output;
};

ProcessRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput()};
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the modification time of the entry itself (a link is not followed).
void setAge(const QString& path, std::chrono::hours age)
{
    const time_t when
        = time(nullptr) - std::chrono::duration_cast<std::chrono::seconds>(age).count();
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(
        utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

mode_t permissions(const QString& path)
{
    struct stat status
    {
    };
    lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// A service on a private home: its own log folder and temporary folder, the real mail
// composer running a fake `xdg-email` found first on PATH, and a recording error log.
class SupportEmailServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(logsDirectory());
        QDir().mkpath(temporaryDirectory());
        QDir().mkpath(binDirectory());
        installFakeXdgEmail(0);
        previousPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(binDirectory()) + ':' + previousPath);

        options.mailComposer = std::make_shared<XdgMailComposer>();
        options.packageInfo = std::make_shared<test::FakePackageInfo>(QStringLiteral("2.1.0"), 57);
        options.logsDirectoryProvider = [this] { return logs; };
        options.temporaryDirectoryProvider = [this] { return temporaryDirectory(); };
        options.errorLogger = [this](QString message, QString) {
            logged << message;
            return done();
        };
        service.configure(options);
        logs = logsDirectory();
    }

    void TearDown() override { qputenv("PATH", previousPath); }

    static QCoro::Task<> done() { co_return; }

    QString logsDirectory() const { return home.filePath(QStringLiteral("support/logs")); }
    QString temporaryDirectory() const { return home.filePath(QStringLiteral("tmp")); }
    QString binDirectory() const { return home.filePath(QStringLiteral("bin")); }
    QString recordPath() const { return home.filePath(QStringLiteral("xdg-email-arguments")); }

    // Records its arguments, one per NUL-terminated field, and exits with `exitCode`.
    void installFakeXdgEmail(int exitCode)
    {
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1'\nexit %2\n")
                                   .arg(recordPath())
                                   .arg(exitCode);
        const QString path = QDir(binDirectory()).filePath(QStringLiteral("xdg-email"));
        QFile::remove(path);
        writeFile(path, script.toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QStringList recordedArguments() const
    {
        QByteArray bytes = readFile(recordPath());
        if (bytes.isEmpty())
            return {};
        bytes.chop(1);
        QStringList arguments;
        for (const QByteArray& field : bytes.split('\0'))
            arguments << QString::fromUtf8(field);
        return arguments;
    }

    QStringList archiveFolders() const
    {
        return QDir(temporaryDirectory())
            .entryList({QStringLiteral("veloran-support-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    SupportComposeResult compose(bool includeLogs = true)
    {
        return awaitTask(service.composeSupportEmail(SupportRequestType::bugReport,
            QStringLiteral("  Crash on start \n"), QStringLiteral("\n Line one\n\nLine two  \n"),
            includeLogs));
    }

    QTemporaryDir home;
    QByteArray previousPath;
    SupportEmailService::Options options;
    SupportEmailService service;
    std::optional<QString> logs;
    QStringList logged;
};

const QString expectedBody = QStringLiteral("Support Type: Bug Report\n"
                                            "Support Address: support@veloran.example\n"
                                            "\n"
                                            "Summary: Crash on start\n"
                                            "\n"
                                            "Description:\n"
                                            "Line one\n"
                                            "\n"
                                            "Line two\n"
                                            "\n"
                                            "Environment:\n"
                                            "App: Veloran\n"
                                            "Version: 2.1.0\n"
                                            "Build: 57\n"
                                            "Platform: Linux\n"
                                            "OS: %1\n"
                                            "Include Log Files: Yes\n");

} // namespace

TEST_F(SupportEmailServiceTest, OpensTheMessageWithTheLogsZippedInAnOwnerOnlyFolder)
{
    QByteArray current;
    for (int i = 0; i < 2000; ++i)
        current += "[2024-05-01T10:00:00.000] line " + QByteArray::number(i) + " é\n";
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), current);
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log.1")), "older\n");

    const SupportComposeResult result = compose();
    EXPECT_EQ(result.status, SupportComposeStatus::nativeComposerLaunched);
    EXPECT_EQ(result.subject, QStringLiteral("[Bug Report] Crash on start"));
    EXPECT_EQ(result.body, expectedBody.arg(QSysInfo::prettyProductName()));
    ASSERT_TRUE(result.attachmentPath);
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();

    const QString archive = *result.attachmentPath;
    const QFileInfo folder(QFileInfo(archive).path());
    EXPECT_EQ(QFileInfo(archive).fileName(), QStringLiteral("support-logs.zip"));
    EXPECT_EQ(folder.path(), temporaryDirectory());
    EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("veloran-support-")));
    EXPECT_EQ(permissions(folder.filePath()), 0700u);

    EXPECT_EQ(recordedArguments(),
        QStringList({"--utf8", "--subject", result.subject, "--body", result.body, "--attach",
            archive, "support@veloran.example"}));

    // Read back by independent tools.
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}).exitCode, 0);
    EXPECT_EQ(run(QStringLiteral("zipinfo"), {QStringLiteral("-1"), archive}).output,
        "veloran.log\nveloran.log.1\n");
    QList<QByteArray> details;
    for (const QByteArray& line :
        run(QStringLiteral("zipinfo"), {QStringLiteral("-s"), archive}).output.split('\n')) {
        if (line.endsWith(" veloran.log") || line.endsWith(" veloran.log.1"))
            details << line;
    }
    ASSERT_EQ(details.size(), 2);
    for (const QByteArray& line : details) {
        EXPECT_TRUE(line.startsWith("-rw-r--r--")) << line.toStdString();
        EXPECT_TRUE(line.contains(" unx ") && line.contains(" def")) << line.toStdString();
    }
    EXPECT_EQ(
        run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("veloran.log")})
            .output,
        current);
    EXPECT_LT(QFileInfo(archive).size(), current.size() / 4) << "not compressed";
}

TEST_F(SupportEmailServiceTest, ASecondRequestReplacesTheArchiveInTheSameFolder)
{
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "first run\n");
    const SupportComposeResult first = compose();
    ASSERT_TRUE(first.attachmentPath);

    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "second run\n");
    const SupportComposeResult second = compose();
    EXPECT_EQ(second.attachmentPath, first.attachmentPath);
    EXPECT_EQ(archiveFolders().size(), 1);
    EXPECT_EQ(run(QStringLiteral("zipinfo"), {QStringLiteral("-1"), *second.attachmentPath}).output,
        "veloran.log\n");
    EXPECT_EQ(run(QStringLiteral("unzip"),
                  {QStringLiteral("-p"), *second.attachmentPath, QStringLiteral("veloran.log")})
                  .output,
        "second run\n");

    // A folder removed behind the service's back is replaced by a new one.
    QDir(QFileInfo(*second.attachmentPath).path()).removeRecursively();
    const SupportComposeResult third = compose();
    ASSERT_TRUE(third.attachmentPath);
    EXPECT_NE(third.attachmentPath, first.attachmentPath);
    EXPECT_TRUE(QFileInfo::exists(*third.attachmentPath));
}

TEST_F(SupportEmailServiceTest, WithoutLogFilesTheMessageOpensWithoutAttachment)
{
    struct Case
    {
        const char* name;
        std::optional<QString> logs;
        bool includeLogs;
    };
    const Case cases[] = {
        {"file logging disabled", std::nullopt, true},
        {"log folder missing", home.filePath(QStringLiteral("nowhere")), true},
        {"no log file yet", logsDirectory(), true},
        {"logs not asked for", logsDirectory(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.includeLogs)
            writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "x\n");
        logs = c.logs;
        const SupportComposeResult result = compose(c.includeLogs);
        EXPECT_EQ(result.status, SupportComposeStatus::nativeComposerLaunched);
        EXPECT_FALSE(result.attachmentPath);
        EXPECT_TRUE(
            result.body.endsWith(c.includeLogs ? QStringLiteral("\nInclude Log Files: Yes\n")
                                               : QStringLiteral("\nInclude Log Files: No\n")));
        EXPECT_FALSE(recordedArguments().contains(QStringLiteral("--attach")));
        EXPECT_TRUE(archiveFolders().isEmpty());
    }
}

TEST_F(SupportEmailServiceTest, FailuresGiveTheFallbackWithOneLogEntry)
{
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "x\n");

    // The folder cannot be made private: it goes, and nothing is attached.
    options.ownerOnlyMaker
        = [](const QString&) { return QStringLiteral("Operation not permitted"); };
    service.configure(options);
    SupportComposeResult result = compose();
    EXPECT_EQ(result.status, SupportComposeStatus::fallback);
    EXPECT_FALSE(result.attachmentPath);
    EXPECT_EQ(result.body, expectedBody.arg(QSysInfo::prettyProductName()));
    EXPECT_TRUE(archiveFolders().isEmpty());
    EXPECT_TRUE(recordedArguments().isEmpty()) << "the mail client was asked";
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(
        QStringLiteral("SupportEmailService: log archive creation failed (Cannot make the folder "
                       "private: Operation not permitted")))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith(QStringLiteral("); showing fallback panel.")));

    // No mail client takes the message: the archive stays for the user to attach by hand.
    logged.clear();
    options.ownerOnlyMaker = [](const QString& folder) {
        return chmod(QFile::encodeName(folder).constData(), 0700) == 0 ? QString()
                                                                       : QStringLiteral("failed");
    };
    service.configure(options);
    installFakeXdgEmail(3);
    result = compose();
    EXPECT_EQ(result.status, SupportComposeStatus::fallback);
    ASSERT_TRUE(result.attachmentPath);
    EXPECT_TRUE(QFileInfo::exists(*result.attachmentPath));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(
        QStringLiteral("SupportEmailService: composer/platform step failed (")));

    // The environment cannot be read: every value "Unknown", no archive, no mail client.
    logged.clear();
    QFile::remove(recordPath());
    options.metadataProvider = []() -> QCoro::Task<SupportEmailService::Metadata> {
        throw std::runtime_error("no environment");
        co_return SupportEmailService::Metadata();
    };
    service.configure(options);
    result = compose();
    EXPECT_EQ(result.status, SupportComposeStatus::fallback);
    EXPECT_FALSE(result.attachmentPath);
    for (const char* line : {"\nApp: Unknown\n", "\nVersion: Unknown\n", "\nBuild: Unknown\n",
             "\nPlatform: Unknown\n", "\nOS: Unknown\n", "\nInclude Log Files: Yes\n"}) {
        EXPECT_TRUE(result.body.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_TRUE(recordedArguments().isEmpty());
    EXPECT_EQ(logged,
        QStringList({"SupportEmailService: metadata lookup failed (no environment); showing "
                     "fallback panel."}));
}

TEST_F(SupportEmailServiceTest, MissingPackageInformationStillNamesThePlatform)
{
    options.packageInfo = nullptr;
    service.configure(options);
    const SupportComposeResult result = compose(false);
    EXPECT_EQ(result.status, SupportComposeStatus::nativeComposerLaunched);
    EXPECT_TRUE(result.body.contains(
        QStringLiteral("App: Unknown\nVersion: Unknown\nBuild: Unknown\nPlatform: Linux\nOS: %1\n")
            .arg(QSysInfo::prettyProductName())));
    EXPECT_FALSE(QSysInfo::prettyProductName().isEmpty());
}

TEST_F(SupportEmailServiceTest, RevealsOnlyARealPathAndReportsFailures)
{
    QStringList revealed;
    bool throws = false;
    options.fileRevealer = [&](QString path) -> QCoro::Task<bool> {
        revealed << path;
        if (throws)
            throw std::runtime_error("no file manager");
        return [](bool answer) -> QCoro::Task<bool> { co_return answer; }(
                                   path.endsWith(QLatin1String(".zip")));
    };
    service.configure(options);
    struct Case
    {
        QString path;
        bool throws;
        bool expected;
        int logEntries;
    };
    const Case cases[] = {
        {QString(), false, false, 0},
        {QStringLiteral("/tmp/x/support-logs.zip"), false, true, 0},
        {QStringLiteral("/tmp/x/other"), false, false, 0},
        {QStringLiteral("/tmp/x/support-logs.zip"), true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        revealed.clear();
        logged.clear();
        throws = c.throws;
        EXPECT_EQ(awaitTask(service.revealOrShareAttachment(c.path)), c.expected);
        EXPECT_EQ(revealed.size(), c.path.isEmpty() ? 0 : 1);
        ASSERT_EQ(logged.size(), c.logEntries);
        if (c.logEntries) {
            EXPECT_EQ(logged[0],
                QStringLiteral("SupportEmailService: reveal/share failed (no file manager); "
                               "showing fallback panel."));
        }
    }
}

TEST_F(SupportEmailServiceTest, DeletesThisRunsArchiveOnce)
{
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "x\n");
    const SupportComposeResult result = compose();
    ASSERT_TRUE(result.attachmentPath);
    const QString folder = QFileInfo(*result.attachmentPath).path();
    EXPECT_EQ(service.cachedArchiveDirectory(), folder);

    // Both calls start before either is awaited, as the quit and close paths may.
    QCoro::Task<> first = service.deleteLogsArchive();
    QCoro::Task<> second = service.deleteLogsArchive();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(service.cachedArchiveDirectory());
    EXPECT_TRUE(logged.isEmpty());

    const SupportComposeResult next = compose();
    ASSERT_TRUE(next.attachmentPath);
    EXPECT_NE(QFileInfo(*next.attachmentPath).path(), folder);
}

TEST_F(SupportEmailServiceTest, StartUpCleanupRemovesOnlyOwnFoldersOlderThanADay)
{
    using std::chrono::hours;
    const QDir tmp(temporaryDirectory());
    const auto folderAged = [&](const QString& name, hours age) {
        const QString path = tmp.filePath(name);
        QDir().mkpath(path);
        writeFile(QDir(path).filePath(QStringLiteral("support-logs.zip")), "zip");
        setAge(path, age);
        return path;
    };
    const QString old = folderAged(QStringLiteral("veloran-support-old"), hours(25));
    const QString young = folderAged(QStringLiteral("veloran-support-young"), hours(23));
    const QString otherName = folderAged(QStringLiteral("other-support-old"), hours(25));
    const QString file = tmp.filePath(QStringLiteral("veloran-support-file"));
    writeFile(file, "not a folder");
    setAge(file, hours(25));

    // A link with the prefix to an old folder elsewhere: neither is touched.
    const QString target = home.filePath(QStringLiteral("elsewhere"));
    const QString precious = QDir(target).filePath(QStringLiteral("precious.txt"));
    writeFile(precious, "keep me");
    setAge(target, hours(48));
    const QString link = tmp.filePath(QStringLiteral("veloran-support-link"));
    ASSERT_TRUE(QFile::link(target, link));
    setAge(link, hours(48));

    // This run's own folder, however old, stays.
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "x\n");
    const SupportComposeResult result = compose();
    ASSERT_TRUE(result.attachmentPath);
    const QString current = QFileInfo(*result.attachmentPath).path();
    setAge(current, hours(30));

    // Another user's folder stays (only root can make one here).
    std::optional<QString> foreign;
    if (geteuid() == 0) {
        foreign = folderAged(QStringLiteral("veloran-support-foreign"), hours(25));
        ASSERT_EQ(lchown(QFile::encodeName(*foreign).constData(), 65534, 65534), 0);
    }

    const QString legacy = QDir(logsDirectory()).filePath(QStringLiteral("support-logs.zip"));
    writeFile(legacy, "legacy");

    awaitTask(service.deleteStaleLogsArchives());
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(otherName));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(precious), "keep me");
    EXPECT_TRUE(QFileInfo::exists(*result.attachmentPath));
    if (foreign) {
        EXPECT_TRUE(QFileInfo::exists(*foreign));
    }
    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(SupportEmailServiceTest, AnUnreadableTemporaryFolderIsLoggedAfterTheLegacyStep)
{
    const QString legacy = QDir(logsDirectory()).filePath(QStringLiteral("support-logs.zip"));
    writeFile(legacy, "legacy");
    options.temporaryDirectoryProvider
        = [this] { return home.filePath(QStringLiteral("missing")); };
    service.configure(options);

    awaitTask(service.deleteStaleLogsArchives());
    EXPECT_FALSE(QFileInfo::exists(legacy));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral(
        "SupportEmailService: stale log archive cleanup failed (Cannot list the folder: ")))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith(QStringLiteral(").")));
}
