// Drives the real window (the host's main window loading the application library) through
// every screen, light and dark, and writes a picture of each into a folder. Run it through
// tools/screenshots/take-screenshots, which gives it a virtual display of its own with a window
// manager: the document's screens are reached with real keys and clicks (xdotool).

#include "app/about/widgets/about_app_dialog.h"
#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_manifest.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/navigation_popover/widgets/pdf_navigation_bottom_bar.h"
#include "app/navigation_popover/widgets/pdf_navigation_popover_body.h"
#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/reader/pdf_navigation_tab_id.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/settings/widgets/settings_page.h"
#include "app/shell/destinations.h"
#include "app/shell/navigation_history_controller.h"
#include "app/shell/shell_controller.h"
#include "app/shell/widgets/app_shell.h"
#include "app/shell/widgets/my_app.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog.h"
#include "app/theme/theme_controller.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/navigator.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "platform/json_file_preferences_store.h"
#include "tools/screenshots/settled_grab.h"
#include "tools/screenshots/theme_sample.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <qcoro/qcorotask.h>

using namespace veloran;
using veloran::screenshots::settledGrab;
using namespace std::chrono_literals;

namespace {

// Sets up a throwaway home folder with the handbook already in it, starts the host window, waits
// for the shell to appear in it and then has a ScreenshotRun walk through the screens once per
// brightness. Screens outside the handbook are reached through the shell's controller and direct
// calls, the handbook's through real input. A step that goes wrong is counted and reported, and
// the run goes on where it can, so one missing screen does not cost the other pictures. Steps
// depend on the state the step before leaves, such as open routes and the current location, so
// their order matters. The number below is the location the controller must report once the
// handbook is open.
constexpr int handbookLocation = 106;

// Paths written and errors both go to stderr, one line each. main hands this function to
// takeThemeSamples too, so both parts of the run report alike.
void say(const QString& text)
{
    // qPrintable points into a temporary byte array that lives only until the end of this
    // statement, so the pointer must not be kept in a variable.
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Runs the event loop until the task ends (this tool is a driver, not the application).
bool finish(QCoro::Task<> task, int timeoutMs = 10000)
{
    bool done = false;
    task.then([&done] { done = true; });
    // The condition is tested before the first wait, so a task that has already ended costs no
    // time. False means the timeout passed first.
    return QTest::qWaitFor([&done] { return done; }, timeoutMs);
}

// Real input through the display, as a user gives it: xdotool with its arguments.
bool xdotool(const QStringList& arguments)
{
    // waitForFinished blocks without running this program's event loop, so true means that the
    // input was sent, not that the window has handled it. Callers have to run the event loop
    // afterwards, with qWaitFor or settledGrab, before they look at the result.
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // False covers a tool that could not be started, one that ran longer than ten seconds, a crash
    // and a non-zero exit code. The exit code means something only after a normal exit, so it is
    // tested last.
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit
        && tool.exitCode() == 0;
}

// Takes one key or a chord in xdotool's notation, joined by plus signs, such as super+shift+h. The
// keys go to whichever window has the keyboard, so ours must be active.
bool pressKeys(const QString& keys)
{
    return xdotool({QStringLiteral("key"), keys});
}

// A click of the pointer's button at the widget's centre.
bool clickOn(const QWidget* widget, const QString& button = QStringLiteral("1"))
{
    // For a widget of 100 by 40 whose corner is at (200, 300) on the screen, the centre of its
    // rectangle is (49, 19) and the click lands at (249, 319). The widget must be on the screen
    // and uncovered at that point, or the click goes to something else.
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    // Move and click travel in one call, so the pointer is in place before the button goes down.
    // Button 1 is the left one and 3 the right one.
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
        QString::number(centre.y()), QStringLiteral("click"), button});
}

