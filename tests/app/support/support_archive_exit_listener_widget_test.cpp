/*
 * Ends a run in three ways, through a real window, delegate and signal watcher, and checks that
 * the support archive is gone and the last setting is on disk by the time the delegate's quit
 * callback runs. Each round installs the listener, makes an archive, wires the host and then
 * requests the exit. The callback records both facts itself, since a cleanup that came later would
 * be too late in a real program. The listener sits in the process-wide exit gate, so it has to be
 * removed after the test.
 */
#include "app/log/app_log_service.h"
#include "app/support/support_archive_exit_listener.h"
#include "app/support/support_email_service.h"
#include "engine/exit_gate.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "host/unix_signal_watcher.h"
#include "platform/json_file_preferences_store.h"
#include "support/await.h"
#include "support/wait.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::awaitTask;
using namespace std::chrono_literals;

namespace {

// Takes the mail and finishes at once, so composing counts as launched without a mail program.
QCoro::Task<> mailClientTakesIt(QString, QString, QString, QStringList)
{
    co_return;
}

// The host's window, delegate and signal watcher as the program wires them, with the
// application library left out; the listener is given a support service that writes into a
// private temporary folder, and a log of its own.
class QuitDeletesTheSupportArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Set before a window or delegate exists, so that folders looked up from here on lie in
        // the private home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        const QString logs = home.filePath(QStringLiteral("logs"));
        QDir().mkpath(logs);
        QDir().mkpath(home.filePath(QStringLiteral("tmp")));
        QFile log(QDir(logs).filePath(QStringLiteral("veloran.log")));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        // Gives the archive a log to hold. The file is closed when SetUp ends, before a test makes
        // an archive.
        log.write("[2024-05-01T10:00:00.000] started\n");

        SupportEmailService::Options support;
        // Copies the local path, because the provider is called after SetUp has returned.
        support.logsDirectoryProvider = [logs] { return std::optional<QString>(logs); };
        support.archive.temporaryDirectoryProvider
            = [this] { return home.filePath(QStringLiteral("tmp")); };
        support.emailInvoker = &mailClientTakesIt;
        supportEmail.configure(std::move(support));
    }

    // Runs after a failed assertion too, and before the service and the log that the listener was
    // given are destroyed. After a full run the test has already disposed of the listener, so this
    // second call must find nothing to do.
    void TearDown() override { disposeSupportArchiveExitListener(); }

    // An archive made by a support request of this run.
    QString makeArchive()
    {
        const SupportComposeResult result = awaitTask(supportEmail.composeSupportEmail(
            SupportRequestType::other, QStringLiteral("Quit test"), QString(), true));
        EXPECT_EQ(result.status, SupportComposeStatus::nativeComposerLaunched);
        EXPECT_TRUE(result.attachmentPath);
        // The folder around the attachment, not the file: /a/b/c.zip gives /a/b. The whole folder
        // has to disappear on exit.
        return result.attachmentPath ? QFileInfo(*result.attachmentPath).path() : QString();
    }

    QTemporaryDir home;
    SupportEmailService supportEmail;
    AppLogService log;
};

} // namespace

TEST_F(QuitDeletesTheSupportArchive, OnQuitWindowCloseAndSigterm)
{
    struct Case
    {
        const char* name;
        std::function<void(MainWindow&)> requestExit;
    };
    // The signal goes to the test process itself, so the watcher must exist before this case runs;
    // by default SIGTERM would end the process.
    const Case cases[] = {
        {"the menu's Quit", [](MainWindow& window) { window.quitAction()->trigger(); }},
        {"closing the window", [](MainWindow& window) { window.close(); }},
        {"SIGTERM", [](MainWindow&) { std::raise(SIGTERM); }},
    };
    const QString settingsPath = home.filePath(QStringLiteral("config/preferences.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A change whose write is not due before the exit.
        JsonFilePreferencesStore preferences(settingsPath, 1h);
        // The value is the case's own name, so what an earlier round left in the shared file
        // cannot pass for this round's write.
        ASSERT_TRUE(preferences.setString(QStringLiteral("last"), QString::fromLatin1(c.name)));
        // Start-up installs the listener; a second start replaces it instead of adding one.
        installSupportArchiveExitListener(supportEmail, log, &preferences);
        installSupportArchiveExitListener(supportEmail, log, &preferences);
        ASSERT_TRUE(ExitGate::instance().hasListener());

        const QString folder = makeArchive();
        ASSERT_TRUE(QFileInfo(folder).isDir());

        // Declared before the delegate, whose callback writes to these by reference, so they
        // outlive it.
        int quits = 0;
        // Empty until the callback runs. An empty optional does not equal false, so a callback
        // that never came cannot pass as a deleted archive.
        std::optional<bool> archiveWhenEnding;
        std::optional<QString> settingWhenEnding;
        AppDelegate delegate(AppDelegate::Options {
            [&] {
                ++quits;
                archiveWhenEnding = QFileInfo::exists(folder);
                // A fresh store reads the file from disk; asking the open one would also find a
                // change that was never written.
                settingWhenEnding
                    = JsonFilePreferencesStore(settingsPath).getString(QStringLiteral("last"));
            },
            5000ms});
        UnixSignalWatcher watcher;
        QObject::connect(&watcher, &UnixSignalWatcher::signalReceived, &delegate,
            &AppDelegate::requestTermination);
        MainWindow window(&delegate, home.filePath(QStringLiteral("missing/libApp.so")));
        // The window takes the delegate when it is built, so the delegate can only learn of the
        // window afterwards, and must before the exit is requested.
        delegate.setWindow(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        c.requestExit(window);
        // The exit may take several turns of the event loop, so the test waits for the callback
        // instead of expecting it at once.
        ASSERT_TRUE(test::waitFor([&] { return quits > 0; }, 5000));
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(archiveWhenEnding, false) << "the archive outlived the exit";
        EXPECT_EQ(settingWhenEnding, QString::fromLatin1(c.name)) << "the last setting was lost";
        EXPECT_FALSE(supportEmail.cachedArchiveDirectory());
    }

    disposeSupportArchiveExitListener();
    EXPECT_FALSE(ExitGate::instance().hasListener());
}
