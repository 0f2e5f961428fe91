/*
 * Drives a real main window, given a library path where nothing exists, through its menus, message
 * channels and exit path. A test ties the window to a delegate whose quit callback only counts, so
 * no exit ends the test process, and plays the application's side through the engine view's
 * appMessenger. The closing and quitting tests put a delayed answer behind the ExitGate singleton
 * and spin the event loop until it has taken effect. That gate is shared by the whole process, so
 * a listener must be cleared before the locals it captures are forgotten.
 */
#include "engine/binary_messenger.h"
#include "engine/exit_gate.h"
#include "engine/method_channel.h"
#include "engine/widgets/engine_view.h"
#include "host/app_delegate.h"
#include "host/channels/app_menu_channel.h"
#include "host/main_window.h"
#include "support/await.h"
#include "support/posted_calls.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

using namespace veloran;
using namespace std::chrono_literals;

namespace {

// Answers the exit gate after `delay`; counts its answers in `answered` when given.
QCoro::Task<bool> answerAfter(std::chrono::milliseconds delay, bool answer, int* answered = nullptr)
{
    // Suspends here, so the caller gets its task back at once and the answer comes only while the
    // event loop runs.
    co_await QCoro::sleepFor(delay);
    // Counted after the delay, so a test can wait for a late answer to have really arrived. The
    // pointed-to counter must live until then.
    if (answered)
        ++*answered;
    co_return answer;
}

// Replies with success so that the invoking side completes. The call is owned by the coroutine,
// but the list is only pointed to and must outlive the handler.
QCoro::Task<MethodResult> recordCall(QStringList* methods, MethodCall call)
{
    methods->append(call.method);
    co_return MethodResult::success();
}

class MainWindowTest : public ::testing::Test
{
protected:
    // The members are initialised before this body runs: home already has its path, and the
    // delegate is built before the variables change. The windows are made later and see the
    // private folders.
    MainWindowTest()
    {
        // The platform plug-ins must not touch the real user folders.
        qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    }
    // The listeners capture test locals by reference. Clearing the gate here keeps the next test
    // from calling into a finished one, even when an ASSERT left the test early.
    ~MainWindowTest() override { ExitGate::instance().setListener({}); }

    // Links the two both ways: the window gets the delegate's pointer, and the delegate is told
    // its window. The caller owns the window, and as a test local it is destroyed before the
    // fixture's delegate.
    std::unique_ptr<MainWindow> makeWindow()
    {
        auto window = std::make_unique<MainWindow>(&delegate, missingLibrary);
        delegate.setWindow(window.get());
        return window;
    }

