/*
 * Exercises the About dialog in a real window, with fake package information and a URL opener that
 * records what it is asked to open. Tests open the dialog through the fixture, reach its parts
 * through the navigator's current route, and poll for whatever finishes on the event loop:
 * loading, route exits, focus and messages. They cover the one-dialog rule, the layout at several
 * window sizes, the header, both tabs, library search, the search shortcut and the About button.
 * The last test swaps in the desktop opener with a failing helper script to check the message
 * shown when no browser takes the page.
 */
#include "app/about/widgets/about_app_button.h"
#include "app/about/widgets/about_app_dialog.h"
#include "app/about/widgets/about_libraries_tab.h"
#include "app/about/widgets/about_package_licenses.h"
#include "app/log/debug_print.h"
#include "app/release_check/update_check_service.h"
#include "app/release_check/update_notice_controller.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/typing_panel_field.h"
#include "engine/plugin_registry.h"
#include "platform/desktop_url_opener.h"
#include "platform/package_info.h"
#include "platform/url_opener.h"
#include "support/debug_print_capture.h"
#include "support/fake_package_info.h"
#include "support/memory_preferences_store.h"
#include "support/recording_url_opener.h"
#include "support/route_exits.h"
#include "support/wait.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace veloran {
namespace {

using veloran::test::FakePackageInfo;
using veloran::test::RecordingUrlOpener;

// A small application shell: a window with keyboard shortcuts, an action dispatcher and a
// navigator whose first screen is an empty widget. Tests change `services`, `opener` or the
// window's size before opening the dialog.
struct AboutFixture : ::testing::Test
{
    AboutFixture()
    {
        KeyboardShortcutsScope::attach(&window, &shortcuts);
        dispatcher = new AppActionDispatcher(&shortcuts, &window);
        navigator = new Navigator(&window);
        shell = new QWidget;
        navigator->setFirstScreen(shell);
        // Has to follow the navigator's creation, because resize() sets the navigator's geometry
        // too.
        resize(1000, 800);
        window.show();
        // Focus checks need the active window; nothing activates it without a window manager.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~AboutFixture() override
    {
        // Closes whatever a test left open and waits for the exits to end, so that no dialog is
        // still closing while the members are destroyed.
        navigator->popUntilFirst();
        EXPECT_TRUE(test::waitUntilOnlyFirstScreen(navigator));
    }

    void resize(int w, int h)
    {
        window.resize(w, h);
        // The fixture gives the window no layout, so the navigator is sized by hand to fill it.
        navigator->setGeometry(0, 0, w, h);
        QApplication::processEvents();
    }
    void open()
    {
        showAboutAppDialog(shell, services);
        // Lets pending layout and show events run, so that sizes and visibility can be checked
        // straight after the call.
        QApplication::processEvents();
    }
    // Null when the route on top is not an overlay or holds another kind of widget; tests use this
    // to tell whether the dialog is open.
    AboutAppDialog* dialog() const
    {
        auto* route = dynamic_cast<OverlayRoute*>(navigator->currentRoute());
        return route ? qobject_cast<AboutAppDialog*>(route->content()) : nullptr;
    }
    // Needs the dialog on top, as the result of dialog() is used unchecked.
    AboutLibrariesTab* libraries() const { return dialog()->librariesTab(); }
    void waitForLibraries()
    {
        // Any state other than loading ends the wait, so a test that depends on the list checks
        // for it afterwards. On a timeout the assertion leaves this helper, not the calling test.
        ASSERT_TRUE(test::waitFor(
            [this] { return libraries()->state() != AboutLibrariesTab::State::loading; }, 10000));
    }
    // Types over the search text as the user would.
    void typeSearch(const QString& text)
    {
        QLineEdit* field = libraries()->searchField()->lineEdit();
        // With everything selected, inserting replaces the old text; an empty search deletes the
        // selection instead.
        field->selectAll();
        if (text.isEmpty())
            field->del();
        else
            field->insert(text);
    }
    // Finds the row by its display text and returns the count line stored under Qt::UserRole. A
    // package that is not listed gives an empty string, which fails the caller's comparison.
    QString rowCountText(const QString& package) const
    {
        const QAbstractItemModel* model = libraries()->list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == package)
                return model->index(row, 0).data(Qt::UserRole).toString();
        }
        return {};
    }

