/*
 * Drives the Support page inside the running application, from typing into the form to the dialog
 * that ends a request. SetUp redirects the environment, the log service and the mail program into
 * a private home before the shell is built, and the tests then act through clicks and keys and
 * wait for the outcome, since dialogs, focus and theme changes arrive through the event loop. What
 * left the page is read from the file the fake mail program writes, from the zip and from the
 * clipboard. Later tests check focus order, field height and the drawn pixels of the type
 * selector.
 */
#include "app/log/app_log_service.h"
#include "app/resources_hub/resources_hub_session_state.h"
#include "app/resources_hub/resources_sub_destinations.h"
#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/resources_hub/widgets/resources_hub_rail.h"
#include "app/shell/destinations.h"
#include "app/startup/widgets/bootstrap_application.h"
#include "app/startup/widgets/compose_application_services.h"
#include "app/support/support_email_service.h"
#include "app/support/widgets/support_page.h"
#include "app/theme/theme_controller.h"
#include "app/widgets/app_switch.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/growing_plain_text_edit.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/snack_message_host.h"
#include "engine/async.h"
#include "engine/plugin_registry.h"
#include "platform/compiled_package_info.h"
#include "platform/plugin_keys.h"
#include "platform/xdg_mail_composer.h"
#include "support/app_shell_harness.h"
#include "support/await.h"
#include "support/wait.h"
#include "support_email_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace veloran::test {
namespace {

// A recording program succeeds once it is let go; a failing one records its arguments too, then
// exits with an error at once.
enum class MailProgram { records, fails };

// The running application with Support selected in the Resources hub: the real log service
// and support e-mail service over a private home, the real xdg-email composer finding a fake
// mail program first on PATH (and no desktop URL handler, so a failing program means no mail
// client at all), and archives made in a private temporary folder.
class SupportPageInShell : public ::testing::Test
{
protected:
    // The order counts: the environment and the fake program come first, then the log, then the
    // services composed from the plugins, and the shell last, because its page works with all of
    // them. An assertion that fails here leaves page unset, and the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(bin());
        QDir().mkpath(temporary());
        previousPath = qgetenv("PATH");
        previousTemporary = qgetenv("TMPDIR");
        // The folder replaces the whole search path, so system tools are not found by name any
        // more. That is why the scripts call /bin/sleep and the tests /usr/bin/unzip with full
        // paths.
        qputenv("PATH", QFile::encodeName(bin()));
        qputenv("TMPDIR", QFile::encodeName(temporary()));
        installMailProgram(MailProgram::records);

        AppLogService& log = AppLogService::instance();
        AppLogService::Options options;
        options.supportDirectoryProvider
            = [folder = home.filePath(QStringLiteral("support"))] { return folder; };
        // The answer is read at the moment of the call, so a test can change revealSucceeds
        // between two requests without configuring the log again.
        options.fileRevealer = [this](QUrl url) {
            revealed.append(url.toLocalFile());
            return readyTask(revealSucceeds);
        };
        // No process is started: whatever the log service wants to run gets this same ready
        // result.
        options.processRunner
            = [](QString, QStringList) { return readyTask(AppLogProcessResult {1}); };
        log.configure(std::move(options));
        awaitTask(log.initialize());
        // The host's mail composer and package information, handed over as start-up does.
        PluginRegistry registry;
        // The conversion hands the registry a pointer to the interface, not to the concrete class,
        // which matters to a template that takes its type from the argument.
        registry.registerPlugin(mailComposerPluginKey,
            std::shared_ptr<MailComposer>(std::make_shared<XdgMailComposer>()));
        registry.registerPlugin(packageInfoPluginKey,
            std::shared_ptr<PackageInfo>(std::make_shared<CompiledPackageInfo>()));
        composeApplicationServices(registry, nullptr);
        // PreparedMessageCarriesTheZippedLogsAndCloseKeepsTheForm looks for this text in the zip,
        // which proves that the attached log is the one written here.
        awaitTask(log.log(QStringLiteral("a line for the support archive")));

