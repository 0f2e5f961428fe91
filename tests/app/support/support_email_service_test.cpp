/*
 * Runs the support email service in a private home and checks what reaches the mail program, what
 * goes into the archive and what is reported when a step fails. Tests on the shared fixture adjust
 * its options where needed, hand them over with configure, call compose, and compare the result
 * with the traces left behind: the recorded mail arguments, the archive folders and the collected
 * log entries. The last test builds its own services on two real logs to show which log is
 * attached and written to. The zip is read back with unzip and zipinfo, so both must be installed.
 */
#include "app/log/app_log_service.h"
#include "app/support/support_email_service.h"
#include "support_email_fixture.h"

#include <QSysInfo>

namespace veloran::test {

namespace {

using SupportEmailServiceTest = SupportServiceOnPrivateHome;

// The placeholder %1 takes the operating system's name; the other lines are fixed, down to the
// blank line inside the description and the final newline. The success test and the first failure
// scenario both compare with it, which holds the fallback body to the same wording as the one
// sent.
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
    // Each line is 36 to 39 bytes, about 77 kB in all, and repeats nearly the same text, so it
    // must shrink well under compression. The é takes two bytes in UTF-8 and shows up a conversion
    // on the way into the archive.
    QByteArray current;
    for (int i = 0; i < 2000; ++i)
        current += "[2024-05-01T10:00:00.000] line " + QByteArray::number(i) + " é\n";
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), current);
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log.1")), "older\n");

    const SupportComposeResult result = compose();
    EXPECT_EQ(result.status, SupportComposeStatus::nativeComposerLaunched);
    EXPECT_EQ(result.subject, QStringLiteral("[Bug Report] Crash on start"));
    EXPECT_EQ(result.body, expectedBody.arg(QSysInfo::prettyProductName()));
    // The path is dereferenced below, so the test has to stop here when there is none.
    ASSERT_TRUE(result.attachmentPath);
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();

    const QString archive = *result.attachmentPath;
    const QFileInfo folder(QFileInfo(archive).path());
    EXPECT_EQ(QFileInfo(archive).fileName(), QStringLiteral("support-logs.zip"));
    EXPECT_EQ(folder.path(), temporaryDirectory());
    EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("veloran-support-")));
    EXPECT_EQ(permissions(folder.filePath()), 0700u);

    // Comparing the whole list fixes the order and shows that the body, despite its newlines,
    // travels as one argument. The address comes last, after the attachment.
    EXPECT_EQ(recordedArguments(),
        QStringList({"--utf8", "--subject", result.subject, "--body", result.body, "--attach",
            archive, "support@veloran.example"}));

    // Read back by independent tools.
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}).exitCode, 0);
    // The exact output also rules out folder entries and stray files, and puts the current log
    // before the rotated one.
    EXPECT_EQ(run(QStringLiteral("zipinfo"), {QStringLiteral("-1"), archive}).output,
        "veloran.log\nveloran.log.1\n");
    QList<QByteArray> details;
    // The listing has heading and summary lines around the entries. The leading space in the
    // suffix matches a whole file name, and the rotated log needs its own test because its line
    // does not end in "veloran.log".
    for (const QByteArray& line :
        run(QStringLiteral("zipinfo"), {QStringLiteral("-s"), archive}).output.split('\n')) {
        if (line.endsWith(" veloran.log") || line.endsWith(" veloran.log.1"))
            details << line;
    }
    ASSERT_EQ(details.size(), 2);
    for (const QByteArray& line : details) {
        EXPECT_TRUE(line.startsWith("-rw-r--r--")) << line.toStdString();
        // In this listing "unx" marks an entry made under Unix, whose permission bits then count,
        // and "def" begins the names of the deflate variants, whichever level was used.
        EXPECT_TRUE(line.contains(" unx ") && line.contains(" def")) << line.toStdString();
    }
    // With -p unzip writes the bare file contents without headings, so the bytes can be compared
    // directly.
    EXPECT_EQ(
        run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("veloran.log")})
            .output,
        current);
    // A quarter is about 19 kB here, a loose bound that stored, uncompressed entries cannot meet.
    EXPECT_LT(QFileInfo(archive).size(), current.size() / 4) << "not compressed";
}