    // Kept under its own type beside the copy in `services`, so that tests can read `opened` and
    // switch `succeed`.
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    // The platform's plug-ins, as the shell hands them over.
    AboutAppDialogServices services {
        .packageInfo = std::make_shared<FakePackageInfo>(QStringLiteral("1.4.2"), 31, QString()),
        .urlOpener = opener};
    test::MemoryPreferencesStore store;
    KeyboardShortcutsController shortcuts {{}, &store};
    // Members are destroyed in reverse order, so the window goes before the store and the
    // shortcuts, to which the scope and the dispatcher were given pointers.
    QWidget window;
    AppActionDispatcher* dispatcher = nullptr;
    Navigator* navigator = nullptr;
    QWidget* shell = nullptr;
};

// Counts routes to prove the rule: the first screen and one dialog make two, however often open()
// is called.
TEST_F(AboutFixture, ASecondOpenGivesOneDialog)
{
    open();
    open();
    EXPECT_EQ(navigator->routes().size(), 2);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(isAboutAppDialogOpen());

    auto* close = dialog()->findChild<QToolButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    // The exit goes on after the click returns, so the route count and the open flag are polled
    // together.
    EXPECT_TRUE(test::waitFor(
        [this] { return navigator->routes().size() == 1 && !isAboutAppDialogOpen(); }, 5000));

    open();
    EXPECT_EQ(navigator->routes().size(), 2);

    // Reopened while the closing dialog's exit still runs: the old one going away must not
    // let a third dialog in.
    test::RouteExitCounter exits(navigator);
    navigator->pop();
    // Waits for the flag alone and not for the end of the exit, so that the next open() overlaps
    // the first dialog's exit.
    ASSERT_TRUE(test::waitFor([] { return !isAboutAppDialogOpen(); }, 10000));
    open();
    ASSERT_TRUE(isAboutAppDialogOpen());
    ASSERT_TRUE(test::waitFor([&] { return exits.finished() == 1; }))
        << "the first dialog's exit ends";
    // The exit that just ended belongs to the old dialog; the flag has to describe the new one
    // still, or the open() below would add a third route.
    EXPECT_TRUE(isAboutAppDialogOpen());
    open();
    EXPECT_EQ(navigator->routes().size(), 2);
}

