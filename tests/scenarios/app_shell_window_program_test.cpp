// The shell in the real program: the host's main window loading the application library,
// driven in this process, and the `veloran` executable driven through its own X server.

#include "app/shell/destinations.h"
#include "app/shell/navigation_history_controller.h"
#include "app/shell/widgets/app_shell.h"
#include "app/shell/widgets/my_app.h"
#include "app/shell/widgets/side_menu.h"
#include "app/shell/widgets/side_menu_destination.h"
#include "app/shell/widgets/side_menu_quit_row.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "app/widgets/app_bar.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/navigator.h"
#include "engine/exit_gate.h"
#include "engine/widgets/engine_view.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "platform/json_file_preferences_store.h"
#include "support/program_on_display.h"
#include "support/requirement.h"
#include "support/wait.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::hasWebEngineHelper;
using veloran::test::PrivateDisplay;
using veloran::test::Program;
using namespace std::chrono_literals;

namespace {

QJsonObject readPreferences(const QString& configHome)
{
    QFile file(configHome + QStringLiteral("/com.corvessa.veloran/preferences.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

double storedNumber(const QJsonObject& preferences, const QString& key)
{
    return preferences.value(key).toObject().value(QStringLiteral("value")).toDouble(-1);
}

TEST(AppShellWindow, TheRealWindowNavigatesAndQuitsThroughTheExitGate)
{
    QTemporaryDir home;
    const QString configHome = home.filePath("config");
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    int quits = 0;
    AppDelegate delegate(AppDelegate::Options {[&quits] { ++quits; }, 3000ms});
    MainWindow window(&delegate);
    delegate.setWindow(&window);
    window.show();
    ASSERT_TRUE(
        test::waitFor([&] { return window.findChild<AppShell*>() != nullptr; }, test::waitLimitMs))
        << window.engineView()->errorText().toStdString();
    AppShell& shell = *window.findChild<AppShell*>();
    ASSERT_TRUE(test::waitFor([&] { return shell.isVisible(); }, test::waitLimitMs));

    // Home first.
    EXPECT_EQ(shell.controller().currentLocation(), 0);
    EXPECT_EQ(shell.appBar()->title(), "Veloran");
    EXPECT_TRUE(shell.page(0)->isVisible());

    // Every entry of the side menu.
    for (int i = 0; i < rootDestinationCount; ++i) {
        SCOPED_TRACE(i);
        QTest::mouseClick(shell.appBar()->menuButton(), Qt::LeftButton);
        ASSERT_TRUE(shell.controller().isDrawerOpen());
        SideMenuDestination* entry = shell.sideMenu()->destination(i);
        const int before = shell.controller().currentLocation();
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        if (appDestinations()[size_t(i)].isToDo) {
            EXPECT_FALSE(entry->isEnabled());
            EXPECT_EQ(shell.controller().currentLocation(), before);
            // A click beside the panel closes the menu.
            QTest::mouseClick(shell.sideMenu(), Qt::LeftButton, {},
                QPoint(shell.sideMenu()->width() - 20, shell.sideMenu()->height() / 2));
            EXPECT_FALSE(shell.controller().isDrawerOpen());
            continue;
        }
        EXPECT_EQ(shell.controller().rootIndex(), i);
        EXPECT_TRUE(shell.page(i)->isVisible());
        EXPECT_FALSE(shell.controller().isDrawerOpen());
    }
    ASSERT_TRUE(test::waitFor([&] { return !shell.sideMenu()->isVisible(); }, test::waitLimitMs));

    // The tool pages' shortcuts reach nothing; Home's does.
    for (int key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_0}) {
        QTest::keyClick(window.windowHandle(), key, Qt::MetaModifier);
        EXPECT_EQ(shell.controller().currentLocation(), 9);
    }
    QTest::keyClick(window.windowHandle(), Qt::Key_H, Qt::MetaModifier);
    EXPECT_EQ(shell.controller().currentLocation(), 0);

    // Back and Forward over [0, 103, 9, 0].
    EXPECT_EQ(shell.controller().history().locations(), (QList<int> {0, 103, 9, 0}));
    QTest::mouseClick(shell.appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor(
        [&] { return shell.controller().currentLocation() == 9; }, test::waitLimitMs));
    QTest::keyClick(window.windowHandle(), Qt::Key_Left, Qt::ControlModifier);
    ASSERT_TRUE(test::waitFor(
        [&] { return shell.controller().currentLocation() == 103; }, test::waitLimitMs));
    EXPECT_EQ(shell.appBar()->title(), "The Lumenhall");
    QTest::mouseClick(shell.appBar()->forwardButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor(
        [&] { return shell.controller().currentLocation() == 9; }, test::waitLimitMs));

    // Quit from the side menu: the window closes, the exit gate lets the process end and the
    // placement is stored.
    window.resize(900, 700);
    ASSERT_TRUE(test::waitFor([&] { return window.size() == QSize(900, 700); }, test::waitLimitMs));
    QTest::mouseClick(shell.appBar()->menuButton(), Qt::LeftButton);
    SideMenuQuitRow* quit = shell.sideMenu()->quitRow();
    ASSERT_NE(quit, nullptr);
    QTest::mouseClick(quit, Qt::LeftButton, {}, quit->rect().center());
    ASSERT_TRUE(test::waitFor([&] { return quits == 1; }, test::waitLimitMs));
    EXPECT_FALSE(window.isVisible());
    const QJsonObject preferences = readPreferences(configHome);
    EXPECT_EQ(storedNumber(preferences, "window_state_width"), 900);
    EXPECT_EQ(storedNumber(preferences, "window_state_height"), 700);
    ExitGate::instance().setListener({});
}

// The Settings keys are the menu item's too: over a dialog (where the shell's handlers do not
// answer) they still reach Settings through the menu, and without one the dispatcher runs
// Settings and the menu item stays quiet, so it never runs twice.
TEST(AppShellWindow, SettingsKeysReachSettingsOverADialogAndRunOnce)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    AppDelegate delegate(AppDelegate::Options {[] {}, 3000ms});
    MainWindow window(&delegate);
    delegate.setWindow(&window);
    window.show();
    ASSERT_TRUE(
        test::waitFor([&] { return window.findChild<AppShell*>() != nullptr; }, test::waitLimitMs))
        << window.engineView()->errorText().toStdString();
    AppShell& shell = *window.findChild<AppShell*>();
    Navigator& navigator = *window.findChild<MyApp*>()->navigator();
    ASSERT_TRUE(test::waitFor([&] { return shell.isVisible(); }, test::waitLimitMs));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::waitLimitMs));
    const QKeySequence settingsKeys(Qt::CTRL | Qt::Key_Comma);
    ASSERT_TRUE(test::waitFor(
        [&] { return window.settingsAction()->shortcut() == settingsKeys; }, test::waitLimitMs));
    QSignalSpy menuRuns(window.settingsAction(), &QAction::triggered);