        // Set before the shell is made, so the hub finds Support as its last choice when it is
        // first opened.
        ResourcesHubSessionState::setLastSelectedSubDestinationIndex(supportSubDestinationIndex);
        shell = std::make_unique<ShellHarness>();
        shell->show();
        shell->app->activateWindow();
        // Keyboard focus goes to widgets of the active window only, so the focus and key tests
        // depend on this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell->app.get(), waitLimitMs));
        shell->chooseInSideMenu(resourcesDestinationIndex);
        // The hub may not exist until its destination is chosen, so the condition tests for null
        // before asking whether it is visible.
        ASSERT_TRUE(waitFor([&] { return hub() && hub()->isVisible(); }, waitLimitMs));
        page = qobject_cast<SupportPage*>(hub()->panel(supportSubDestinationIndex)->content());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitFor([&] { return page->isVisible(); }, waitLimitMs));
    }

    // The shell goes first, while the search path and the temporary folder still point into the
    // private home. The selected entry is kept in static state that outlives the fixture, so it is
    // set back for the tests that follow.
    void TearDown() override
    {
        shell.reset();
        qputenv("PATH", previousPath);
        qputenv("TMPDIR", previousTemporary);
        ResourcesHubSessionState::setLastSelectedSubDestinationIndex(0);
    }

    QString bin() const { return home.filePath(QStringLiteral("bin")); }
    QString temporary() const { return home.filePath(QStringLiteral("tmp")); }
    QString record() const { return home.filePath(QStringLiteral("mail-arguments")); }
    QString release() const { return home.filePath(QStringLiteral("release")); }

    // Records its arguments, one per NUL-ended field; a recording one waits until the test
    // lets it go, so the page can be seen while it prepares.
    void installMailProgram(MailProgram kind)
    {
        // The two paths are filled in by one arg call, so a path that happens to contain a percent
        // mark and a digit is not expanded again; the shell's own %s is left alone. The recording
        // script looks for the release file every 0.05 seconds.
        const QString script = kind == MailProgram::records
            ? QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1'\n"
                             "while [ ! -e '%2' ]; do /bin/sleep 0.05; done\nexit 0\n")
                  .arg(record(), release())
            : QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1'\necho 'no mail client' >&2\n"
                             "exit 3\n")
                  .arg(record());
        // Writing to the same path lets a test swap the program after SetUp, before it sends a
        // request.
        writeExecutable(QDir(bin()).filePath(QStringLiteral("xdg-email")), script);
    }

    // Creates an empty file and leaves it there, so programs started later in the same test end at
    // once as well.
    void releaseMailProgram() { QFile(release()).open(QIODevice::WriteOnly); }

    QStringList recordedArguments() const { return recordedMailArguments(record()); }
    QStringList archiveFolders() const { return supportArchiveFolders(temporary()); }

    ResourcesHubPage* hub() const
    {
        return qobject_cast<ResourcesHubPage*>(shell->shell->page(resourcesDestinationIndex));
    }

    Navigator* navigator() const { return shell->app->navigator(); }

    // The content of the dialog on top, once it is there.
    QWidget* waitForDialog(const QString& name)
    {
        // Set afresh on each poll, so a dialog that was on top for a moment and has gone is not
        // returned.
        QWidget* found = nullptr;
        const bool shown = waitFor(
            [&] {
                auto* route = qobject_cast<OverlayRoute*>(navigator()->currentRoute());
                found = route && route->content() && route->content()->objectName() == name
                    ? route->content()
                    : nullptr;
                return found && found->isVisible();
            },
            waitLimitMs);
        // An ASSERT needs a function that returns void. This only records the failure and returns
        // null, so callers must test the pointer before they use it.
        EXPECT_TRUE(shown) << name.toStdString();
        return shown ? found : nullptr;
    }

    bool dialogsClosed() const
    {
        // One route is left when no dialog is open: the application's own page at the bottom.
        return waitFor([&] { return navigator()->routes().size() == 1; }, waitLimitMs);
    }

    // A click on a disabled button would be lost without a trace, so that is checked first. A
    // failed assertion leaves only this helper; the calling test goes on.
    static void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Replaces both texts and passes them on untrimmed, so what the form does with blanks is left
    // to the page.
    void fill(const QString& summary, const QString& description)
    {
        page->summaryField()->setText(summary);
        page->descriptionField()->setPlainText(description);
    }

    SnackMessageHost* snacks() const { return SnackMessageHost::maybeOf(page); }

    QTemporaryDir home;
    QByteArray previousPath;
    QByteArray previousTemporary;
    QStringList revealed;
    bool revealSucceeds = true;
    std::unique_ptr<ShellHarness> shell;
    // The shell owns the page; this pointer turns null by itself when the page is destroyed and
    // does not dangle after the shell is reset.
    QPointer<SupportPage> page;
};