TEST_F(SupportEmailServiceTest, WithoutLogFilesTheMessageOpensWithoutAttachment)
{
    struct Case
    {
        const char* name;
        std::optional<QString> logs;
        bool includeLogs;
    };
    // The order matters: the last case writes a log file into the folder that "no log file yet"
    // needs empty. Put earlier, it would give that case something to attach.
    const Case cases[] = {
        {"file logging disabled", std::nullopt, true},
        {"log folder missing", home.filePath(QStringLiteral("nowhere")), true},
        {"no log file yet", logsDirectory(), true},
        {"logs not asked for", logsDirectory(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a real log file present, only the user's choice can explain the missing attachment.
        if (!c.includeLogs)
            writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "x\n");
        logs = c.logs;
        const SupportComposeResult result = compose(c.includeLogs);
        EXPECT_EQ(result.status, SupportComposeStatus::nativeComposerLaunched);
        EXPECT_FALSE(result.attachmentPath);
        // The line repeats what the user chose, not what was attached: it says "Yes" in the first
        // three cases although no log file was found.
        EXPECT_TRUE(
            result.body.endsWith(c.includeLogs ? QStringLiteral("\nInclude Log Files: Yes\n")
                                               : QStringLiteral("\nInclude Log Files: No\n")));
        EXPECT_FALSE(recordedArguments().contains(QStringLiteral("--attach")));
        EXPECT_TRUE(archiveFolders().isEmpty());
    }
}

TEST_F(SupportEmailServiceTest, FailuresGiveTheFallbackWithOneLogEntry)
{
    // Without a log file there would be nothing to archive, and the step that is meant to fail
    // would not be reached.
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "x\n");

    // The folder cannot be made private: it goes, and nothing is attached.
    options.archive.ownerOnlyMaker
        = [](const QString&) { return QStringLiteral("Operation not permitted"); };
    service.configure(options);
    SupportComposeResult result = compose();
    EXPECT_EQ(result.status, SupportComposeStatus::fallback);
    EXPECT_FALSE(result.attachmentPath);
    EXPECT_EQ(result.body, expectedBody.arg(QSysInfo::prettyProductName()));
    EXPECT_TRUE(archiveFolders().isEmpty());
    // The archive is made before the mail client is asked, so a failure there ends the request
    // early.
    EXPECT_TRUE(recordedArguments().isEmpty()) << "the mail client was asked";
    ASSERT_EQ(logged.size(), 1);
    // Only the start and the end of the entry are compared, which leaves room for further detail
    // after the system's reason.
    EXPECT_TRUE(logged[0].startsWith(
        QStringLiteral("SupportEmailService: log archive creation failed (Cannot make the folder "
                       "private: Operation not permitted")))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith(QStringLiteral("); showing fallback panel.")));

    // No mail client takes the message: the archive stays for the user to attach by hand.
    logged.clear();
    // This maker does the real work. An empty string means success and other text is the reason
    // for failure, as the entry checked above shows.
    options.archive.ownerOnlyMaker = [](const QString& folder) {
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
    // Arguments left over from the previous scenario would spoil the check below that the mail
    // client was not asked.
    QFile::remove(recordPath());
    // The co_return is not reached, but it makes the lambda a coroutine, so the exception is kept
    // in the task and comes out when the service awaits it, not at the call.
    options.metadataProvider = []() -> QCoro::Task<SupportEmailService::Metadata> {
        throw std::runtime_error("no environment");
        co_return SupportEmailService::Metadata();
    };
    service.configure(options);
    result = compose();
    EXPECT_EQ(result.status, SupportComposeStatus::fallback);
    EXPECT_FALSE(result.attachmentPath);
    // The newlines at both ends pin whole lines, so "App: Unknown" followed by anything else would
    // not pass.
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
    // Unlike a metadata lookup that throws, a null package information costs only the three values
    // it would supply: platform and system are still filled in and the message still opens.
    options.packageInfo = nullptr;
    service.configure(options);
    const SupportComposeResult result = compose(false);
    EXPECT_EQ(result.status, SupportComposeStatus::nativeComposerLaunched);
    EXPECT_TRUE(result.body.contains(
        QStringLiteral("App: Unknown\nVersion: Unknown\nBuild: Unknown\nPlatform: Linux\nOS: %1\n")
            .arg(QSysInfo::prettyProductName())));
    // With an empty name the expected text would end in a bare "OS: " and prove nothing about the
    // system line.
    EXPECT_FALSE(QSysInfo::prettyProductName().isEmpty());
}

