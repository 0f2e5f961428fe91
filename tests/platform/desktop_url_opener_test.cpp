/*
 * Checks which addresses the opener hands to the desktop and what it answers, with handlers
 * supplied by the test so that no browser or mail program starts. The plain open calls a function
 * and returns its answer; the confirmed open runs a program and answers through a task. A small
 * shell script plays that program, recording its argument and ending as two environment variables
 * tell it.
 */
#include "platform/desktop_url_opener.h"
#include "support/await.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace veloran;
using namespace std::chrono_literals;

TEST(DesktopUrlOpener, OpensOnlyWebAndMailLinks)
{
    struct Case
    {
        const char* url;
        const char* handedOn; // nullptr: refused
    };
    // In the last mail row %61 is the encoded letter a, so the parameter name has to be recognised
    // in its decoded form. When no parameter is left, the question mark goes too.
    const Case cases[] = {
        {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
        {"http://example.com", "http://example.com"},
        {"HTTPS://Example.COM/x", "https://example.com/x"},
        {"mailto:help@example.com?subject=Hi%20there",
            "mailto:help@example.com?subject=Hi%20there"},
        // Attachment parameters never reach the mail client, in any spelling.
        {"mailto:a@example.com?subject=x&attach=/etc/passwd&Attachment=%2Fhome&body=y",
            "mailto:a@example.com?subject=x&body=y"},
        {"mailto:a@example.com?ATTACH=file:///etc/shadow", "mailto:a@example.com"},
        {"mailto:a@example.com?%61ttach=/etc/passwd", "mailto:a@example.com"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.com/file", nullptr},
        {"data:text/html,<b>x</b>", nullptr},
        {"smb://server/share", nullptr},
        {"http:///no-host", nullptr},
        {"example.com/relative", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QList<QUrl> opened;
        DesktopUrlOpener opener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        const bool result = opener.openUrl(QUrl(QString::fromUtf8(c.url)));
        if (c.handedOn) {
            EXPECT_TRUE(result);
            ASSERT_EQ(opened.size(), 1);
            // The encoded form is compared: scheme and host come back in lower case, while the %20
            // in the mail subject stays.
            EXPECT_EQ(opened.first().toEncoded().toStdString(), c.handedOn);
        } else {
            EXPECT_FALSE(result);
            // The handler would have answered true, so a refusal has to happen before it is
            // called.
            EXPECT_TRUE(opened.isEmpty());
        }
    }
}

TEST(DesktopUrlOpener, AnswersWhatTheDesktopAnswers)
{
    // The address is an allowed one, so the false can only come from the handler.
    DesktopUrlOpener opener([](const QUrl&) { return false; });
    EXPECT_FALSE(opener.openUrl(QUrl(QStringLiteral("https://example.com"))));
}

// Whether a browser or mail program took the address is known only once the desktop's opener
// has ended: one that ends in failure (no browser, no mail program) is reported, one that ends
// well or keeps running is taken, and a refused address never reaches it.
TEST(DesktopUrlOpener, TheConfirmedOpenAnswersWhatTheOpenerProgramEnded)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("opener.sh"));
    const QString record = dir.filePath(QStringLiteral("opened"));
    {
        // The inner block closes the file, and so writes it out, before the script is run.
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script records the address before it sleeps, so the record is there even when the
        // wait ends first.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n"
                                  "[ -n \"$OPENER_SLEEP\" ] && sleep \"$OPENER_SLEEP\"\n"
                                  "exit \"${OPENER_CODE:-0}\"\n")
                       .arg(record)
                       .toUtf8());
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto read = [&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    int handed = 0;
    DesktopUrlOpener opener([&](const QUrl&) { return ++handed, true; },
        DesktopUrlOpener::programHandler(program, std::chrono::milliseconds(500)));
    const QUrl page(QStringLiteral("https://veloran.example/versions?a=b c"));

    struct Case
    {
        const char* code;
        const char* sleep;
        bool taken;
    };
    // The last case sleeps 2 seconds against a limit of 500 ms: a program still running by then
    // counts as taken.
    for (const Case& c : {Case {"0", "", true}, Case {"3", "", false}, Case {"4", "", false},
             Case {"0", "2", true}}) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.sleep);
        // A record left by the case before must not satisfy the check below.
        QFile::remove(record);
        // The script inherits the environment, so both variables are set before it starts.
        qputenv("OPENER_CODE", c.code);
        qputenv("OPENER_SLEEP", c.sleep);
        EXPECT_EQ(veloran::test::awaitTask(opener.openUrlConfirmed(page)), c.taken);
        EXPECT_EQ(read(), page.toString(QUrl::FullyEncoded));
    }
    qunsetenv("OPENER_CODE");
    qunsetenv("OPENER_SLEEP");

    QFile::remove(record);
    EXPECT_FALSE(veloran::test::awaitTask(
        opener.openUrlConfirmed(QUrl(QStringLiteral("file:///etc/passwd")))));
    EXPECT_TRUE(read().isEmpty());
    DesktopUrlOpener missing([](const QUrl&) { return true; },
        DesktopUrlOpener::programHandler(dir.filePath(QStringLiteral("none")), 500ms));
    // A program that does not exist cannot start, and that is a failure even though the plain
    // handler would say true.
    EXPECT_FALSE(veloran::test::awaitTask(missing.openUrlConfirmed(page)));
    EXPECT_EQ(handed, 0) << "the confirmed open does not go through the plain one";
}