// The document's verified copy in the support folder, as a finished download leaves it.
void seedHandbook(const QString& supportFolder, const QString& configFolder, const QString& pdfPath)
{
    const PdfDocumentConfig& config = PdfDocumentConfig::handbook();
    QFile source(pdfPath);
    // An unreadable fixture ends the seeding before anything is written; main still goes on to
    // start the application.
    if (!source.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("take-screenshots: cannot read %1").arg(pdfPath));
        return;
    }
    const QByteArray bytes = source.readAll();
    const QString folder = supportFolder + QStringLiteral("/pdf");
    // QFile does not create missing folders when it opens a file for writing, so the folder has to
    // exist first.
    QDir().mkpath(folder);
    QFile pdf(folder + '/' + config.pdfFileName);
    if (pdf.open(QIODevice::WriteOnly))
        pdf.write(bytes);
    // Checksum and size are computed from the very bytes written above, so the manifest fits the
    // fixture even after the fixture is replaced.
    const PdfDownloadManifest manifest {.version = QStringLiteral("1"),
        .sha256
        = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
        .size = bytes.size()};
    QFile sidecar(folder + '/' + config.manifestFileName);
    if (sidecar.open(QIODevice::WriteOnly))
        sidecar.write(manifest.toJsonText().toUtf8());
    // The same manifest text goes beside the PDF and into the preferences, so the two records
    // agree. Seeding has to come before the application starts and looks for them.
    JsonFilePreferencesStore store(configFolder + QStringLiteral("/preferences.json"));
    store.setString(config.manifestPreferenceKey, manifest.toJsonText());
}

// Walks the running application and counts what went wrong. It owns none of the window, shell and
// application it refers to, so they must outlive it.
class ScreenshotRun
{
public:
    ScreenshotRun(QString folder, QWidget& window, AppShell& shell, MyApp& app)
        : m_folder(std::move(folder))
        , m_window(window)
        , m_shell(shell)
        , m_app(app)
    { }

    int failures() const { return m_failures; }

    // Each pass sets the suffix first, because file names and failure messages contain it, and
    // waits for the theme change before the first picture. The handbook comes last, after the
    // screens that start from the home destination.
    void takeAll()
    {
        for (const bool dark : {false, true}) {
            m_suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
            if (!finish(m_app.themeController()->setDarkMode(dark)))
                fail(QStringLiteral("the theme did not change"));
            takeDestinations();
            takeSideMenu();
            takeDialogs();
            takePdfNavigation();
        }
    }

private:
    void takeDestinations()
    {
        for (int index = 0; index < rootDestinationCount; ++index)
            takeLocation(index, QStringLiteral("destination-%1").arg(index));
        // Runs after the root destinations, so their pictures are taken before anything is typed
        // into the search field.
        takeSettingsSearch();
        // Gives nine pictures, resources-0 to resources-7 and resources-9. The file name carries
        // the sub-destination's own number, so the gap stays visible.
        for (int sub = 0; sub <= 9; ++sub) {
            if (sub == 8)
                continue; // Open Logs Folder is an action, not a place
            takeLocation(navigationLocationForResourcesSubDestination(sub),
                QStringLiteral("resources-%1").arg(sub));
        }
        // Goes back home so that the side menu and the dialogs, which come next, are pictured over
        // the same screen in both themes.
        m_shell.controller().history().navigateTo(homeDestinationIndex);
    }

    void takeLocation(int location, const QString& name)
    {
        m_shell.controller().history().navigateTo(location);
        if (!QTest::qWaitFor(
                [&] { return m_shell.controller().currentLocation() == location; }, 5000))
            fail(QStringLiteral("%1 was not reached").arg(name));
        // Saved even when the location was not reached: the picture then shows where the
        // application got stuck.
        save(name);
    }