TEST_F(SupportEmailServiceTest, RevealsOnlyARealPathAndReportsFailures)
{
    QStringList revealed;
    bool throws = false;
    // The outer lambda has no co_await or co_return, so its exception leaves the call itself
    // rather than the returned task. The inner one is a coroutine that takes its answer as a
    // parameter, which is copied into its frame and outlives the temporary lambda.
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
    // An empty path gives false without calling the revealer. A revealer that answers false is
    // passed on without a log entry; only one that throws adds an entry, and it too ends in false.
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

namespace {

// As a coroutine, thanks to the co_return, it fails when awaited, which stands for a mail step
// that breaks after the archive was made.
QCoro::Task<> noMailClient(QString, QString, QString, QStringList)
{
    throw std::runtime_error("no mail client");
    co_return;
}

// Flushing first puts pending entries on disk before the file is read. The log must be
// initialized, since its folder is dereferenced. The loop below calls this once per round for each
// log, so a log has to accept entries again after it was closed.
QString logText(AppLogService& log)
{
    awaitTask(log.flushAndClose());
    return QString::fromUtf8(readFile(QDir(*log.logsDirectory()).filePath("veloran.log")));
}

} // namespace

// The service attaches the files of the log it is handed and writes its failures there, never to
// the run's log: one made without a log attaches nothing and records nothing.
TEST(SupportEmailServiceLog, UsesTheLogItIsHandedAndNoOther)
{
    QTemporaryDir runHome;
    QTemporaryDir ownHome;
    QTemporaryDir temporary;
    AppLogService& runLog = AppLogService::instance();
    AppLogService::Options runLogOptions;
    runLogOptions.supportDirectoryProvider = [&] { return runHome.path(); };
    runLog.configure(runLogOptions);
    awaitTask(runLog.initialize());
    AppLogService::Options ownLogOptions;
    ownLogOptions.supportDirectoryProvider = [&] { return ownHome.path(); };
    AppLogService ownLog(ownLogOptions);
    awaitTask(ownLog.initialize());
    const QString failure = QStringLiteral("SupportEmailService: composer/platform step failed");

    struct Case
    {
        const char* name;
        AppLogService* log;
    };
    // The round without a log comes first because it expects no failure in the own log; after the
    // other round that text would already be there.
    const Case cases[] = {{"without a log", nullptr}, {"with its own log", &ownLog}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupportEmailService::Options options;
        options.log = c.log;
        options.emailInvoker = &noMailClient;
        options.archive.temporaryDirectoryProvider = [&] { return temporary.path(); };
        SupportEmailService service(options);
        const SupportComposeResult result = awaitTask(service.composeSupportEmail(
            SupportRequestType::bugReport, QStringLiteral("Crash"), QString(), true));
        EXPECT_EQ(result.status, SupportComposeStatus::fallback);
        ASSERT_EQ(result.attachmentPath.has_value(), c.log != nullptr);
        if (c.log) {
            const QString attached = QString::fromUtf8(run(QStringLiteral("unzip"),
                {QStringLiteral("-p"), *result.attachmentPath, QStringLiteral("veloran.log")})
                                                           .output);
            // The log text names the home it was started in, which tells the two logs apart
            // although both files have the same name.
            EXPECT_TRUE(attached.contains(ownHome.path())) << attached.toStdString();
            EXPECT_FALSE(attached.contains(runHome.path())) << attached.toStdString();
        }
        EXPECT_EQ(logText(ownLog).contains(failure), c.log != nullptr);
        EXPECT_FALSE(logText(runLog).contains(failure));
        if (!c.log) {
            EXPECT_FALSE(awaitTask(service.revealOrShareAttachment(QStringLiteral("/nowhere"))));
        }
        // Called in both rounds, so it also has to cope with a service that made no archive.
        awaitTask(service.deleteLogsArchive());
    }
}

} // namespace veloran::test
