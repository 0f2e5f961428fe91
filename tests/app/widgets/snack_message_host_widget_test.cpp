/*
 * Pins down how a page's message host queues, shows and ends its messages. The first test drives a
 * real page: two messages go in at once, a click on the action ends the first, and the second then
 * runs out in real time. The second test hands the host a fake clock, so the exact end of a
 * duration can be checked without waiting.
 */
#include "app/widgets/snack_message_host.h"
#include "support/fake_clock.h"
#include "support/wait.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

TEST(SnackMessageHost, ShowsOneMessageAtATimeWithItsActionAndDuration)
{
    QWidget page;
    page.resize(600, 400);
    auto* host = new SnackMessageHost(&page);
    auto* inner = new QWidget(&page);
    page.show();
    EXPECT_EQ(SnackMessageHost::maybeOf(inner), host);
    EXPECT_EQ(SnackMessageHost::maybeOf(&page), host);

    QSignalSpy shown(host, &SnackMessageHost::messageShown);
    int undone = 0;
    host->showMessage({"General settings were reset to their default values.", "Undo",
        [&] { ++undone; }, 8000, false});
    host->showMessage({"Unable to open the logs folder.", {}, {}, 50, false});
    EXPECT_EQ(host->currentText(), "General settings were reset to their default values.");
    EXPECT_EQ(shown.count(), 1) << "the second waits";
    // bottom() is the last pixel row inside the rectangle, so on a page 400 high it may be at most
    // 384.
    EXPECT_LE(host->geometry().bottom(), page.height() - 16);

    auto* action = host->findChild<QPushButton*>("snackAction");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isVisible());
    EXPECT_EQ(action->text(), "Undo");
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(undone, 1);

    // The action hid the first; the second shows without an action and goes by itself.
    EXPECT_EQ(host->currentText(), "Unable to open the logs folder.");
    EXPECT_FALSE(action->isVisible());
    EXPECT_TRUE(test::waitFor([&] { return !host->isShowingMessage(); }, 10000));
    EXPECT_FALSE(host->isVisible());
}

TEST(SnackMessageHost, HidingTheCurrentMessageDropsItsPendingAction)
{
    QWidget page;
    page.resize(600, 400);
    test::FakeClock clock;
    // Declared after the page and the clock, so it is destroyed first: it leaves the page before
    // the page deletes its children, and the clock outlives it.
    SnackMessageHost host(&page, clock);
    int undone = 0;
    host.showMessage({"Keyboard settings were reset to their default values.", "Undo",
        [&] { ++undone; }, 8000, false});
    host.hideCurrentMessage();
    EXPECT_FALSE(host.isShowingMessage());
    EXPECT_EQ(undone, 0);

    host.showMessage({"Brief", {}, {}, 10, false});
    // After 9 of 10 ms the message still stands; the next 1 ms reaches the duration exactly, and
    // that already ends it.
    clock.advance(std::chrono::milliseconds(9));
    EXPECT_TRUE(host.isShowingMessage());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(host.isShowingMessage()) << "gone when its duration is over";

    host.showMessage({"Persistent", {}, {}, 10, true});
    clock.advance(std::chrono::minutes(1));
    EXPECT_TRUE(host.isShowingMessage()) << "a persistent message stays";
}

} // namespace
