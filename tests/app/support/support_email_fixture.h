#pragma once

// A support e-mail service on a private home, shared by the tests of the service and of its
// log archive, and the tools for a fake mail program that the support page's tests use too.

#include "app/support/support_email_service.h"
#include "platform/xdg_mail_composer.h"
#include "support/await.h"
#include "support/fake_package_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veloran::test {

struct ProcessRun
{
    int exitCode = -1;
    QByteArray output;
};

inline ProcessRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput()};
}

inline void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the modification time of the entry itself (a link is not followed).
inline void setAge(const QString& path, std::chrono::hours age)
{
    const time_t when
        = time(nullptr) - std::chrono::duration_cast<std::chrono::seconds>(age).count();
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(
        utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

// Writes `script` as a program only its owner may run.
inline void writeExecutable(const QString& path, const QString& script)
{
    QFile::remove(path);
    writeFile(path, script.toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The arguments a fake mail program recorded in `path`, one per NUL-terminated field; none
// before it ran.
inline QStringList recordedMailArguments(const QString& path)
{
    QByteArray bytes = readFile(path);
    if (bytes.isEmpty())
        return {};
    bytes.chop(1);
    QStringList arguments;
    for (const QByteArray& field : bytes.split('\0'))
        arguments << QString::fromUtf8(field);
    return arguments;
}

// The support archive folders in `temporary`.
inline QStringList supportArchiveFolders(const QString& temporary)
{
    return QDir(temporary).entryList(
        {QString::fromLatin1(SupportLogArchive::folderPrefix) + QLatin1Char('*')},
        QDir::Dirs | QDir::NoDotAndDotDot);
}

inline mode_t permissions(const QString& path)
{
    struct stat status
    {
    };
    lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// A service on a private home: its own log folder and temporary folder, the real mail
// composer running a fake `xdg-email` found first on PATH, and a recording error log.
class SupportServiceOnPrivateHome : public ::testing::Test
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
        options.archive.temporaryDirectoryProvider = [this] { return temporaryDirectory(); };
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
        writeExecutable(QDir(binDirectory()).filePath(QStringLiteral("xdg-email")), script);
    }

    QStringList recordedArguments() const { return recordedMailArguments(recordPath()); }
    QStringList archiveFolders() const { return supportArchiveFolders(temporaryDirectory()); }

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

} // namespace veloran::test