TEST_F(SupportPageInShell, PrepareMessageFollowsTheTrimmedTexts)
{
    const struct
    {
        const char* summary;
        const char* description;
        bool enabled;
    } cases[] = {
        {"", "", false},
        {"Crash", "", false},
        {"", "Steps", false},
        {"   ", "Steps", false},
        {"Crash", " \n\t ", false},
        {" Crash ", "\nSteps\n", true},
    };
    // The button needs both fields to hold something other than white space. Blanks in one field,
    // even a newline and a tab, count as empty, while blanks around real text do no harm.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.summary) + " | " + c.description);
        fill(QString::fromUtf8(c.summary), QString::fromUtf8(c.description));
        EXPECT_EQ(page->sendButton()->isEnabled(), c.enabled);
    }
    // Typing follows at once.
    fill(QString(), QStringLiteral("Steps"));
    // The description alone is filled, so this single character has to switch the button on
    // without the field losing focus.
    QTest::keyClicks(page->summaryField(), QStringLiteral("A"));
    EXPECT_TRUE(page->sendButton()->isEnabled());
}

TEST_F(SupportPageInShell, PreparedMessageCarriesTheZippedLogsAndCloseKeepsTheForm)
{
    // The blanks are there on purpose: the subject must come out trimmed as "Crash on start",
    // while the field itself must still hold them when the dialog is closed.
    fill(QStringLiteral("  Crash on start "), QStringLiteral("Line one\nLine two\n"));
    page->typeButton(SupportRequestType::featureRequest)->click();
    ASSERT_EQ(page->requestType(), SupportRequestType::featureRequest);
    click(page->sendButton());

    QWidget* ask = waitForDialog(QStringLiteral("confirmationDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("title"))->text(), "Attach log files?");
    EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("message"))->text(),
        "Log files may include technical details about your session. Do you want to include "
        "them?");
    EXPECT_EQ(
        ask->findChild<QPushButton*>(QStringLiteral("confirmButton"))->text(), "Include Logs");
    click(ask->findChild<QPushButton*>(QStringLiteral("confirmButton")));

    // The mail program holds on: the button spins and cannot start a second request.
    ASSERT_TRUE(waitFor([&] { return !recordedArguments().isEmpty(); }, waitLimitMs));
    // The recorded arguments show that the program is running, and it cannot end before the
    // release file exists, so these checks cannot come too late.
    EXPECT_TRUE(page->isSending());
    EXPECT_FALSE(page->sendButton()->isEnabled());
    EXPECT_TRUE(page->sendButton()->text().isEmpty()) << "the spinner stands in for the text";
    // Calls the slot behind the button directly, because a disabled button would swallow a click.
    // Were it to start a second request, a new confirmation would lie on top and the success
    // dialog would not be found there.
    page->send();
    releaseMailProgram();

    QWidget* done = waitForDialog(QStringLiteral("supportPrepareSuccessDialog"));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->findChild<QLabel*>(QStringLiteral("message"))->text(),
        "Support request was prepared for support@veloran.example.");
    EXPECT_FALSE(page->isSending());
    EXPECT_EQ(page->sendButton()->text(), "Prepare Message");

    const QStringList arguments = recordedArguments();
    // The eight are --utf8, --subject and its text, --body and its text, --attach and its path,
    // and the address. That puts the body at index 4, the archive at 6 and the address at 7.
    ASSERT_EQ(arguments.size(), 8) << arguments.join('|').toStdString();
    EXPECT_EQ(arguments.mid(0, 3),
        QStringList({"--utf8", "--subject", "[Feature Request] Crash on start"}));
    EXPECT_TRUE(arguments[4].startsWith("Support Type: Feature Request\n"));
    EXPECT_TRUE(arguments[4].endsWith("Include Log Files: Yes\n"));
    EXPECT_EQ(arguments[5], "--attach");
    EXPECT_EQ(arguments[7], "support@veloran.example");
    const QString archive = arguments[6];
    EXPECT_EQ(QFileInfo(archive).fileName(), "support-logs.zip");
    // The first step up gives the archive's own folder, the second the folder that holds it, which
    // must be the private one.
    EXPECT_EQ(QFileInfo(QFileInfo(archive).path()).path(), temporary());
    EXPECT_EQ(run(QStringLiteral("/usr/bin/zipinfo"), {QStringLiteral("-1"), archive}).output,
        "veloran.log\n");
    EXPECT_TRUE(run(QStringLiteral("/usr/bin/unzip"),
        {QStringLiteral("-p"), archive, QStringLiteral("veloran.log")})
                    .output.contains("a line for the support archive"));

    click(done->findChild<QPushButton*>(QStringLiteral("closeButton")));
    ASSERT_TRUE(dialogsClosed());
    EXPECT_EQ(page->summaryField()->text(), "  Crash on start ");
    EXPECT_EQ(page->descriptionField()->toPlainText(), "Line one\nLine two\n");
    EXPECT_EQ(page->requestType(), SupportRequestType::featureRequest);
}

