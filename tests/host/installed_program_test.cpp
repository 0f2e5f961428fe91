// The program installed as a desktop application: `cmake --install` into a fresh prefix, then
// started from there the way the launcher starts it, with its folders in a private home.

#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The desktop entry's keys of its [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QStringLiteral("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

class InstalledProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefix.isValid() && home.isValid());
        buildDir = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
                       .canonicalFilePath();
        ASSERT_TRUE(QFileInfo::exists(buildDir + QStringLiteral("/cmake_install.cmake")))
            << "not a build folder: " << buildDir.toStdString();
        cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        ASSERT_FALSE(cmake.isEmpty()) << "cmake is missing (scripts/install-deps installs it)";
        for (const char* folder : {"config", "data", "cache", "tmp"})
            QDir().mkpath(home.filePath(QString::fromLatin1(folder)));
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    void install()
    {
        QProcess step;
        step.setProcessChannelMode(QProcess::MergedChannels);
        step.start(cmake,
            {QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), prefix.path()});
        ASSERT_TRUE(step.waitForFinished(300000));
        ASSERT_EQ(step.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(step.exitCode(), 0) << step.readAll().toStdString();
    }

    void start(const QString& path)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nothing may come from the build: the installed program finds its own libraries.
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(
            QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home.path());
        program.start(path, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    QByteArray readLog() const
    {
        QFile file(home.filePath(QStringLiteral("data/com.corvessa.veloran/logs/veloran.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The files the running program has mapped: its executable and every loaded library.
    QByteArray mappedFiles() const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    }

    QTemporaryDir prefix;
    QTemporaryDir home;
    QString buildDir;
    QString cmake;
    QProcess program;
};

} // namespace

TEST_F(InstalledProgram, InstallsWhereTheDesktopFindsItAndStartsFromThere)
{
    install();

    // The command, a link into the program's own folder with its helper and libraries.
    const QFileInfo command(prefix.filePath(QStringLiteral("bin/veloran")));
    ASSERT_TRUE(command.exists() && command.isExecutable()) << command.filePath().toStdString();
    const QFileInfo real(command.canonicalFilePath());
    const QString folder = real.absolutePath();
    EXPECT_TRUE(folder.startsWith(QFileInfo(prefix.path()).canonicalFilePath() + "/lib"))
        << folder.toStdString();
    for (const char* name : {"veloran", "veloran-pdf-text"})
        EXPECT_TRUE(QFileInfo(folder + '/' + QLatin1String(name)).isExecutable()) << name;
    for (const char* name :
        {"libApp.so", "libengine.so", "libplatform.so", "libpdfview.so", "libhost_core.so"})
        EXPECT_TRUE(QFileInfo(folder + '/' + QLatin1String(name)).isFile()) << name;

    // The launcher's entry names the installed command and the installed icon.
    const QMap<QString, QString> entry = desktopEntry(
        prefix.filePath(QStringLiteral("share/applications/com.corvessa.veloran.desktop")));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Veloran"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), '"' + command.absoluteFilePath() + '"');
    EXPECT_EQ(entry.value(QStringLiteral("TryExec")), command.absoluteFilePath());
    // The window's class, which the desktop matches to the entry.
    EXPECT_EQ(
        entry.value(QStringLiteral("StartupWMClass")), QStringLiteral("com.corvessa.veloran"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("com.corvessa.veloran"));
    const QImage icon(prefix.filePath(
        QStringLiteral("share/icons/hicolor/512x512/apps/com.corvessa.veloran.png")));
    EXPECT_EQ(icon.size(), QSize(512, 512));

    // The helper runs from there: given no document, it ends without a loader error.
    QProcess helper;
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(folder + QStringLiteral("/veloran-pdf-text"), {});
    ASSERT_TRUE(helper.waitForStarted(10000));
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(20000));
    EXPECT_FALSE(helper.readAll().contains("error while loading shared libraries"));

    // Started through the command, the program shows its first frame (the release check
    // runs after it, and fails here: no download server), using the installed libraries.
    start(command.absoluteFilePath());
    const QByteArray afterFirstFrame = "[UpdateCheck] check failed: ";
    EXPECT_TRUE(veloran::test::waitFor(
        [&] { return readLog().contains(afterFirstFrame); }, veloran::test::waitLimitMs))
        << readLog().toStdString() << program.readAllStandardError().toStdString();
    const QByteArray maps = mappedFiles();
    for (const char* name : {"/veloran\n", "/libApp.so\n", "/libengine.so\n", "/libpdfview.so\n"})
        EXPECT_TRUE(maps.contains((folder + QLatin1String(name)).toUtf8())) << name;
    EXPECT_FALSE(maps.contains((buildDir + QStringLiteral("/bin/")).toUtf8()))
        << "a library came from the build folder";

    // SIGTERM, as the session sends it: a clean end.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(readLog().contains("Uncaught error")) << readLog().toStdString();
}

// A build configured as the README's installation does makes what it installs, not the
// development tools beside it.
TEST_F(InstalledProgram, AReleaseBuildMakesNoDevelopmentTool)
{
    QTemporaryDir release;
    ASSERT_TRUE(release.isValid());
    QProcess step;
    step.setProcessChannelMode(QProcess::MergedChannels);
    step.start(cmake,
        {QStringLiteral("-S"), QStringLiteral(VELORAN_SOURCE_DIR), QStringLiteral("-B"),
            release.path(), QStringLiteral("-G"), QStringLiteral("Ninja"),
            QStringLiteral("-DCMAKE_BUILD_TYPE=Release"),
            QStringLiteral("-DVELORAN_BUILD_TESTS=OFF"),
            QStringLiteral("-DVELORAN_BUILD_BENCHMARKS=OFF")});
    ASSERT_TRUE(step.waitForFinished(300000));
    ASSERT_EQ(step.exitCode(), 0) << step.readAll().toStdString();

    // Every command the default build runs, without running any.
    step.start(QStringLiteral("ninja"),
        {QStringLiteral("-C"), release.path(), QStringLiteral("-t"), QStringLiteral("commands"),
            QStringLiteral("all")});
    ASSERT_TRUE(step.waitForFinished(300000));
    const QByteArray plan = step.readAll();
    ASSERT_EQ(step.exitCode(), 0) << plan.toStdString();
    EXPECT_TRUE(plan.contains("bin/veloran-pdf-text")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("veloran_screenshots")) << plan.toStdString();
}