    // No dialog: the application's own handler.
    QTest::keyClick(window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(shell.controller().currentLocation(), 9);
    EXPECT_EQ(menuRuns.count(), 0);

    // Home, then the About dialog with its keys.
    QTest::keyClick(window.windowHandle(), Qt::Key_H, Qt::MetaModifier);
    ASSERT_EQ(shell.controller().currentLocation(), 0);
    QTest::keyClick(window.windowHandle(), Qt::Key_I, Qt::MetaModifier);
    ASSERT_TRUE(test::waitFor([&] { return navigator.routes().size() == 2; }, test::waitLimitMs));

    // Over the dialog: the menu's shortcut closes it and shows Settings.
    QTest::keyClick(window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(test::waitFor(
        [&] { return navigator.routes().size() == 1 && shell.controller().currentLocation() == 9; },
        test::waitLimitMs));
    EXPECT_EQ(menuRuns.count(), 1);
    EXPECT_EQ(shell.controller().history().locations(), (QList<int> {0, 9, 0, 9}));

    // Settings shown, no dialog: the dispatcher again, not the menu.
    QTest::keyClick(window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(menuRuns.count(), 1);
    ExitGate::instance().setListener({});
}

// The web pages' views arrive after the first frame; the window they arrive in is the one
// first shown, with the keyboard still on it.
TEST(AppShellWindow, TheWindowIsMadeOnceThroughTheWebViewsArrival)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    AppDelegate delegate(AppDelegate::Options {[] {}, 3000ms});
    MainWindow window(&delegate);
    delegate.setWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::waitLimitMs));
    const QWindow* shown = window.windowHandle();
    const WId shownId = shown->winId();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::waitLimitMs));

    const auto webViewsMade = [&] {
        const QList<EmbeddedWebViewPage*> pages = window.findChildren<EmbeddedWebViewPage*>();
        return pages.size() == 6
            && std::all_of(pages.begin(), pages.end(),
                [](const EmbeddedWebViewPage* page) { return page->webView() != nullptr; });
    };
    ASSERT_TRUE(test::waitFor(webViewsMade, test::waitLimitMs))
        << window.engineView()->errorText().toStdString();
    EXPECT_EQ(window.windowHandle(), shown);
    EXPECT_EQ(window.windowHandle()->winId(), shownId);
    EXPECT_TRUE(window.isActiveWindow());

    // The keyboard reaches the application: Settings.
    AppShell& shell = *window.findChild<AppShell*>();
    QTest::keyClick(window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(shell.controller().currentLocation(), 9);
    ExitGate::instance().setListener({});
}

