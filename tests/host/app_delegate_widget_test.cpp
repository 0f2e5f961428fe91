#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/app_delegate.h"
#include "host/channels/app_menu_channel.h"
#include "support/await.h"
#include "support/posted_calls.h"
#include "support/requirement.h"

#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// The application's end of "veloran/app_menu": records every call it receives.
class AppSide
{
public:
    explicit AppSide(BinaryMessenger* messenger)
    {
        MethodChannel(AppMenuChannel::channelName, messenger)
            .setMethodCallHandler([this](MethodCall call) { return record(std::move(call)); });
    }

    QList<MethodCall> calls;

private:
    QCoro::Task<MethodResult> record(MethodCall call)
    {
        calls.append(call);
        co_return MethodResult::success();
    }
};

} // namespace

TEST(AppDelegate, MenuActionsSendTheirMethodOnlyOnceTheChannelExists)
{
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    AppSide app(appEnd.get());
    QMenuBar menuBar;
    AppMenuChannel channel(&menuBar);
    QWidget window;
    AppDelegate delegate;
    delegate.setWindow(&window);

    // The channel delivers in order: once a marker sent after the actions has been answered,
    // every action that was sent has arrived.
    const auto triggerAll = [&] {
        delegate.showAboutDialog();
        delegate.showSettings();
        delegate.showUserManual();
        test::awaitTask(MethodChannel(AppMenuChannel::channelName, hostEnd.get())
                            .invokeMethod(QStringLiteral("marker")));
        ASSERT_FALSE(app.calls.isEmpty());
        ASSERT_EQ(app.calls.takeLast().method, QStringLiteral("marker"));
    };

    // No channel object, then one that is not registered yet: nothing is sent.
    triggerAll();
    delegate.setAppMenuChannel(&channel);
    triggerAll();
    EXPECT_TRUE(app.calls.isEmpty());

    channel.registerWith(hostEnd.get());
    triggerAll();
    ASSERT_EQ(app.calls.size(), 3);
    const char* expected[] = {"showAbout", "showSettings", "showUserManual"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(app.calls[i].method, QString::fromLatin1(expected[i]));
        EXPECT_TRUE(app.calls[i].arguments.isNull());
    }
}

TEST(AppDelegate, MenuActionWithoutAnswerOnTheOtherSideIsHarmless)
{
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    QMenuBar menuBar;
    AppMenuChannel channel(&menuBar);
    channel.registerWith(hostEnd.get());
    AppDelegate delegate;
    delegate.setAppMenuChannel(&channel);
    // No window, no handler on the application's side: not awaited, nothing breaks.
    delegate.showSettings();
    appEnd.reset();
    delegate.showAboutDialog();
    test::runPostedCalls();
}

TEST(AppDelegate, MenuActionBringsTheWindowForward)
{
    QWidget window;
    QWidget other;
    window.show();
    other.show();
    other.activateWindow();
    VELORAN_REQUIRE(QTest::qWaitForWindowActive(&other), "a platform that activates windows");

    AppDelegate delegate;
    delegate.setWindow(&window);
    delegate.showSettings();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}
