/*
 * Follows the log archive through its life: made by a request, replaced by the next one, deleted
 * when the run ends, and swept up at a later start if it was left behind. The service remembers
 * one folder per run, and the tests compare that memory with what is really on disk. Ages are set
 * by hand on files and folders, so the one-day limit is tested without waiting.
 */
#include "app/support/support_email_service.h"
#include "support_email_fixture.h"

namespace veloran::test {

namespace {

// The archive as the service keeps it for its requests.
using SupportLogArchiveTest = SupportServiceOnPrivateHome;

} // namespace

TEST_F(SupportLogArchiveTest, ASecondRequestReplacesTheArchiveInTheSameFolder)
{
    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "first run\n");
    const SupportComposeResult first = compose();
    ASSERT_TRUE(first.attachmentPath);

    writeFile(QDir(logsDirectory()).filePath(QStringLiteral("veloran.log")), "second run\n");
    const SupportComposeResult second = compose();
    // The path stays the same, so the two checks on names and contents below are needed to show
    // that the zip was written anew and not extended or left as it was.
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
    // The remembered folder no longer exists, so the service has to notice this and make another
    // instead of failing on the old path.
    const SupportComposeResult third = compose();
    ASSERT_TRUE(third.attachmentPath);
    EXPECT_NE(third.attachmentPath, first.attachmentPath);
    EXPECT_TRUE(QFileInfo::exists(*third.attachmentPath));
}

TEST_F(SupportLogArchiveTest, DeletesThisRunsArchiveOnce)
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

    // After the deletion the service is still usable: the next request makes a folder of its own
    // under a new name.
    const SupportComposeResult next = compose();
    ASSERT_TRUE(next.attachmentPath);
    EXPECT_NE(QFileInfo(*next.attachmentPath).path(), folder);
}

TEST_F(SupportLogArchiveTest, StartUpCleanupRemovesOnlyOwnFoldersOlderThanADay)
{
    using std::chrono::hours;
    const QDir tmp(temporaryDirectory());
    // The age is set last, because creating the zip inside the folder would renew the folder's
    // modification time.
    const auto folderAged = [&](const QString& name, hours age) {
        const QString path = tmp.filePath(name);
        QDir().mkpath(path);
        writeFile(QDir(path).filePath(QStringLiteral("support-logs.zip")), "zip");
        setAge(path, age);
        return path;
    };
    // 25 and 23 hours lie on either side of the 24-hour limit, so of these two only the first may
    // go. The next two are old enough but lack the prefix or are not a folder.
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
    // At 30 hours the folder passes the age and name tests, so only being this run's own can save
    // it.
    setAge(current, hours(30));

    // Another user's folder stays (only root can make one here).
    std::optional<QString> foreign;
    // Giving a folder to another owner needs root. For other users foreign stays empty and its
    // check is skipped.
    if (geteuid() == 0) {
        foreign = folderAged(QStringLiteral("veloran-support-foreign"), hours(25));
        ASSERT_EQ(lchown(QFile::encodeName(*foreign).constData(), 65534, 65534), 0);
    }

    // The archive in the logs folder is removed by its place and name: it was written just now, so
    // age plays no part.
    const QString legacy = QDir(logsDirectory()).filePath(QStringLiteral("support-logs.zip"));
    writeFile(legacy, "legacy");

    awaitTask(service.deleteStaleLogsArchives());
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(otherName));
    EXPECT_TRUE(QFileInfo::exists(file));
    // Asking whether the path exists would follow the link and answer for its target, so the link
    // itself is tested.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(precious), "keep me");
    EXPECT_TRUE(QFileInfo::exists(*result.attachmentPath));
    if (foreign) {
        EXPECT_TRUE(QFileInfo::exists(*foreign));
    }
    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(SupportLogArchiveTest, AnUnreadableTemporaryFolderIsLoggedAfterTheLegacyStep)
{
    const QString legacy = QDir(logsDirectory()).filePath(QStringLiteral("support-logs.zip"));
    writeFile(legacy, "legacy");
    options.archive.temporaryDirectoryProvider
        = [this] { return home.filePath(QStringLiteral("missing")); };
    service.configure(options);

    awaitTask(service.deleteStaleLogsArchives());
    // The listing fails, yet the legacy file is gone, so that step must not depend on the
    // temporary folder.
    EXPECT_FALSE(QFileInfo::exists(legacy));
    ASSERT_EQ(logged.size(), 1);
    // The text between the two checked ends is the system's own reason, which may differ between
    // machines.
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral(
        "SupportEmailService: stale log archive cleanup failed (Cannot list the folder: ")))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith(QStringLiteral(").")));
}

} // namespace veloran::test
