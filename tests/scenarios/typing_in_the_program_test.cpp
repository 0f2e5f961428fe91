// The built program as a user drives it, through its own X server with synthetic keys: the
// handbook opened by its shortcut takes the keyboard at once, and a search typed a key at a
// time into its navigation popover shows results while the program stays up.

#include "app/documents/pdf_document_config.h"
#include "platform/json_file_preferences_store.h"
#include "support/cached_document.h"
#include "support/program_on_display.h"
#include "support/requirement.h"
#include "support/wait.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::hasWebEngineHelper;
using veloran::test::PrivateDisplay;
using veloran::test::Program;

namespace {

// How many pixels differ between two pictures of one area.
// A text field's caret blinks for as long as the field has the keyboard: that many changed
// pixels or fewer count as a window holding still.
constexpr int caretPixels = 64;

int changedPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

// Dark pixels (text) in the part of the window where the navigation popover lists results:
// below its search field, right of the page's text column.
int textPixelsInResultList(const QImage& window)
{
    const QRect list(window.width() * 45 / 100, window.height() * 27 / 100,
        window.width() * 50 / 100, window.height() * 33 / 100);
    int count = 0;
    for (int y = list.top(); y <= list.bottom(); ++y)
        for (int x = list.left(); x <= list.right(); ++x)
            count += qGray(window.pixel(x, y)) < 110;
    return count;
}

class TypingInTheProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + "/veloran"))
            << "the veloran program is built beside the tests";
        VELORAN_REQUIRE(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool");
        VELORAN_REQUIRE(!QStandardPaths::findExecutable("Xvfb").isEmpty(), "Xvfb");
        VELORAN_REQUIRE(!QStandardPaths::findExecutable("openbox").isEmpty(), "openbox");
        display = std::make_unique<PrivateDisplay>();
        ASSERT_FALSE(display->name().isEmpty());
    }

    // A fresh user's folders with the handbook already downloaded.
    static void cacheHandbook(const QString& home)
    {
        QDir().mkpath(home + "/config/com.corvessa.veloran");
        JsonFilePreferencesStore store(home + "/config/com.corvessa.veloran/preferences.json");
        test::cachedDocumentService(store, home + "/data/com.corvessa.veloran",
            QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf"));
    }

    // The window's content now.
    QImage shown() { return display->screenshot(area); }

    // Waits until the window shows something else than `before` and then holds still; the
    // picture it settled on (null when nothing changed).
    QImage changedFrom(const QImage& before)
    {
        QImage now;
        if (!test::waitFor(
                [&] { return changedPixels(before, now = shown()) > caretPixels; }, 20000))
            return {};
        return settled();
    }

    // Waits until three pictures a moment apart are the same.
    QImage settled()
    {
        QImage last = shown();
        QImage now;
        int same = 0;
        const bool still = test::waitFor([&] {
            QTest::qWait(150); // the interval between two looks; the wait ends on stillness
            now = shown();
            same = changedPixels(last, now) <= caretPixels ? same + 1 : 0;
            last = now;
            return same >= 2;
        });
        EXPECT_TRUE(still) << "the window never held still";
        return now;
    }

    std::unique_ptr<PrivateDisplay> display;
    QRect area;
};

// One run: start, Super+Shift+H, Page Down moves the document, Ctrl+F, type "the" a key at a
// time, results show, the program is still up and quits normally.
TEST_F(TypingInTheProgram, TheHandbookTakesTheKeysAndASearchTypedKeyByKeyShowsResults)
{
    const int runs = qEnvironmentVariableIntValue("VELORAN_TYPING_RUNS") > 0
        ? qEnvironmentVariableIntValue("VELORAN_TYPING_RUNS")
        : 2;
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir home;
        cacheHandbook(home.path());
        Program veloran(display->name(), home.path());
        ASSERT_TRUE(veloran.process().waitForStarted(10000));
        QString window;
        ASSERT_TRUE(test::waitFor(
            [&] { return !(window = veloran.visibleWindow()).isEmpty(); }, test::waitLimitMs));
        // The web views arrive after the first frame in the window first shown, which keeps
        // the keyboard.
        ASSERT_TRUE(test::waitFor(
            [&] { return hasWebEngineHelper(veloran.process().processId()); }, test::waitLimitMs));
        ASSERT_TRUE(test::waitFor([&] { return veloran.xdotool({"getwindowfocus"}) == window; }));
        area = veloran.geometry(window);
        ASSERT_FALSE(area.isEmpty());
        // The pointer out of the pictures, in the screen's corner beside the window.
        veloran.xdotool({"mousemove", "1279", "1023"});
        const QImage homePage = settled();

        // The handbook by its shortcut; Page Down acts on it without a click.
        veloran.xdotool({"key", "super+shift+h"});
        const QImage opened = changedFrom(homePage);
        ASSERT_FALSE(opened.isNull()) << "the handbook did not show";
        veloran.xdotool({"key", "Next"});
        const QImage paged = changedFrom(opened);
        EXPECT_FALSE(paged.isNull()) << "Page Down did not reach the document";
        veloran.xdotool({"key", "Home"});
        const QImage top = paged.isNull() ? settled() : changedFrom(paged);

        // The search, a key at a time as a user types.
        veloran.xdotool({"key", "ctrl+f"});
        const QImage searching = changedFrom(top.isNull() ? paged : top);
        ASSERT_FALSE(searching.isNull()) << "the navigation popover did not open";
        EXPECT_LT(textPixelsInResultList(searching), 50) << "an empty list";
        for (const char* key : {"t", "h", "e"}) {
            veloran.xdotool({"key", key});
            ASSERT_EQ(veloran.process().state(), QProcess::Running) << "typing " << key;
        }
        EXPECT_TRUE(test::waitFor([&] { return textPixelsInResultList(shown()) > 500; }))
            << "no results listed";
        settled();
        ASSERT_EQ(veloran.process().state(), QProcess::Running) << "the program ended";

        veloran.xdotool({"key", "Escape"});
        veloran.xdotool({"key", "ctrl+q"});
        ASSERT_TRUE(veloran.process().waitForFinished(test::waitLimitMs))
            << "the program did not end";
        EXPECT_EQ(veloran.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(veloran.process().exitCode(), 0);
    }
}

} // namespace
