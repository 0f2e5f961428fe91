/*
 * Checks XdgMailComposer, which hands a mail draft to the xdg-email program and in some cases
 * falls back to a mailto URL. Both ways out are passed in as functions, so the composer tests
 * start no program: FakeRunner records the command and returns a scripted ProcessOutcome, and a
 * lambda takes the place of the URL opener. Only the last test starts real processes, running a
 * small shell script to see how the default runner fills in a ProcessOutcome.
 */
#include "platform/xdg_mail_composer.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::awaitTask;

namespace {

// The texts hold quotes, a command substitution, backticks, "&", "+" and "=", so a step that went
// through a shell or built a URL without escaping would change them.
MailDraft sampleDraft(QStringList attachments = {})
{
    return MailDraft {QStringLiteral("support@veloran.example"),
        QStringLiteral("[Bug Report] It \"broke\"; $(rm -rf ~) & more"),
        QStringLiteral("Summary: x\n\nLine with `backticks` + plus=equals\n"),
        std::move(attachments)};
}

// Records what the composer runs and answers a scripted outcome.
struct FakeRunner
{
    ProcessOutcome outcome;
    QString program;
    QStringList arguments;
    int calls = 0;

    // Takes the outcome by value, so the coroutine keeps its own copy for as long as the task
    // lives.
    static QCoro::Task<ProcessOutcome> answer(ProcessOutcome outcome) { co_return outcome; }

    // The returned function captures this, so the FakeRunner has to outlive the composer that
    // holds it; the tests declare it first.
    XdgMailComposer::ProcessRunner runner()
    {
        return [this](QString p, QStringList a) {
            program = p;
            arguments = a;
            ++calls;
            return answer(outcome);
        };
    }
};

} // namespace

TEST(XdgMailComposer, PassesEveryFieldAsItsOwnArgument)
{
    FakeRunner fake;
    fake.outcome = {true, true, 0, {}};
    int urlsOpened = 0;
    XdgMailComposer composer(fake.runner(), [&](const QUrl&) {
        ++urlsOpened;
        return true;
    });

    // One path has a space and the other starts with a dash; each must arrive whole, right behind
    // its own --attach.
    const MailDraft draft = sampleDraft(
        {QStringLiteral("/tmp/a b/support-logs.zip"), QStringLiteral("-looks-like-an-option.zip")});
    EXPECT_TRUE(awaitTask(composer.compose(draft)));
    EXPECT_EQ(fake.program, QStringLiteral("xdg-email"));
    const QStringList expected {QStringLiteral("--utf8"), QStringLiteral("--subject"),
        draft.subject, QStringLiteral("--body"), draft.body, QStringLiteral("--attach"),
        draft.attachmentPaths[0], QStringLiteral("--attach"), draft.attachmentPaths[1],
        draft.recipient};
    EXPECT_EQ(fake.arguments, expected);
    EXPECT_EQ(urlsOpened, 0);
}