    void takeSettingsSearch()
    {
        m_shell.controller().history().navigateTo(settingsDestinationIndex);
        auto* page = m_window.findChild<SettingsPage*>();
        // The null test comes first because the lambda dereferences the page.
        if (!page || !QTest::qWaitFor([&] { return page->isVisible(); }, 5000)) {
            fail(QStringLiteral("the Settings page is not shown"));
            return;
        }
        QLineEdit* edit = page->searchField()->lineEdit();
        // These key events are delivered straight to the line edit, so unlike xdotool's they do
        // not depend on which window has the keyboard.
        QTest::keyClicks(edit, QStringLiteral("page"));
        save(QStringLiteral("settings-search"));
        // Clears the query so that it is not still in the field when the dark pass pictures the
        // same page.
        edit->clear();
    }

    void takeSideMenu()
    {
        m_shell.openDrawer();
        // save waits until the window stands still, so a drawer that slides in is fully open in
        // the picture.
        save(QStringLiteral("side-menu"));
        m_shell.closeDrawer();
    }

    void takeDialogs()
    {
        // Opens the dialog through the action table, the same handlers the controller offers for
        // its other actions.
        run(AppAction::about);
        save(QStringLiteral("about-license"));
        // The dialog is looked up only after the first picture, whose settling has given it time
        // to appear.
        if (auto* about = m_window.findChild<AboutAppDialog*>()) {
            about->tabs()->setCurrentIndex(1);
            save(QStringLiteral("about-libraries"));
        } else {
            fail(QStringLiteral("the About dialog did not open"));
        }
        closeRoutes();

        // The returned task ends when the dialog closes, so it is kept here and awaited only after
        // closeRoutes. Waiting for it right away would just run into the timeout.
        auto shortcuts = showKeyboardShortcutsDialog(&m_shell);
        save(QStringLiteral("keyboard-shortcuts"));
        closeRoutes();
        if (!finish(std::move(shortcuts)))
            fail(QStringLiteral("the Keyboard Shortcuts dialog did not close"));
    }