TEST_F(SupportPageInShell, CloseAndClearEmptiesTheFormAndFocusesSummary)
{
    // Released in advance, so the program ends as soon as it has recorded its arguments and the
    // request runs through without a stop.
    releaseMailProgram();
    fill(QStringLiteral("Idea"), QStringLiteral("More colours"));
    page->typeButton(SupportRequestType::other)->click();
    page->includeLogsSwitch()->setChecked(false);
    click(page->sendButton());
    // Without the logs nothing is asked.
    QWidget* done = waitForDialog(QStringLiteral("supportPrepareSuccessDialog"));
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(recordedArguments().contains("--attach"));
    EXPECT_TRUE(archiveFolders().isEmpty());
    // Focus is moved away from the summary first; otherwise the check at the end could pass
    // without the page doing anything.
    page->descriptionField()->setFocus();

    click(done->findChild<QPushButton*>(QStringLiteral("closeAndClearButton")));
    ASSERT_TRUE(dialogsClosed());
    // The form is reset once the dialog has gone.
    ASSERT_TRUE(waitFor([&] { return page->summaryField()->text().isEmpty(); }, waitLimitMs));
    EXPECT_TRUE(page->descriptionField()->toPlainText().isEmpty());
    EXPECT_EQ(page->requestType(), SupportRequestType::bugReport);
    EXPECT_TRUE(page->typeButton(SupportRequestType::bugReport)->isChecked());
    EXPECT_FALSE(page->typeButton(SupportRequestType::other)->isChecked());
    // Clearing goes back to the starting choices, bug report with logs included, not just to empty
    // texts.
    EXPECT_TRUE(page->includeLogs());
    EXPECT_TRUE(waitFor([&] { return page->summaryField()->hasFocus(); }, waitLimitMs));
    EXPECT_FALSE(page->sendButton()->isEnabled());
}

TEST_F(SupportPageInShell, DecliningTheLogsSendsNothingAndMakesNoArchive)
{
    // "Cancel", and the dialog dismissed with Escape.
    for (const bool byCancel : {true, false}) {
        SCOPED_TRACE(byCancel ? "Cancel" : "dismissed");
        // Both ways of declining keep the form, but each round fills it again so that neither
        // depends on what the other left.
        fill(QStringLiteral("Crash"), QStringLiteral("Steps"));
        click(page->sendButton());
        QWidget* ask = waitForDialog(QStringLiteral("confirmationDialog"));
        ASSERT_NE(ask, nullptr);
        if (byCancel) {
            EXPECT_EQ(
                ask->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), "Cancel");
            click(ask->findChild<QPushButton*>(QStringLiteral("cancelButton")));
        } else {
            QTest::keyClick(ask, Qt::Key_Escape);
        }
        ASSERT_TRUE(dialogsClosed());
        EXPECT_FALSE(page->isSending());
        EXPECT_TRUE(recordedArguments().isEmpty()) << "nothing reached the mail program";
        EXPECT_TRUE(archiveFolders().isEmpty()) << "no archive was made";
        EXPECT_EQ(page->summaryField()->text(), "Crash");
        // Declining ends the request only. The switch stays on, so the next attempt asks again
        // instead of sending without logs.
        EXPECT_TRUE(page->includeLogs());
        EXPECT_TRUE(page->sendButton()->isEnabled());
    }
}