// Opens the dialog once for each window size and checks its size, which of the two buttons shows,
// that header texts are not cut, and the width of the search field.
TEST_F(AboutFixture, SizeRule)
{
    struct Case
    {
        int width;
        int height;
        bool fullScreen;
        // Depends on the width and not on fullScreen: the 800 x 500 row is full screen and still
        // has the text button.
        bool iconOnlyPreviousVersions;
        // The dialog prefers 760 x 680. A 600 x 600 window leaves it 520 x 552, which is 80 less
        // across and 48 less down; in 1000 x 800 the same margins leave 920 x 752, so it keeps its
        // full size.
        QSize dialogSize;
        // The copyright's line fits beside the release banner's place (not beside the text
        // button of a dialog kept inside a small window's margins).
        bool oneLineCopyright = true;
    };
    // The rows sit at the edges of the rule: a width of 599 fills the window and 600 does not,
    // while a height of 500 fills it even at a width of 800.
    const Case cases[] = {
        {512, 512, true, true, {512, 512}},
        {599, 800, true, true, {599, 800}},
        {600, 600, false, false, {520, 552}, false}, // 760 × 680 kept inside the margins
        {800, 500, true, false, {800, 500}},
        {1000, 800, false, false, {760, 680}},
    };
    for (const Case& c : cases) {
        resize(c.width, c.height);
        open();
        AboutAppDialog* d = dialog();
        ASSERT_NE(d, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(d->isFullScreen(), c.fullScreen) << c.width << "x" << c.height;
        EXPECT_EQ(d->size(), c.dialogSize) << c.width << "x" << c.height;
        // Both buttons exist at each size and only their visibility changes, so they can be looked
        // up without regard to the row.
        auto* iconButton = d->findChild<QToolButton*>(QStringLiteral("previousVersionsIconButton"));
        auto* textButton = d->findChild<QPushButton*>(QStringLiteral("previousVersionsButton"));
        EXPECT_EQ(iconButton->isVisible(), c.iconOnlyPreviousVersions) << c.width;
        EXPECT_EQ(textButton->isVisible(), !c.iconOnlyPreviousVersions) << c.width;
        EXPECT_EQ(iconButton->toolTip(), QStringLiteral("Previous Versions"));
        EXPECT_EQ(textButton->toolTip(), QStringLiteral("Download an earlier version of the app"));
        // Every line of the header is read whole: none is cut at the dialog's edge.
        QWidget* header = d->findChild<QWidget*>(QStringLiteral("aboutHeader"));
        ASSERT_NE(header, nullptr);
        for (const QLabel* label : header->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || !label->isVisible())
                continue;
            const QRect room = label->contentsRect();
            // A wrapping label is whole when the height it needs at its width fits; a single-line
            // label is whole when its text is no wider than its room.
            const bool whole = label->wordWrap()
                ? label->heightForWidth(room.width()) <= room.height()
                : label->fontMetrics().horizontalAdvance(label->text()) <= room.width();
            EXPECT_TRUE(whole) << c.width << ": " << label->text().toStdString();
            // The version has the room of one line at any size, the copyright wherever it fits.
            if (label->text().startsWith(QStringLiteral("Version "))
                || (c.oneLineCopyright && label->text().startsWith(QStringLiteral("Copyright ")))) {
                // A second line would need at least two line spacings, so a smaller height proves
                // a single line and still leaves room for padding.
                EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing())
                    << c.width << ": " << label->text().toStdString();
            }
        }
        // The Libraries search field spans the tab up to its 660.
        d->tabs()->setCurrentIndex(1);
        // The tab has to be past loading before its search field is measured.
        waitForLibraries();
        QApplication::processEvents();
        const auto* pill = libraries()->searchField()->findChild<TypingPanelField*>();
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->width(), std::min(libraries()->width(), 660)) << c.width;
        navigator->pop();
        // The next row must start from the first screen alone, without a dialog that is still
        // closing.
        ASSERT_TRUE(test::waitUntilOnlyFirstScreen(navigator));
    }
}