TEST(XdgMailComposer, FallsBackToMailtoOnlyWhenNothingWouldBeLost)
{
    struct Case
    {
        const char* name;
        ProcessOutcome outcome;
        bool withAttachment;
        // Matters only in the rows that expect a mailto URL.
        bool urlHandlerAnswer;
        bool expectedResult;
        bool expectMailto;
    };
    // An outcome reads started, finished, exit code, error output. A program that is still running
    // or ended with 0 counts as success and no URL is opened. Otherwise mailto is tried only
    // without an attachment, and the URL opener's answer becomes the result: exit code 3 without a
    // file gives one URL and true, exit code 4 with a file gives no URL and false.
    const Case cases[] = {
        {"success", {true, true, 0, {}}, true, true, true, false},
        {"still running after the grace period", {true, false, -1, {}}, true, true, true, false},
        {"not installed, no attachment", {false, false, -1, {}}, false, true, true, true},
        {"no mail tool, no attachment", {true, true, 3, {}}, false, true, true, true},
        {"crashed, no attachment", {true, true, -1, {}}, false, true, true, true},
        {"not installed, desktop refuses", {false, false, -1, {}}, false, false, false, true},
        {"not installed, with attachment", {false, false, -1, {}}, true, true, false, false},
        {"failed, with attachment", {true, true, 4, {}}, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner fake;
        fake.outcome = c.outcome;
        QList<QUrl> urls;
        XdgMailComposer composer(fake.runner(), [&](const QUrl& url) {
            urls.append(url);
            return c.urlHandlerAnswer;
        });
        const QStringList attachments
            = c.withAttachment ? QStringList {QStringLiteral("/tmp/x.zip")} : QStringList {};
        EXPECT_EQ(awaitTask(composer.compose(sampleDraft(attachments))), c.expectedResult);
        // The program is tried once in every row, also where mailto follows.
        EXPECT_EQ(fake.calls, 1);
        EXPECT_EQ(urls.size(), c.expectMailto ? 1 : 0);
    }
}

TEST(XdgMailComposer, MailtoUrlKeepsTheTextsExactly)
{
    const MailDraft draft = sampleDraft();
    const QUrl url = XdgMailComposer::mailtoUrl(draft);
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), draft.recipient);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), draft.subject);
    QString body = draft.body;
    // Line ends are the one intended change: mailto carries them as CR LF, so "x\n\nLine" comes
    // back as "x\r\n\r\nLine".
    body.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);
    // "+" would read as a space to some clients, "&" would end the value.
    const QByteArray encoded = url.toEncoded();
    EXPECT_FALSE(encoded.contains('+')) << encoded.toStdString();
    // The one "&" left separates subject and body; the subject's own has to be encoded as %26.
    EXPECT_EQ(encoded.count('&'), 1) << encoded.toStdString();
}

TEST(XdgMailComposer, DefaultRunnerReportsHowTheProgramEnded)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("tool.sh"));
    {
        // The inner block closes the file before the script runs: the text must be written out,
        // and Linux can refuse to execute a file still open for writing.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Proves the arguments arrive one by one, unsplit and unexpanded.
        file.write(
            "#!/bin/sh\n[ \"$#\" = 2 ] && [ \"$1\" = 'a b' ] && [ \"$2\" = '$(x)' ] || exit 9\n"
            "[ -n \"$SLEEP\" ] && sleep \"$SLEEP\"\necho oops >&2\nexit \"${CODE:-0}\"\n");
    }
    // Without the execute bit the script could not start, and each run would look like the missing
    // program below.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList arguments {QStringLiteral("a b"), QStringLiteral("$(x)")};
    const auto runner = XdgMailComposer::processRunner(std::chrono::milliseconds(300));

    // CODE and SLEEP reach the script through the inherited environment. Wrong arguments make it
    // exit with 9, so the codes 0 and 3 expected here also prove the arguments.
    qputenv("CODE", "0");
    ProcessOutcome ok = awaitTask(runner(script, arguments));
    EXPECT_TRUE(ok.started && ok.finished);
    EXPECT_EQ(ok.exitCode, 0);

    qputenv("CODE", "3");
    ProcessOutcome failed = awaitTask(runner(script, arguments));
    EXPECT_TRUE(failed.finished);
    EXPECT_EQ(failed.exitCode, 3);
    // echo ends its output with a newline, so the runner must have trimmed it.
    EXPECT_EQ(failed.errorOutput, QStringLiteral("oops"));

    ProcessOutcome missing
        = awaitTask(runner(dir.filePath(QStringLiteral("no-such-program")), arguments));
    EXPECT_FALSE(missing.started);

    qputenv("CODE", "0");
    qputenv("SLEEP", "2");
    // The script sleeps for 2 s but the runner waits only 300 ms, which gives started without
    // finished, the outcome that the composer takes as success.
    ProcessOutcome lingering = awaitTask(runner(script, arguments));
    EXPECT_TRUE(lingering.started);
    EXPECT_FALSE(lingering.finished);
    // Removed so that later tests in this process do not pass them on to their programs.
    qunsetenv("SLEEP");
    qunsetenv("CODE");
}