TEST_F(SupportPageInShell, FallbackPanelWhenNoMailClientTakesTheMessage)
{
    // Replaces the recording program from SetUp. It ends by itself, so nothing has to be released
    // in this test.
    installMailProgram(MailProgram::fails);
    const struct
    {
        bool includeLogs;
        bool revealSucceeds;
    } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.includeLogs ? (c.revealSucceeds ? "archive" : "archive, reveal fails")
                                   : "no archive");
        revealSucceeds = c.revealSucceeds;
        // The lists and messages of the previous round are dropped, because the checks below
        // compare them with exactly one reveal and with the latest message.
        revealed.clear();
        snacks()->clearMessages();
        fill(QStringLiteral("Crash"), QStringLiteral("Steps"));
        page->includeLogsSwitch()->setChecked(c.includeLogs);
        click(page->sendButton());
        if (c.includeLogs) {
            QWidget* ask = waitForDialog(QStringLiteral("confirmationDialog"));
            ASSERT_NE(ask, nullptr);
            click(ask->findChild<QPushButton*>(QStringLiteral("confirmButton")));
        }
        QWidget* panel = waitForDialog(QStringLiteral("supportFallbackPanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(page->isSending());
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("title"))->text(),
            "Unable to open email composer");
        EXPECT_EQ(panel->width(), 480);

        const QStringList arguments = recordedArguments();
        ASSERT_FALSE(arguments.isEmpty()) << "the mail program was tried";
        // The body has index 4 with or without an attachment, since --attach comes after it.
        const QString body = arguments[4];
        QWidget* addressRow = panel->findChild<QWidget*>(QStringLiteral("addressRow"));
        QWidget* bodyRow = panel->findChild<QWidget*>(QStringLiteral("bodyRow"));
        ASSERT_TRUE(addressRow && bodyRow);
        EXPECT_EQ(addressRow->findChild<QLabel*>(QStringLiteral("copyText"))->text(),
            "support@veloran.example");
        EXPECT_EQ(bodyRow->findChild<QLabel*>(QStringLiteral("copyText"))->text(), body);
        auto* copyAddress = addressRow->findChild<QToolButton*>(QStringLiteral("copyButton"));
        auto* copyBody = bodyRow->findChild<QToolButton*>(QStringLiteral("copyButton"));
        EXPECT_EQ(copyAddress->accessibleName(), "Copy support@veloran.example");
        EXPECT_EQ(copyBody->accessibleName(), "Copy message body");
        click(copyBody);
        EXPECT_EQ(QApplication::clipboard()->text(), body);
        EXPECT_EQ(snacks()->currentText(), "Copied message body");
        // With the message gone, the next text can only come from the next click.
        snacks()->clearMessages();
        click(copyAddress);
        EXPECT_EQ(QApplication::clipboard()->text(), "support@veloran.example");
        EXPECT_EQ(snacks()->currentText(), "Copied support address");
        snacks()->clearMessages();

        auto* show = panel->findChild<QPushButton*>(QStringLiteral("showAttachmentButton"));
        if (!c.includeLogs) {
            EXPECT_EQ(show, nullptr);
            EXPECT_FALSE(arguments.contains("--attach"));
        } else {
            ASSERT_NE(show, nullptr);
            EXPECT_EQ(show->text(), "Show support-logs.zip");
            // The path follows its flag directly, so it is taken by the flag's position. The same
            // path must then appear in the panel, on the clipboard and in the reveal call.
            const QString archive = arguments[arguments.indexOf("--attach") + 1];
            EXPECT_TRUE(QFileInfo::exists(archive)) << "kept to attach by hand";
            // Its path, to find it without a file manager, and how long it stays.
            QWidget* archiveRow = panel->findChild<QWidget*>(QStringLiteral("archiveRow"));
            ASSERT_NE(archiveRow, nullptr);
            EXPECT_EQ(archiveRow->findChild<QLabel*>(QStringLiteral("copyText"))->text(), archive);
            bool toldWhenItGoes = false;
            // The label is found by its wording among all labels of the panel, so the text must
            // match exactly, with the quitting application named as the moment of deletion.
            for (const QLabel* label : panel->findChildren<QLabel*>())
                toldWhenItGoes = toldWhenItGoes
                    || label->text() == "The log archive, deleted when Veloran quits:";
            EXPECT_TRUE(toldWhenItGoes);
            click(archiveRow->findChild<QToolButton*>(QStringLiteral("copyButton")));
            EXPECT_EQ(QApplication::clipboard()->text(), archive);
            snacks()->clearMessages();
            click(show);
            ASSERT_TRUE(waitFor([&] { return !revealed.isEmpty(); }, waitLimitMs));
            EXPECT_EQ(revealed, QStringList {archive});
            // A failed reveal is reported with the full path, so the user can still find the file.
            // After a successful one this test expects no particular message.
            if (!c.revealSucceeds) {
                ASSERT_TRUE(waitFor([&] { return snacks()->isShowingMessage(); }, waitLimitMs));
                EXPECT_EQ(snacks()->currentText(), "Could not open the log file.\n" + archive);
            }
            EXPECT_TRUE(panel->isVisible()) << "the panel stays open";
        }
        click(panel->findChild<QPushButton*>(QStringLiteral("closeButton")));
        ASSERT_TRUE(dialogsClosed());
        // The next round must find arguments from its own call; an old record would let it pass
        // without the program being tried.
        QFile::remove(record());
    }
}