// Quitting the program ends it with status 0 and keeps its placement for the next start.
TEST(AppShellProgram, QuitShortcutAndQuitRowEndTheProcessWithStatusZero)
{
    const QString program = QCoreApplication::applicationDirPath() + "/veloran";
    ASSERT_TRUE(QFile::exists(program)) << "the veloran program is built beside the tests";
    VELORAN_REQUIRE(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool");
    VELORAN_REQUIRE(!QStandardPaths::findExecutable("Xvfb").isEmpty(), "Xvfb");
    VELORAN_REQUIRE(!QStandardPaths::findExecutable("openbox").isEmpty(), "openbox");
    PrivateDisplay display;
    ASSERT_FALSE(display.name().isEmpty());

    struct Case
    {
        const char* name;
        QList<QStringList> quit; // xdotool commands; "click-menu" clicks the Main Menu button
    };
    const Case cases[] = {
        {"quit shortcut", {{"key", "ctrl+q"}}},
        // Main Menu, then the quit row reached with the keyboard: Home, Resources, Settings,
        // Quit Application (the TO DO entries take no focus).
        {"side menu", {{"click-menu"}, {"sleep", "0.5"}, {"key", "Tab", "Tab", "Tab", "Return"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        Program veloran(display.name(), home.path());
        ASSERT_TRUE(veloran.process().waitForStarted(10000));
        QString window;
        ASSERT_TRUE(test::waitFor(
            [&] { return !(window = veloran.visibleWindow()).isEmpty(); }, test::waitLimitMs));
        // The web views start the web engine's helper processes once made; the window they
        // arrived in is the one first shown, and it still has the keyboard.
        ASSERT_TRUE(test::waitFor(
            [&] { return hasWebEngineHelper(veloran.process().processId()); }, test::waitLimitMs));
        EXPECT_EQ(veloran.visibleWindow(), window);
        EXPECT_EQ(veloran.xdotool({"getwindowfocus"}), window);
        veloran.xdotool({"windowsize", window, "1000", "900"});
        // Positions relative to the window itself: the window manager's frame lies around it.
        veloran.xdotool({"mousemove", "--window", window, "500", "400"});
        QTest::qWait(100);
        for (const QStringList& command : c.quit) {
            if (command.first() == "click-menu") {
                // The Main Menu button: 28 from the left, in the bar below the menu bar.
                veloran.xdotool({"mousemove", "--window", window, "28", "51", "click", "1"});
            } else if (command.first() == "sleep") {
                QTest::qWait(int(command.at(1).toDouble() * 1000));
            } else {
                veloran.xdotool(command);
            }
        }
        ASSERT_TRUE(veloran.process().waitForFinished(test::waitLimitMs))
            << "the program did not end";
        EXPECT_EQ(veloran.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(veloran.process().exitCode(), 0);
        const QJsonObject preferences = readPreferences(home.path() + "/config");
        EXPECT_EQ(storedNumber(preferences, "window_state_width"), 1000);
        EXPECT_EQ(storedNumber(preferences, "window_state_height"), 900);
    }
}

} // namespace

namespace {

// Writes a stored window placement into the preferences of a fresh home.
void storePlacement(const QString& home, const QRectF& bounds, bool maximized)
{
    JsonFilePreferencesStore store(home + "/config/com.corvessa.veloran/preferences.json");
    store.setDouble(QStringLiteral("window_state_x"), bounds.x());
    store.setDouble(QStringLiteral("window_state_y"), bounds.y());
    store.setDouble(QStringLiteral("window_state_width"), bounds.width());
    store.setDouble(QStringLiteral("window_state_height"), bounds.height());
    store.setBool(QStringLiteral("window_state_is_maximized"), maximized);
}

// The window's client area as xdotool reports it: position and size.
QRect windowGeometry(Program& program, const QString& window)
{
    const QString text = program.xdotool({"getwindowgeometry", window});
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
            QRegularExpression::DotMatchesEverythingOption)
              .match(text);
    if (!match.hasMatch())
        return {};
    return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
        match.captured(4).toInt());
}

} // namespace

// The window appears where the stored placement puts it: placed before it is first shown, not
// shown at its default place and then moved. Watched from the root window of a display without
// a window manager, where the window is the root's own child.
TEST(AppShellProgram, TheWindowIsPlacedBeforeItIsFirstShown)
{
    for (const char* tool : {"Xvfb", "xev", "xprop", "xdotool", "stdbuf"})
        VELORAN_REQUIRE(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    PrivateDisplay display(false);
    ASSERT_FALSE(display.name().isEmpty());
    QTemporaryDir home;
    const QRect stored(300, 200, 700, 560);
    storePlacement(home.path(), stored, false);

    Program veloran(display.name(), home.path(), false);
    // Line-buffered: a pipe would hold xev's lines back until its buffer fills.
    const QStringList xevArguments {
        "-oL", "xev", "-root", "-event", "substructure", "-event", "property"};
    QProcess& events = veloran.watch("stdbuf", xevArguments);
    ASSERT_TRUE(events.waitForStarted(10000));
    // Listening once it reports a property set on the root window.
    QByteArray log;
    QByteArray errors;
    const bool listening = test::waitFor(
        [&] {
            // On a busy machine xev can end before it reaches the display: start it again.
            if (events.state() == QProcess::NotRunning) {
                errors += events.readAllStandardError();
                veloran.watch("stdbuf", xevArguments).waitForStarted(10000);
            }
            QProcess probe;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("DISPLAY", display.name());
            probe.setProcessEnvironment(environment);
            probe.start("xprop",
                {"-root", "-format", "VELORAN_PROBE", "8s", "-set", "VELORAN_PROBE", "ready"});
            probe.waitForFinished(5000);
            events.waitForReadyRead(200);
            log += events.readAll();
            return log.contains("VELORAN_PROBE");
        },
        test::waitLimitMs);
    ASSERT_TRUE(listening) << "xev: " << errors.toStdString() << log.toStdString();

    veloran.start();
    ASSERT_TRUE(veloran.process().waitForStarted(10000));
    QString window;
    ASSERT_TRUE(test::waitFor(
        [&] { return !(window = veloran.visibleWindow()).isEmpty(); }, test::waitLimitMs));
    ASSERT_TRUE(test::waitFor(
        [&] {
            log += events.readAll();
            return log.contains("MapNotify");
        },
        test::waitLimitMs));
    log += events.readAll();

    // The window's geometry when it was first mapped: the last one reported before.
    const QString id = QStringLiteral("0x") + QString::number(window.toULongLong(), 16);
    const QRegularExpression placed(
        QStringLiteral("window %1, \\((-?\\d+),(-?\\d+)\\), width (\\d+), height (\\d+)").arg(id));
    const QString text = QString::fromLatin1(log);
    const qsizetype mapped = text.indexOf(QRegularExpression(
        QStringLiteral("MapNotify event[^\\n]*\\n\\s+event 0x[0-9a-f]+, window %1,").arg(id)));
    ASSERT_GE(mapped, 0) << text.toStdString();
    QRect first;
    for (QRegularExpressionMatchIterator it = placed.globalMatch(text.left(mapped));
         it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        first = QRect(match.captured(1).toInt(), match.captured(2).toInt(),
            match.captured(3).toInt(), match.captured(4).toInt());
    }
    EXPECT_EQ(first, stored) << text.toStdString();
    EXPECT_EQ(windowGeometry(veloran, window), stored);
}

// Under a window manager: a stored placement that had to be moved onto the display keeps the
// window's title bar on it, and a window maximised at the previous quit keeps the bounds it
// returns to when unmaximised, which the next quit stores again.
TEST(AppShellProgram, ARestoredWindowKeepsItsTitleBarOnTheDisplayAndItsNormalBounds)
{
    for (const char* tool : {"Xvfb", "openbox", "xdotool"})
        VELORAN_REQUIRE(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    PrivateDisplay display;
    ASSERT_FALSE(display.name().isEmpty());
    // Stored sizes respect the window's 512 × 512 minimum, which would otherwise raise them.
    struct Case
    {
        const char* name;
        QRect stored;
        bool maximized;
    };
    for (const Case& c : {Case {"above the display", QRect(100, -80, 800, 600), false},
             Case {"maximised", QRect(200, 150, 700, 560), true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        storePlacement(home.path(), c.stored, c.maximized);
        Program veloran(display.name(), home.path());
        ASSERT_TRUE(veloran.process().waitForStarted(10000));
        QString window;
        ASSERT_TRUE(test::waitFor(
            [&] { return !(window = veloran.visibleWindow()).isEmpty(); }, test::waitLimitMs));
        ASSERT_TRUE(test::waitFor(
            [&] { return hasWebEngineHelper(veloran.process().processId()); }, test::waitLimitMs));
        if (c.maximized) {
            ASSERT_TRUE(test::waitFor(
                [&] { return windowGeometry(veloran, window).width() > 1200; }, test::waitLimitMs));
        } else {
            // The client area starts below a title bar that is on the display.
            const QRect shown = windowGeometry(veloran, window);
            EXPECT_GE(shown.top(), 10) << shown.top();
            EXPECT_EQ(shown.size(), c.stored.size());
        }
        veloran.xdotool({"key", "--window", window, "ctrl+q"});
        ASSERT_TRUE(veloran.process().waitForFinished(test::waitLimitMs));
        EXPECT_EQ(veloran.process().exitCode(), 0);
        if (c.maximized) {
            const QJsonObject preferences = readPreferences(home.path() + "/config");
            EXPECT_EQ(storedNumber(preferences, "window_state_x"), c.stored.x());
            EXPECT_EQ(storedNumber(preferences, "window_state_y"), c.stored.y());
            EXPECT_EQ(storedNumber(preferences, "window_state_width"), c.stored.width());
            EXPECT_EQ(storedNumber(preferences, "window_state_height"), c.stored.height());
            EXPECT_TRUE(
                preferences.value("window_state_is_maximized").toObject().value("value").toBool());
        }
    }
}
