/*
 * Drives the composed application shell through a harness while the test holds the far side of its
 * connections: a messenger pair stands for the host's menu, a plain widget for the window, a
 * counter and a gate for the startup steps. The substitutes go in through the options callback,
 * which runs while the harness is being built, so whatever they refer to is declared before the
 * harness and outlives it. Much of the work is queued or asynchronous, so the tests wait for a
 * condition and then assert. Where something must not happen, they first let pending work run.
 */
#include "app/about/widgets/about_app_dialog.h"
#include "app/log/debug_print.h"
#include "app/release_check/update_check_service.h"
#include "app/release_check/update_notice_controller.h"
#include "app/shell/widgets/side_menu_quit_row.h"
#include "app/shell/window_state_service.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/logical_key.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/navigator.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "platform/package_info.h"
#include "platform/widgets/widget_window_control.h"
#include "support/app_shell_harness.h"
#include "support/debug_print_capture.h"
#include "support/fake_package_info.h"
#include "support/manual_gate.h"
#include "support/posted_calls.h"
#include "support/wait.h"

#include <QCborArray>
#include <QCborMap>
#include <QLabel>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

using namespace veloran;
using veloran::test::ShellHarness;

namespace {

// Wraps a ready value in the task type the call handler has to return. The parameter is taken by
// value, so the coroutine's own frame holds it.
QCoro::Task<MethodResult> reply(MethodResult result)
{
    co_return result;
}

// The host's end of "veloran/app_menu": records what the application sends.
struct HostMenu
{
    // The handler captures this, so the object has to stay where it was built. It reads the answer
    // anew on each call, so a test can change the reply after construction.
    HostMenu()
    {
        auto pair = BinaryMessenger::createPair();
        host = std::move(pair.first);
        app = std::move(pair.second);
        channel.emplace(QStringLiteral("veloran/app_menu"), host.get());
        channel->setMethodCallHandler([this](MethodCall call) {
            calls.append(call.arguments);
            return reply(answer);
        });
    }

    // The opposite direction to the recorded calls: the host calls the application, and the test
    // blocks until the reply is there.
    MethodResult invoke(const QString& method)
    {
        return test::awaitTask(channel->invokeMethod(method));
    }