// Clicks the same button twice, first with an opener that succeeds and then with one that fails. A
// single printed line over both clicks shows that success prints nothing.
TEST_F(AboutFixture, HeaderAndPreviousVersions)
{
    open();
    auto* version = dialog()->findChild<QLabel*>(QStringLiteral("versionText"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Version 1.4.2 (build 31)"));

    QStringList printed;
    // Held in an optional so that the capture can be ended before the test does.
    std::optional<test::DebugPrintCapture> capture(std::in_place);
    auto* button = dialog()->findChild<QPushButton*>(QStringLiteral("previousVersionsButton"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened[0].path(), QStringLiteral("/versions"));
    opener->succeed = false;
    QTest::mouseClick(button, Qt::LeftButton);
    // Copied out first, because the captured lines go away with the capture.
    printed = capture->lines;
    capture.reset();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(
        printed[0].startsWith(QStringLiteral("[About] previous versions page not opened: ")));
}

TEST_F(AboutFixture, LicenseTabShowsTheTermsThenTheLicence)
{
    open();
    EXPECT_EQ(dialog()->tabs()->currentIndex(), 0);
    EXPECT_EQ(dialog()->tabs()->tabText(0), QStringLiteral("License"));
    EXPECT_EQ(dialog()->tabs()->tabText(1), QStringLiteral("Libraries"));
    // The text arrives after the dialog opens, so it is polled until it is no longer empty.
    ASSERT_TRUE(
        test::waitFor([this] { return !dialog()->licenseText()->toPlainText().isEmpty(); }, 5000));
    const QString text = dialog()->licenseText()->toPlainText();
    // indexOf() gives -1 for a missing text, so the two comparisons below prove that both headings
    // are present as well as their order.
    const qsizetype terms = text.indexOf(QStringLiteral("Terms of Use"));
    const qsizetype licence = text.indexOf(QStringLiteral("Veloran Software License"));
    EXPECT_GE(terms, 0);
    EXPECT_GT(licence, terms);
    // Markdown marks left in the plain text would mean that the source was shown as it is instead
    // of being formatted.
    EXPECT_FALSE(text.contains(QStringLiteral("**")));
    EXPECT_FALSE(text.contains(QStringLiteral("# ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nhttps://veloran.example/")));
}

// Follows the Libraries tab through its whole cycle: the full list, searches that narrow it, the
// cleared search, a package's page and the way back to the list.
TEST_F(AboutFixture, LibrariesListSearchAndPackagePage)
{
    open();
    dialog()->tabs()->setCurrentIndex(1);
    waitForLibraries();
    ASSERT_EQ(libraries()->state(), AboutLibrariesTab::State::list);

    const QStringList all = libraries()->listedPackages();
    QStringList sorted = all;
    // The order ignores case: "pdfium" comes before "QCoro", although a plain comparison would put
    // the capital letter first.
    std::sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(all, sorted);
    EXPECT_FALSE(all.contains(QStringLiteral("veloran")));
    // One licence and several are both checked, since the count's wording differs between them.
    EXPECT_EQ(rowCountText(QStringLiteral("QCoro")), QStringLiteral("1 license"));
    EXPECT_EQ(rowCountText(QStringLiteral("pdfium")), QStringLiteral("16 licenses"));
    EXPECT_EQ(rowCountText(QStringLiteral("Qt Core")), QStringLiteral("4 licenses"));

    struct Search
    {
        const char* query;
        QStringList expected;
    };
    // The rows cover a different case, accents, a match inside a longer name, and no match at all.
    const Search searches[] = {
        {"QCORO", {QStringLiteral("QCoro")}},
        {"q\u00E7or\u00F3", {QStringLiteral("QCoro")}}, // accents are ignored
        {"webengine", {QStringLiteral("Qt WebEngine")}},
        {"no such library", {}},
    };
    for (const Search& s : searches) {
        typeSearch(QString::fromUtf8(s.query));
        // One match shows "1"; without a match the counter stays empty instead of showing "0", and
        // the label below takes over.
        EXPECT_EQ(libraries()->searchField()->counterText(),
            s.expected.isEmpty() ? QString() : QString::number(s.expected.size()))
            << s.query;
        EXPECT_EQ(libraries()->listedPackages(), s.expected) << s.query;
        auto* noMatch = libraries()->findChild<QLabel*>(QStringLiteral("librariesNoMatch"));
        EXPECT_EQ(noMatch->isVisible(), s.expected.isEmpty()) << s.query;
        EXPECT_EQ(noMatch->text(), QStringLiteral("No library matches your search."));
    }
    typeSearch(QString());
    // Clearing the search has to bring back the complete list in its original order.
    EXPECT_EQ(libraries()->listedPackages(), all);

    libraries()->selectPackage(QStringLiteral("Qt Core"));
    ASSERT_EQ(libraries()->state(), AboutLibrariesTab::State::package);
    AboutPackageLicenses* page = libraries()->packagePage();
    const QString body = page->text()->toPlainText();
    EXPECT_TRUE(body.contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
    int dividers = 0;
    // A horizontal rule is a property of a text block and does not appear in the plain text, so
    // the blocks are walked; each rule adds one to the count.
    for (QTextBlock b = page->text()->document()->begin(); b.isValid(); b = b.next())
        dividers += b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    EXPECT_EQ(dividers, 3); // between the four entries
    // The licence texts are pages to read, without the text fields' outline (under the
    // application's style sheet, as the program has it).
    qApp->setStyleSheet(buildAppTheme(Brightness::light).styleSheet);
    QApplication::processEvents();
    // The two rectangles are equal only when no border or frame takes room from the contents.
    EXPECT_EQ(page->text()->contentsRect(), page->text()->rect());
    EXPECT_EQ(dialog()->licenseText()->contentsRect(), dialog()->licenseText()->rect());
    // The style sheet belongs to the whole application, so it is taken off again before other
    // tests run.
    qApp->setStyleSheet(QString());
    auto* back = page->findChild<QToolButton*>(QStringLiteral("backToLibraries"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back to Libraries"));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(libraries()->state(), AboutLibrariesTab::State::list);
}

// Checks the search shortcut from both places where the search field is out of sight: the License
// tab and a package's page.
TEST_F(AboutFixture, SearchShortcutSwitchesTabsAndLeavesThePackagePage)
{
    open();
    // The License tab is still in front during this wait, so the list has to load without being
    // shown.
    waitForLibraries();
    ASSERT_EQ(dialog()->tabs()->currentIndex(), 0);
    // Sent to the native window instead of a widget, so the key passes through the application's
    // shortcut handling as a real key press would.
    QTest::keyClick(window.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialog()->tabs()->currentIndex(), 1);
    // Focus may arrive through the event loop, so it is polled and not read once.
    ASSERT_TRUE(test::waitFor(
        [this] { return libraries()->searchField()->lineEdit()->hasFocus(); }, 10000));

    libraries()->selectPackage(QStringLiteral("libzip"));
    ASSERT_EQ(libraries()->state(), AboutLibrariesTab::State::package);
    // The Libraries tab is already in front here, so the shortcut has to leave the package page
    // for the list and focus the field again.
    QTest::keyClick(window.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(libraries()->state(), AboutLibrariesTab::State::list);
    ASSERT_TRUE(test::waitFor(
        [this] { return libraries()->searchField()->lineEdit()->hasFocus(); }, 10000));
}

TEST_F(AboutFixture, AboutButtonOpensTheDialogAndNamesTheShortcut)
{
    auto* button = new AboutAppButton(services, shell);
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    button->show();
    QApplication::processEvents();
    // Compared up to the opening bracket, so the test does not fix how the shortcut is written.
    EXPECT_TRUE(button->toolTip().startsWith(QStringLiteral("About Veloran (")))
        << button->toolTip().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(dialog(), nullptr);
}

} // namespace
} // namespace veloran

namespace veloran {
namespace {

// With no browser for it (the desktop's opener ends in failure), "Previous Versions" says so
// with the page's address, selectable and to copy, over the dialog's screen.
TEST_F(AboutFixture, APreviousVersionsPageNoBrowserTookIsShownWithItsAddress)
{
    auto* snacks = new SnackMessageHost(shell);
    QTemporaryDir bin;
    // Inside this test the name means the script's path and hides the fixture's recording opener.
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    {
        // The surrounding block closes the file before the script is run, because Linux refuses to
        // execute a file that is still open for writing.
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Exit code 3 with a line on the error output makes the helper fail each time, whatever
        // browser the machine has.
        script.write("#!/bin/sh\necho 'no browser' >&2\nexit 3\n");
    }
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // open() passes `services` at each call, so replacing the opener here reaches the dialogs
    // opened below.
    services.urlOpener = std::make_shared<DesktopUrlOpener>(DesktopUrlOpener::desktopHandler(),
        DesktopUrlOpener::programHandler(opener, std::chrono::seconds(5)));
    for (const char* button : {"previousVersionsButton", "previousVersionsIconButton"}) {
        SCOPED_TRACE(button);
        // Each width makes one of the two buttons visible: 1000 the text button, 560 the icon.
        resize(std::strcmp(button, "previousVersionsButton") == 0 ? 1000 : 560, 800);
        open();
        auto* previous = dialog()->findChild<QAbstractButton*>(QLatin1String(button));
        ASSERT_NE(previous, nullptr);
        ASSERT_TRUE(previous->isVisible());
        QTest::mouseClick(previous, Qt::LeftButton);
        // The helper runs as a separate process, so the message appears some time after the click.
        ASSERT_TRUE(test::waitFor([&] { return snacks->isShowingMessage(); }));
        const QString page = UpdateCheckService::previousVersionsPage().toString();
        // The address stands on a line of its own below the sentence, and the Copy action puts
        // just the address on the clipboard.
        EXPECT_EQ(snacks->currentText(),
            QStringLiteral("Unable to open the link on this device.\n") + page);
        auto* copy = snacks->findChild<QPushButton*>(QStringLiteral("snackAction"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
        copy->click();
        EXPECT_EQ(QApplication::clipboard()->text(), page);
        // Copying also dismisses the message, so the second round waits for a new one and cannot
        // pass on the old one.
        EXPECT_FALSE(snacks->isShowingMessage());
        navigator->pop();
        ASSERT_TRUE(test::waitUntilOnlyFirstScreen(navigator));
    }
}

} // namespace
} // namespace veloran