    QTemporaryDir home;
    // Must stay below home, because members are initialised in declaration order and this path is
    // built from it.
    const QString missingLibrary = QDir(home.path()).filePath("missing/libApp.so");
    int quits = 0;
    // The callback counts instead of quitting; 300 ms is how long the delegate waits for a hung
    // listener.
    AppDelegate delegate {AppDelegate::Options {[this] { ++quits; }, 300ms}};
};

// Separators become "-", so a single list comparison checks the texts, the order and the grouping.
QStringList itemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

TEST_F(MainWindowTest, StartsWithItsContentMenusAndChannel)
{
    const auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Veloran"));
    EXPECT_EQ(window->size(), QSize(1024, 768));
    EXPECT_EQ(window->centralWidget(), window->engineView());

    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Veloran"));
    EXPECT_EQ(itemTexts(menus[0]->menu()),
        (QStringList {"About Veloran", "-", "Settings…", "-", "Quit Veloran"}));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Help"));
    EXPECT_EQ(itemTexts(menus[1]->menu()), QStringList {"User's Manual"});
    // Keys belong to the application's dispatcher: no menu item holds a live shortcut.
    for (const QAction* menu : menus) {
        for (const QAction* item : menu->menu()->actions())
            EXPECT_TRUE(item->shortcuts().isEmpty()) << item->text().toStdString();
    }

    ASSERT_NE(window->appMenuChannel(), nullptr);
    EXPECT_TRUE(window->engineView()->messenger()->hasMessageHandler(AppMenuChannel::channelName));
    EXPECT_FALSE(window->engineView()->registry().keys().isEmpty());
}

// The window as the host composes it: the seven channels in their order, and the cover the
// application sets reaching the lens cursor, which then leaves the window's cursor alone.
TEST_F(MainWindowTest, ComposesTheSevenChannelsAndTheCoverSilencesTheLensCursor)
{
    const auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The comparison is exact, so adding, dropping or reordering a channel fails here.
    EXPECT_EQ(window->engineView()->messenger()->handledChannels(),
        (QStringList {"veloran/web_view_media", "veloran/web_view_zoom", "veloran/web_view_barrier",
            "veloran/web_view_cover", "veloran/web_view_snapshot",
            "veloran/magnifying_glass_cursor", "veloran/app_menu"}));

    // The application's end of the messenger: what is invoked on it reaches the handlers
    // registered on the window's side.
    BinaryMessenger* app = window->engineView()->appMessenger();
    const auto call = [app](const QString& channel, const QString& method, QCborMap arguments) {
        return test::awaitTask(MethodChannel(channel, app).invokeMethod(method, arguments));
    };
    QCborMap lens;
    lens.insert(QStringLiteral("x"), 300.0);
    lens.insert(QStringLiteral("y"), 300.0);
    lens.insert(QStringLiteral("radius"), 90.0);
    lens.insert(QStringLiteral("frameWidth"), 5.5);
    lens.insert(QStringLiteral("margin"), 2.0);
    ASSERT_TRUE(call("veloran/magnifying_glass_cursor", "setLens", lens).isSuccess());

    // A move onto a diagonal of the rim, over the application's own content.
    QWidget* content = window->engineView();
    // For radius 90, d is about 63.64, so the point is (236.36, 236.36): up and left of the centre
    // (300, 300) and exactly 90 away from it. A resize there runs from top left to bottom right,
    // which is SizeFDiagCursor.
    const double d = 90 / std::sqrt(2.0);
    const auto moveOntoRim = [&] {
        const QPointF local(300 - d, 300 - d);
        QMouseEvent move(
            QEvent::MouseMove, local, content->mapToGlobal(local), Qt::NoButton, Qt::NoButton, {});
        // sendEvent delivers before it returns, so the cursor can be read straight away.
        QApplication::sendEvent(content, &move);
        // Without WA_SetCursor the window has no cursor of its own, which counts as the plain
        // arrow.
        return window->testAttribute(Qt::WA_SetCursor) ? window->cursor().shape() : Qt::ArrowCursor;
    };
    EXPECT_EQ(moveOntoRim(), Qt::SizeFDiagCursor);

    const auto setCovered = [&](bool covered) {
        QCborMap arguments;
        arguments.insert(QStringLiteral("covered"), covered);
        return call("veloran/web_view_cover", "setCovered", arguments).isSuccess();
    };
    ASSERT_TRUE(setCovered(true));
    EXPECT_EQ(moveOntoRim(), Qt::ArrowCursor) << "silent while covered";
    ASSERT_TRUE(setCovered(false));
    // No second setLens is sent: the lens set before the cover is still in force.
    EXPECT_EQ(moveOntoRim(), Qt::SizeFDiagCursor);
}

TEST_F(MainWindowTest, MenuItemsReachTheApplicationAndItsShortcutReachesTheMenu)
{
    const auto window = makeWindow();
    QStringList methods;
    // Stands in for the application on the same channel, in both directions: it receives the
    // menu's calls and later sends the shortcut.
    MethodChannel appChannel(AppMenuChannel::channelName, window->engineView()->appMessenger());
    appChannel.setMethodCallHandler(
        [&methods](MethodCall call) { return recordCall(&methods, std::move(call)); });

    window->aboutAction()->trigger();
    window->settingsAction()->trigger();
    window->userManualAction()->trigger();
    ASSERT_TRUE(test::waitFor([&] { return methods.size() == 3; }, 10000));
    EXPECT_EQ(methods, (QStringList {"showAbout", "showSettings", "showUserManual"}));

    // The key "," with the modifier "command" has to show as Ctrl+comma in the menu.
    QCborMap arguments;
    arguments.insert(QStringLiteral("keyEquivalent"), QStringLiteral(","));
    arguments.insert(QStringLiteral("modifiers"), QCborArray {QStringLiteral("command")});
    const MethodResult result = test::awaitTask(
        appChannel.invokeMethod(QStringLiteral("setSettingsShortcut"), arguments));
    EXPECT_TRUE(result.isSuccess());
    // Read through displayedShortcut, since the item's own shortcuts() list is expected to be
    // empty when the window is built.
    EXPECT_EQ(AppMenuChannel::displayedShortcut(window->settingsAction()),
        QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

TEST_F(MainWindowTest, ClosingEndsTheApplicationOnceTheListenerAllows)
{
    int listenerCalls = 0;
    ExitGate::instance().setListener([&listenerCalls] {
        ++listenerCalls;
        return answerAfter(20ms, true);
    });
    const auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // The window hides at once, while the listener still needs 20 ms; only the quit waits for the
    // answer.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quits, 0); // the listener has not answered yet
    ASSERT_TRUE(test::waitFor([&] { return quits == 1; }, 10000));
    EXPECT_EQ(listenerCalls, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, RefusedCloseBringsTheWindowBack)
{
    ExitGate::instance().setListener([] { return answerAfter(10ms, false); });
    const auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    window->close();
    ASSERT_TRUE(test::waitFor([&] { return window->isVisible(); }, 10000));
    // Lets calls that are already posted run, so a quit queued behind the refusal would still be
    // counted.
    test::runPostedCalls();
    EXPECT_EQ(quits, 0);
}

TEST_F(MainWindowTest, QuitItemPassesTheGateThenClosesAndQuits)
{
    struct Case
    {
        const char* name;
        std::chrono::milliseconds answerDelay; // beyond the 300 ms watchdog: a hung listener
    };
    // The first listener answers well within the 300 ms limit. The second needs 700 ms, so the
    // watchdog has to quit about 400 ms before its answer.
    for (const Case c : {Case {"answers", 10ms}, Case {"hangs", 700ms}}) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's delegate: each case needs a fresh one, as the previous case ended
        // with its exit granted. It is declared before the window and so outlives it.
        AppDelegate delegate(AppDelegate::Options {[this] { ++quits; }, 300ms});
        quits = 0;
        int listenerCalls = 0;
        int answers = 0;
        ExitGate::instance().setListener([&listenerCalls, &answers, delay = c.answerDelay] {
            ++listenerCalls;
            return answerAfter(delay, true, &answers);
        });
        MainWindow window(&delegate, missingLibrary);
        delegate.setWindow(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        window.quitAction()->trigger();
        window.quitAction()->trigger(); // joins the running request
        EXPECT_TRUE(window.isVisible()); // the window waits for the gate
        ASSERT_TRUE(test::waitFor([&] { return quits == 1; }, 10000));
        EXPECT_FALSE(window.isVisible());
        // Two triggers, one question to the listener.
        EXPECT_EQ(listenerCalls, 1);
        // A late listener's answer changes nothing.
        ASSERT_TRUE(test::waitFor([&] { return answers == 1; }, 10000));
        test::runPostedCalls();
        EXPECT_EQ(quits, 1);
        // The listener refers to this iteration's counters, so it must go before they do. Waiting
        // for the answer above likewise keeps the sleeping coroutine from writing to a dead
        // counter.
        ExitGate::instance().setListener({});
    }
}