    // The document as a user reaches it: its shortcut, the app bar's buttons and the keys.
    void takePdfNavigation()
    {
        // Control+Shift+H (the Super key on this desktop) opens the handbook.
        pressKeys(QStringLiteral("super+shift+h"));
        // The location alone is not enough: the document must also be available before its holder
        // and viewer are looked up. Both have to be true within 15 seconds.
        if (!QTest::qWaitFor(
                [&] {
                    return m_shell.controller().currentLocation() == handbookLocation
                        && m_shell.controller().isActivePdfDocumentAvailable();
                },
                15000)) {
            fail(QStringLiteral("the handbook's shortcut did not open it"));
            return;
        }
        PdfViewerControllerHolding* holder = m_shell.controller().activePdfHolder();
        auto* document = m_window.findChild<PdfViewerWidget*>();
        // The order of the tests matters: the lambda uses the holder, so it may run only once the
        // pointer is known not to be null.
        if (!holder || !document
            || !QTest::qWaitFor([&] { return holder->controller()->isReady(); }, 15000)) {
            fail(QStringLiteral("the handbook did not open"));
            return;
        }
        // The click gives the document the keyboard, which the check after the popovers expects to
        // find there again.
        clickOn(document);
        save(QStringLiteral("handbook"));

        clickOn(m_shell.pdfNavigationButton());
        PdfNavigationPopoverBody* body = nullptr;
        // The predicate assigns as well as tests: body keeps the pointer from the successful try
        // and is null if the time runs out.
        if (!QTest::qWaitFor(
                [&] { return (body = m_window.findChild<PdfNavigationPopoverBody*>()); }, 5000)) {
            fail(QStringLiteral("the PDF Navigation button did not open its popover"));
            return;
        }
        for (const PdfNavigationTabId tab : allPdfNavigationTabIds) {
            body->selectTab(tab);
            save(QStringLiteral("pdf-navigation-") + pdfNavigationTabIdName(tab));
        }
        if (auto* bottomBar = body->findChild<PdfNavigationBottomBar*>()) {
            // A right click (or a long press) opens the zoom popover; a left click only zooms.
            clickOn(bottomBar->button(AppAction::zoomIn), QStringLiteral("3"));
            // Three routes are the first one, which stays, the navigation popover and the zoom
            // popover on top of it.
            if (!QTest::qWaitFor([&] { return m_app.navigator()->routes().size() == 3; }, 5000)) {
                fail(QStringLiteral("the zoom popover did not open"));
            }
            save(QStringLiteral("zoom-popover"));
        } else {
            fail(QStringLiteral("the PDF navigation popover has no bottom bar"));
        }

        // Escape closes the popovers one by one; the keys are the document's again.
        const int page = holder->controller()->currentPageNumber().value_or(1);
        // With three routes open starts at 2: Escape is pressed and two routes are awaited, then
        // open is 1 and one route is awaited, and the loop ends with the first route left. Waiting
        // after each key keeps one Escape from overtaking the previous close.
        for (int open = int(m_app.navigator()->routes().size()) - 1; open > 0; --open) {
            pressKeys(QStringLiteral("Escape"));
            if (!QTest::qWaitFor(
                    [&] { return int(m_app.navigator()->routes().size()) == open; }, 5000)) {
                fail(QStringLiteral("Escape did not close the popover"));
            }
        }
        // The picture is dropped; the call is there to run the event loop until the window is
        // still, so that the focus has moved before it is checked.
        settledGrab(m_window);
        if (QApplication::focusWidget() != document)
            fail(QStringLiteral("the document did not get the keyboard back"));
        // Next is the X11 name of the Page Down key. The key is not sent to a widget, so it turns
        // the page only if the document really has the keyboard.
        pressKeys(QStringLiteral("Next"));
        // An unknown page counted as 1 before the key and counts as 0 here, so a missing page
        // number is never taken for a turned page: 0 > 1 is false.
        if (!QTest::qWaitFor(
                [&] { return holder->controller()->currentPageNumber().value_or(0) > page; },
                5000)) {
            fail(QStringLiteral("Page Down after the popover did not turn the page"));
        }
        save(QStringLiteral("handbook-page-down-after-popover"));

        // The app bar's toggle switches the magnifying glass on and off.
        clickOn(m_shell.magnifyingGlassButton());
        // The shell has a glass object only while the glass is on, so the pointer itself is the
        // state to wait for, here and after the second click.
        if (!QTest::qWaitFor([&] { return m_shell.magnifyingGlass() != nullptr; }, 5000))
            fail(QStringLiteral("the magnifying glass toggle did not switch the glass on"));
        save(QStringLiteral("handbook-magnifying-glass"));
        clickOn(m_shell.magnifyingGlassButton());
        if (!QTest::qWaitFor([&] { return m_shell.magnifyingGlass() == nullptr; }, 5000))
            fail(QStringLiteral("the magnifying glass toggle did not switch the glass off"));
        closeRoutes();

        // Vertical single page stands last, so it is the layout last asked for when the document
        // is left.
        const std::pair<AppAction, QString> layouts[] = {
            {AppAction::verticalDoublePage, QStringLiteral("handbook-vertical-double")},
            {AppAction::horizontalSinglePage, QStringLiteral("handbook-horizontal-single")},
            {AppAction::verticalSinglePage, QStringLiteral("handbook-vertical-single")},
        };
        for (const auto& [action, name] : layouts) {
            run(action);
            save(name);
        }
        m_shell.controller().history().navigateTo(homeDestinationIndex);
    }

    void run(AppAction action)
    {
        // The table is held in a local so that find and end refer to the same map and the entry
        // found stays valid while its handler runs.
        const AppActionCallbacks actions = m_shell.controller().actions();
        const auto found = actions.find(action);
        if (found == actions.end())
            fail(QStringLiteral("no handler for %1").arg(toString(action)));
        else
            found->second();
    }

    // Removes everything above the first route and waits for the window to settle, so that a
    // closing dialog does not show in the next picture. Without a navigator it only waits.
    void closeRoutes()
    {
        if (Navigator* navigator = m_app.navigator())
            navigator->popUntilFirst();
        settledGrab(m_window);
    }