    // The channel works on a raw pointer to this end. It is declared later and therefore destroyed
    // first.
    std::unique_ptr<BinaryMessenger> host;
    std::unique_ptr<BinaryMessenger> app;
    std::optional<MethodChannel> channel;
    QList<QCborValue> calls;
    MethodResult answer = MethodResult::success();
};

// Arrays compare element by element, so the modifiers must be given in the order the application
// sends them: command before option.
QCborValue menuArguments(const QString& key, QStringList modifiers)
{
    QCborArray list;
    for (const QString& modifier : modifiers)
        list.append(modifier);
    return QCborMap {{QStringLiteral("keyEquivalent"), key}, {QStringLiteral("modifiers"), list}};
}

// Delivery over the messenger is queued: wait for what must come, then for every delivery
// queued so far, so that one that must not come would have arrived.
bool sentCount(const HostMenu& menu, qsizetype count)
{
    // Waits for at least the count, so a surplus call ends the wait and then fails the equality
    // below: with 3 calls recorded and 2 expected, the result is false. The count is the total
    // since the menu was built, not the number of new calls.
    const bool reached = test::waitFor([&] { return menu.calls.size() >= count; }, 5000);
    test::runPostedCalls();
    return reached && menu.calls.size() == count;
}

TEST(AppShellMenu, SettingsShortcutIsSentOncePerDistinctShortcut)
{
    HostMenu menu;
    ShellHarness h([&](AppShellOptions& o) { o.messenger = menu.app.get(); });
    KeyboardShortcutsController& shortcuts = *h.app->keyboardShortcutsController();
    // The first send needs no change: the shell reports its current Settings shortcut when it
    // starts.
    ASSERT_TRUE(sentCount(menu, 1));
    EXPECT_EQ(menu.calls[0], menuArguments(",", {"command"}));

    test::awaitTask(shortcuts.setShortcuts(
        AppAction::settings, {AppShortcut('.', ShortcutModifier::meta | ShortcutModifier::alt)}));
    ASSERT_TRUE(sentCount(menu, 2));
    EXPECT_EQ(menu.calls[1], menuArguments(".", {"command", "option"}));

    // The same shortcut again, or another action's change: nothing is sent.
    test::awaitTask(shortcuts.setShortcuts(
        AppAction::settings, {AppShortcut('.', ShortcutModifier::meta | ShortcutModifier::alt)}));
    test::awaitTask(
        shortcuts.setShortcuts(AppAction::home, {AppShortcut('j', ShortcutModifier::control)}));
    EXPECT_TRUE(sentCount(menu, 2));

    // A key the menu cannot show: an empty key and no modifiers.
    test::awaitTask(shortcuts.setShortcuts(
        AppAction::settings, {AppShortcut(LogicalKey::tab, ShortcutModifier::meta)}));
    ASSERT_TRUE(sentCount(menu, 3));
    // A shortcut that cannot be shown is still sent, as a third call, so the menu does not go on
    // showing the previous one.
    EXPECT_EQ(menu.calls[2], menuArguments("", {}));
}

TEST(AppShellMenu, AFailedSendIsPrintedAndNotRepeatedForTheSameShortcut)
{
    test::DebugPrintCapture print;
    HostMenu menu;
    // Set before the shell exists, because the startup send is the one that has to fail.
    menu.answer = MethodResult::error("MENU_GONE", "no menu");
    ShellHarness h([&](AppShellOptions& o) { o.messenger = menu.app.get(); });
    const QString failure = "Settings menu shortcut not updated: ";
    // The failure is printed only after the reply has travelled back, so the wait is for the
    // printed line and not for the recorded call.
    ASSERT_TRUE(test::waitFor([&] { return !print.lines.filter(failure).isEmpty(); }, 5000));
    EXPECT_TRUE(print.lines.contains(failure + "MENU_GONE: no menu"))
        << print.lines.join('\n').toStdString();
    // A change that leaves the Settings shortcut as it was sends nothing.
    test::awaitTask(h.app->keyboardShortcutsController()->setShortcuts(
        AppAction::about, {AppShortcut('k', ShortcutModifier::meta)}));
    // Still the one startup call: the failed shortcut counts as sent, so another action's change
    // does not retry it.
    EXPECT_TRUE(sentCount(menu, 1));
    EXPECT_EQ(print.lines.filter(failure).size(), 1);
}

TEST(AppShellMenu, MenuCallsCloseDialogsAndNavigate)
{
    HostMenu menu;
    ShellHarness h([&](AppShellOptions& o) { o.messenger = menu.app.get(); });
    h.show();
    Navigator& navigator = *h.app->navigator();
    const auto openDialog = [&] {
        navigator.push(std::make_unique<DialogRoute>(
            [](DialogRoute*, QWidget* parent) { return new QLabel("A dialog", parent); }));
        // The shell's own route plus the dialog. Each use therefore has to start with a single
        // route on the stack.
        ASSERT_EQ(navigator.routes().size(), 2);
    };

    openDialog();
    EXPECT_TRUE(menu.invoke("showSettings").isSuccess());
    EXPECT_EQ(navigator.routes().size(), 1);
    EXPECT_EQ(h.location(), 9);

    openDialog();
    EXPECT_TRUE(menu.invoke("showUserManual").isSuccess());
    EXPECT_EQ(navigator.routes().size(), 1);
    EXPECT_EQ(h.location(), 108);
    EXPECT_EQ(h.shell->controller().title(), "User's Manual");

    // About opens over whatever is open.
    openDialog();
    EXPECT_TRUE(menu.invoke("showAbout").isSuccess());
    h.settle();
    EXPECT_TRUE(isAboutAppDialogOpen());
    // The first route, the dialog and About: unlike the two calls before it, this one leaves the
    // open dialog in place.
    EXPECT_EQ(navigator.routes().size(), 3);

    // While the shell lives, an unknown method gets an empty success. That differs from the "not
    // implemented" expected below, once no handler is left to answer.
    const MethodResult unknown = menu.invoke("showSomethingElse");
    EXPECT_TRUE(unknown.isSuccess());
    EXPECT_TRUE(unknown.value().isNull());
    navigator.popUntilFirst();
    ASSERT_TRUE(test::waitFor([] { return !isAboutAppDialogOpen(); }));

    // Gone with the shell.
    h.app.reset();
    EXPECT_TRUE(menu.invoke("showSettings").isNotImplemented());
}

QCoro::Task<> failingArchive(QStringList* steps)
{
    // Recorded before the failure, so the order of steps can be checked in the failing case too.
    // The pause makes the exception arrive after the caller has already begun to wait.
    steps->append("deleteLogsArchive");
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("archive is busy");
}

// The quit sequence runs every step in order even when one fails, and closes the window.
TEST(AppShellQuit, EveryStepRunsAndTheWindowCloses)
{
    struct Case
    {
        const char* name;
        bool archiveFails;
        std::function<void(ShellHarness&)> quit;
    };
    const Case cases[] = {
        {"quit row", false,
            [](ShellHarness& h) {
                h.shell->openDrawer();
                SideMenuQuitRow* row = h.shell->sideMenu()->quitRow();
                QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            }},
        {"quit shortcut", false,
            [](ShellHarness& h) { EXPECT_TRUE(h.press(Qt::Key_Q, Qt::ControlModifier)); }},
        {"failing archive", true,
            [](ShellHarness& h) { EXPECT_TRUE(h.press(Qt::Key_Q, Qt::ControlModifier)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DebugPrintCapture print;
        QWidget window;
        window.resize(400, 300);
        window.show();
        auto control = std::make_shared<WidgetWindowControl>(&window);
        // The harness's list does not exist yet when the options callback runs. The step captures
        // this pointer by reference and reads it only when the quit reaches it, so it must be
        // filled in before quitting.
        QStringList* steps = nullptr;
        ShellHarness h([&](AppShellOptions& o) {
            o.windowControl = control;
            if (c.archiveFails)
                o.deleteLogsArchive = [&steps] { return failingArchive(steps); };
        });
        steps = &h.steps;
        h.show();
        c.quit(h);
        ASSERT_TRUE(test::waitFor([&] { return !window.isVisible(); }));
        EXPECT_FALSE(h.shell->controller().isDrawerOpen());
        // The window's own close steps follow the quit's.
        EXPECT_EQ(h.steps.mid(0, 2), (QStringList {"deleteLogsArchive", "flushLog"}));
        // The failure is reported exactly once, and flushLog still follows as the second step.
        EXPECT_EQ(print.lines.filter("Quit flow error").size(), c.archiveFails ? 1 : 0);
        if (c.archiveFails) {
            EXPECT_EQ(
                print.lines.filter("Quit flow error").first(), "Quit flow error: archive is busy");
        }
    }
}

TEST(AppShellWindow, PlacementIsSavedAfterTheWindowRestsAndAtOnceOnClose)
{
    QWidget window;
    window.setGeometry(100, 100, 600, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto control = std::make_shared<WidgetWindowControl>(&window);
    // The width stored when the close reaches its next step, the support archive: a time
    // bound would race the 400 ms rest on a loaded machine.
    std::function<std::optional<double>()> storedWidth;
    std::optional<double> widthAtArchiveStep;
    ShellHarness h([&](AppShellOptions& o) {
        o.windowControl = control;
        // The capture copies the harness's own step before the assignment replaces it, so the
        // wrapper can note the stored width and then pass the call on.
        o.deleteLogsArchive = [&, deleteLogsArchive = o.deleteLogsArchive] {
            widthAtArchiveStep = storedWidth();
            return deleteLogsArchive();
        };
    });
    const auto stored = [&] { return h.store.getDouble(WindowStateService::widthKey); };
    // Must be set before the window closes: the wrapped step calls it, and calling an empty
    // std::function throws.
    storedWidth = stored;

    window.resize(700, 520);
    // Delivers the resize without letting the rest period pass, so the change is known but not yet
    // stored.
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(), std::nullopt) << "saved only once the window rests";
    ASSERT_TRUE(test::waitFor([&] { return stored().has_value(); }, 10000));
    EXPECT_EQ(stored(), 700.0);
    EXPECT_EQ(h.store.getDouble(WindowStateService::heightKey), 520.0);
    EXPECT_EQ(h.store.getBool(WindowStateService::isMaximizedKey), false);

    // Closing right after a change saves at once.
    window.resize(640, 480);
    window.close();
    ASSERT_TRUE(test::waitFor([&] { return h.steps.size() == 2; }));
    EXPECT_EQ(h.steps, (QStringList {"deleteLogsArchive", "flushLog"}));
    EXPECT_EQ(widthAtArchiveStep, 640.0) << "saved at once, before the archive step";
    EXPECT_EQ(stored(), 640.0);
}

QCoro::Task<QString> feed(int* fetches)
{
    // The feed's content is fixed; the counter is what shows whether, and how often, the check
    // ran.
    ++*fetches;
    co_return QString::fromUtf8(
        "{\"version\":\"1.0.0\",\"build\":1,\"downloadPage\":\"https://example.com/\"}");
}

TEST(AppShellStartup, ReleaseCheckWaitsForTheShortcutNoticeAfterTheFirstFrame)
{
    QTemporaryDir dir;
    JsonFilePreferencesStore releaseStore(dir.filePath("release.json"));
    int fetches = 0;
    UpdateCheckService releases(releaseStore, std::make_shared<test::FakePackageInfo>(),
        [&fetches](const QUrl&) { return feed(&fetches); });
    // Keeps the notice pending until the test opens it, which makes the order of notice and
    // release check observable.
    test::ManualGate noticeClosed;
    int notices = 0;
    MyApp::Config config;
    config.updateCheckService = &releases;
    ShellHarness h(
        [&](AppShellOptions& o) {
            o.showShortcutUpdateNotices = [&](QWidget* context) {
                ++notices;
                EXPECT_NE(Navigator::maybeOf(context), nullptr);
                return noticeClosed.wait();
            };
        },
        config);
    h.settle();
    EXPECT_EQ(notices, 0) << "nothing before the first frame";
    h.show();
    ASSERT_TRUE(test::waitFor([&] { return notices == 1; }));
    // Gives a check that did not wait the chance to run, so the zero below means something.
    h.settle();
    EXPECT_EQ(fetches, 0) << "the release check waits for the notice";
    noticeClosed.open();
    ASSERT_TRUE(test::waitFor([&] { return fetches == 1; }));

    // Showing the window a second time must not count as another first frame.
    h.app->hide();
    h.show();
    h.settle();
    EXPECT_EQ(notices, 1) << "once per run";
    EXPECT_EQ(fetches, 1);
}

} // namespace