TEST_F(SupportPageInShell, TabStepsThroughTheControlsAndLeavesForTheRail)
{
    // The send button is disabled while a text is missing and would then be skipped by Tab, which
    // would break four of the steps below.
    fill(QStringLiteral("Crash"), QStringLiteral("Steps"));
    // The rail reports its Support entry once it has been laid out at its height.
    QWidget* rail = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            rail = hub()->rail()->supportFocusNode();
            return rail && rail->isVisible();
        },
        waitLimitMs));
    QWidget* send = page->sendButton();
    QWidget* bug = page->typeButton(SupportRequestType::bugReport);
    QWidget* feature = page->typeButton(SupportRequestType::featureRequest);
    QWidget* other = page->typeButton(SupportRequestType::other);
    QWidget* logs = page->includeLogsSwitch();
    QWidget* description = page->descriptionField();
    // Forward the order is summary, description, send, the three types, the logs switch, then the
    // rail. The step from description to send also shows that Tab leaves the text field and is not
    // typed into it.
    const struct
    {
        QWidget* from;
        bool backward;
        QWidget* to;
    } cases[] = {
        {page->summaryField(), false, description},
        {description, false, send},
        {send, false, bug},
        {send, true, description},
        {bug, false, feature},
        {bug, true, send},
        {feature, false, other},
        {feature, true, bug},
        {other, false, logs},
        {other, true, feature},
        {logs, false, rail},
        {logs, true, other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from->objectName().toStdString() + (c.backward ? " Shift+Tab" : " Tab"));
        // Each step sets its own starting point, so one wrong step does not upset the ones after
        // it.
        c.from->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitFor([&] { return c.from->hasFocus(); }, waitLimitMs));
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift still held.
        if (c.backward)
            QTest::keyClick(c.from, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(c.from, Qt::Key_Tab);
        EXPECT_TRUE(waitFor([&] { return c.to->hasFocus(); }, waitLimitMs))
            << "focus is on "
            << (QApplication::focusWidget()
                       ? QApplication::focusWidget()->objectName().toStdString()
                       : std::string("nothing"));
    }
}

