#include "platform/desktop_url_opener.h"

#include <QList>
#include <gtest/gtest.h>

using namespace veloran;

TEST(DesktopUrlOpener, OpensOnlyWebAndMailLinks)
{
    struct Case
    {
        const char* url;
        const char* handedOn; // nullptr: refused
    };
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
            EXPECT_EQ(opened.first().toEncoded().toStdString(), c.handedOn);
        } else {
            EXPECT_FALSE(result);
            EXPECT_TRUE(opened.isEmpty());
        }
    }
}

TEST(DesktopUrlOpener, AnswersWhatTheDesktopAnswers)
{
    DesktopUrlOpener opener([](const QUrl&) { return false; });
    EXPECT_FALSE(opener.openUrl(QUrl(QStringLiteral("https://example.com"))));
}