    void save(const QString& name)
    {
        // The name about-license in the dark pass becomes about-license-dark.png in the folder.
        // All three values are filled in by one call, so a percent sign in the folder's name is
        // not taken for a marker.
        const QString path = QStringLiteral("%1/%2-%3.png").arg(m_folder, name, m_suffix);
        if (!settledGrab(m_window).save(path))
            fail(QStringLiteral("cannot write %1").arg(path));
        else
            say(path);
    }

    // Counts and reports but does not stop anything; a caller that cannot go on has to return by
    // itself.
    void fail(const QString& what)
    {
        ++m_failures;
        say(QStringLiteral("take-screenshots: %1 (%2)").arg(what, m_suffix));
    }

    QString m_folder;
    // Either light or dark, set at the start of each pass in takeAll; save and fail rely on it.
    QString m_suffix;
    QWidget& m_window;
    AppShell& m_shell;
    MyApp& m_app;
    // Summed over both passes; main adds the failures of the theme samples to it.
    int m_failures = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object exists, since Qt reads it while constructing
    // that object. Qt WebEngine needs shared contexts, and the application library is loaded only
    // later.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A value given from outside is kept; an unset or empty variable becomes 1, early enough for
    // Qt WebEngine to see it when it starts.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program's name and the folder make two. Wrong usage ends with 2, other failures with 1.
    if (arguments.size() != 2) {
        say(QStringLiteral("usage: veloran_screenshots <folder>"));
        return 2;
    }
    const QString folder = QDir(arguments.at(1)).absolutePath();
    if (!QDir().mkpath(folder)) {
        say(QStringLiteral("take-screenshots: cannot make %1").arg(folder));
        return 1;
    }

    // A fresh user: own preferences and support folder, the handbook already downloaded.
    QTemporaryDir home;
    // Both variables must be set before the application works out its folders, or it would use the
    // real user's. The temporary folder is declared before the window and the delegate, so it is
    // deleted after they are gone.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    seedHandbook(home.filePath(QStringLiteral("data/com.corvessa.veloran")),
        home.filePath(QStringLiteral("config/com.corvessa.veloran")),
        QStringLiteral(VELORAN_SOURCE_DIR "/tests/fixtures/pdf/fixture.pdf"));

    AppDelegate delegate(AppDelegate::Options {[] {}, 3000ms});
    MainWindow window(&delegate);
    // Window and delegate point to each other, so the delegate learns of its window only once both
    // exist, and before the window is shown. Being declared first, the delegate also outlives the
    // window.
    delegate.setWindow(&window);
    window.resize(1200, 800);
    window.show();
    // The window manager gives the new window the keyboard, as a desktop does.
    if (!QTest::qWaitForWindowActive(&window, 10000))
        say(QStringLiteral("take-screenshots: the window did not get the keyboard"));
    AppShell* shell = nullptr;
    // The shell is not there when the window is first shown; it appears once the application
    // library has been loaded, which gets up to 30 seconds.
    if (!QTest::qWaitFor([&] { return (shell = window.findChild<AppShell*>()); }, 30000)) {
        say(QStringLiteral("take-screenshots: the application did not start"));
        return 1;
    }
    MyApp* app = window.findChild<MyApp*>();
    if (!app || !QTest::qWaitFor([&] { return shell->isVisible(); }, 10000)) {
        say(QStringLiteral("take-screenshots: the shell is not shown"));
        return 1;
    }
    ScreenshotRun run(folder, window, *shell, *app);
    run.takeAll();
    // The samples are taken after the walk is complete, in windows of their own.
    const int failures = run.failures() + screenshots::takeThemeSamples(folder, say);
    // The count is not used as the exit status, because a status keeps only eight bits: 256
    // failures would look like success.
    return failures == 0 ? 0 : 1;
}