TEST_F(SupportPageInShell, SelectingSupportFocusesSummaryOnceMoreWhenTheFocusWasTaken)
{
    // Away to another entry of the hub; the page keeps its text.
    page->summaryField()->setText(QStringLiteral("kept"));
    hub()->selectSubDestination(0);
    ASSERT_FALSE(page->isActive());

    // Selected again, and something takes the focus right after the first attempt.
    QWidget* thief = page->descriptionField();
    hub()->selectSubDestination(supportSubDestinationIndex);
    // A timer of zero fires once control is back in the event loop, here inside the waiting below,
    // and so after the selection call has returned.
    QTimer::singleShot(0, thief, [thief] { thief->setFocus(Qt::OtherFocusReason); });
    ASSERT_TRUE(waitFor([&] { return page->summaryField()->hasFocus(); }, waitLimitMs));
    EXPECT_EQ(page->summaryField()->text(), "kept");

    // Back on the Resources destination with Support still selected: the focus stays where
    // the user left it.
    page->descriptionField()->setFocus(Qt::OtherFocusReason);
    shell->chooseInSideMenu(homeDestinationIndex);
    ASSERT_TRUE(waitFor([&] { return !page->isVisible(); }, waitLimitMs));
    // Being active means being selected in the hub, which stays true while another destination
    // hides the page.
    EXPECT_TRUE(page->isActive()) << "still the hub's selection";
    shell->chooseInSideMenu(resourcesDestinationIndex);
    ASSERT_TRUE(waitFor([&] { return page->isVisible(); }, waitLimitMs));
    // A check that something does not happen needs time for it to happen: pending events are
    // worked off first, so a late focus change would be seen.
    ShellHarness::settle();
    EXPECT_FALSE(page->summaryField()->hasFocus());
}

TEST_F(SupportPageInShell, TheDescriptionStartsAtSixLinesAndGrowsWithTheTextToTwelve)
{
    auto* description = qobject_cast<GrowingPlainTextEdit*>(page->descriptionField());
    ASSERT_NE(description, nullptr);
    // Whole lines of text the field shows.
    const auto shownLines = [&] {
        const qreal room
            = description->viewport()->height() - 2 * description->document()->documentMargin();
        return int(std::floor(room / description->lineHeight() + 1e-6));
    };
    EXPECT_EQ(shownLines(), 6);
    description->setFocus(Qt::OtherFocusReason);
    for (int line = 1; line <= 15; ++line) {
        // Return comes before each line but the first, so the text holds exactly as many lines as
        // the counter says.
        if (line > 1)
            QTest::keyClick(description, Qt::Key_Return);
        QTest::keyClicks(description, QStringLiteral("Step %1").arg(line));
        ShellHarness::settle();
        EXPECT_EQ(shownLines(), std::clamp(line, 6, 12)) << line << " lines typed";
    }
    EXPECT_GT(description->verticalScrollBar()->maximum(), 0) << "beyond twelve it scrolls";
}

TEST_F(SupportPageInShell, FormAndDialogsFollowTheTheme)
{
    // With a failing program each round passes through both the confirmation and the fallback
    // panel.
    installMailProgram(MailProgram::fails);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        awaitTask(shell->app->themeController()->setDarkMode(dark));
        const AppTheme& theme = appThemeOf(page);
        ASSERT_EQ(theme.brightness(), dark ? Brightness::dark : Brightness::light);
        auto* intro = page->findChild<QLabel*>(QStringLiteral("intro"));
        // The label takes its new colour some time after the theme has changed, so the test waits
        // for it instead of comparing at once.
        EXPECT_TRUE(waitFor(
            [&] {
                return intro->palette().color(QPalette::WindowText)
                    == theme.colorScheme.onSurfaceVariant;
            },
            waitLimitMs))
            << intro->palette().color(QPalette::WindowText).name().toStdString();
        fill(QStringLiteral("Crash when opening the handbook"),
            QStringLiteral("1. Open Resources\n2. Choose Brindlebook\n3. The window closes"));
        ShellHarness::settle();

        click(page->sendButton());
        QWidget* ask = waitForDialog(QStringLiteral("confirmationDialog"));
        ASSERT_NE(ask, nullptr);
        // The dialog is visible while it is still moving in. Waiting for the end of the animation
        // means that the click meets the button at its final place.
        ASSERT_TRUE(waitFor(
            [&] {
                auto* route = qobject_cast<OverlayRoute*>(navigator()->currentRoute());
                return route && route->animationValue() == 1.0;
            },
            waitLimitMs));
        click(ask->findChild<QPushButton*>(QStringLiteral("confirmButton")));

        QWidget* panel = waitForDialog(QStringLiteral("supportFallbackPanel"));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(waitFor(
            [&] {
                auto* route = qobject_cast<OverlayRoute*>(navigator()->currentRoute());
                return route && route->animationValue() == 1.0;
            },
            waitLimitMs));
        click(panel->findChild<QPushButton*>(QStringLiteral("closeButton")));
        ASSERT_TRUE(dialogsClosed());
    }
}

} // namespace
} // namespace veloran::test

namespace veloran::test {
namespace {

// "Support Type" reads as one control, light and dark: its outline runs straight along the top
// and the bottom across the joins between the three choices (no pill ends there), a line divides
// the choices, and only the control's outer corners are round.
TEST_F(SupportPageInShell, TheSupportTypesAreOneJoinedSegmentedControl)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        awaitTask(shell->app->themeController()->setDarkMode(dark));
        const QColor outline = appThemeOf(page).colorScheme.outline;
        auto* types = page->findChild<QWidget*>(QStringLiteral("supportTypes"));
        ASSERT_NE(types, nullptr);
        auto* feature = types->findChild<QPushButton*>(QStringLiteral("featureRequestButton"));
        auto* other = types->findChild<QPushButton*>(QStringLiteral("otherButton"));
        ASSERT_TRUE(feature && other);
        // Smoothed edges mix the outline with its surroundings, so each channel may be off by up
        // to 39: a red of 120 accepts 81 to 159. Pixels that are largely transparent do not count.
        const auto isOutline = [&](const QColor& colour) {
            return colour.alpha() > 200 && std::abs(colour.red() - outline.red()) < 40
                && std::abs(colour.green() - outline.green()) < 40
                && std::abs(colour.blue() - outline.blue()) < 40;
        };
        QImage image;
        // The page's colours follow the theme a turn later.
        ASSERT_TRUE(waitFor(
            [&] {
                ShellHarness::settle();
                // The image is kept outside the lambda, so the checks below look at the very
                // picture that met the condition. Widget coordinates serve as pixel positions,
                // which fits a device pixel ratio of 1.
                image = types->grab().toImage();
                return isOutline(image.pixelColor(feature->x(), 0));
            },
            waitLimitMs));
        const int bottom = image.height() - 1;
        for (const int join : {feature->x(), other->x()}) {
            // Seventeen columns around each join must carry the outline at the top and the bottom.
            // A rounded end would curve away from the edge there and leave a gap.
            for (int dx = -8; dx <= 8; ++dx) {
                EXPECT_TRUE(isOutline(image.pixelColor(join + dx, 0))) << join << "+" << dx;
                EXPECT_TRUE(isOutline(image.pixelColor(join + dx, bottom))) << join << "+" << dx;
            }
            bool divided = false;
            // The dividing line may be drawn on either side of the join, so one matching pixel
            // among these four columns at half height is enough.
            for (int dx = -2; dx <= 1; ++dx)
                divided = divided || isOutline(image.pixelColor(join + dx, image.height() / 2));
            EXPECT_TRUE(divided) << join;
        }
        // These are the outermost pixels, which a round corner leaves free of the outline and a
        // square one would fill.
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, bottom),
                 QPoint(image.width() - 1, bottom)}) {
            EXPECT_FALSE(isOutline(image.pixelColor(corner)))
                << corner.x() << "," << corner.y() << " is square";
        }
    }
}

// With no file manager to open it, the logs folder the log service keeps is named in the
// message, to copy.
TEST_F(SupportPageInShell, ALogsFolderNothingOpenedIsShownWithItsPath)
{
    const std::optional<QString> folder = AppLogService::instance().logsDirectory();
    ASSERT_TRUE(folder.has_value());
    snacks()->clearMessages();
    // As the rail reports the user's pick of Open Logs Folder.
    emit hub()->rail()->openLogsFolderRequested();
    ASSERT_TRUE(waitFor([&] { return snacks()->isShowingMessage(); }, waitLimitMs));
    EXPECT_EQ(snacks()->currentText(), "Unable to open the logs folder.\n" + *folder);
    auto* copy = snacks()->findChild<QPushButton*>(QStringLiteral("snackAction"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
    // The message shows the path after a sentence, but the copy must hold the path alone, ready to
    // paste.
    click(copy);
    EXPECT_EQ(QApplication::clipboard()->text(), *folder);
}

} // namespace
} // namespace veloran::test
