/*
 * Follows the notice of a newer release from a canned feed to the user's choice: the banner over
 * the app bar, the dialog it opens, and what each button leaves behind. The fixture joins a check
 * service on in-memory preferences to a controller whose opener records addresses instead of
 * starting a browser. Tests on the fixture run the controller's check first, since the banner
 * appears only after it, then open the dialog and press a button or key. They judge the outcome by
 * the controller's state, the stored preferences, the recorded addresses and the printed lines.
 */
#include "app/log/debug_print.h"
#include "app/release_check/widgets/update_available_dialog.h"
#include "app/release_check/widgets/update_available_insert.h"
#include "app/release_check/widgets/update_available_insert_overlay.h"
#include "app/release_check/widgets/update_notice_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/snack_message_host.h"
#include "engine/async.h"
#include "platform/package_info.h"
#include "support/await.h"
#include "support/fake_package_info.h"
#include "support/memory_preferences_store.h"
#include "support/navigator_window.h"
#include "support/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace veloran {
namespace {

// Wraps a plain value as the asynchronous reply the controller expects from its opener: whether a
// browser took the address.
QCoro::Task<bool> answer(bool taken)
{
    co_return taken;
}

// The text is taken by value, so the coroutine holds its own copy and does not depend on the
// caller's string.
QCoro::Task<QString> answerWith(QString text)
{
    co_return text;
}

// A window with the release notice above its navigator, and the shell's app bar with the
// banner on the first screen.
struct BannerFixture : ::testing::Test
{
    // The default feed has the installed version, 2.1.0, with build 57 against 56, so the build
    // number alone makes it newer.
    explicit BannerFixture(QString feed
        = QStringLiteral(R"({"version":"2.1.0","build":57,"downloadPage":"https://get.example/"})"))
        : service(preferences,
            std::make_shared<test::FakePackageInfo>(QStringLiteral("2.1.0"), 56, QString()),
            [feed](const QUrl&) { return answerWith(feed); })
        , controller(&service, [this](QUrl url) {
            // The reply is read at each call, so a test can change browserTakes after the fixture
            // is built.
            opened.append(url);
            return answer(browserTakes);
        })
    {
        previousPrint = setDebugPrint([this](const QString& line) { printed.append(line); });
        // The banner gets its controller through this scope; without one in its window, insert()
        // is null.
        UpdateNoticeScope::attach(&w.window, &controller);
        auto* appBar = new QWidget;
        appBar->setMinimumHeight(56);
        overlay = new UpdateAvailableInsertOverlay(appBar, 0, w.shell);
        overlay->setGeometry(0, 0, 800, 56);
        EXPECT_TRUE(w.show());
    }
    // The print function captures this fixture, so the earlier one must be back before the members
    // are destroyed.
    ~BannerFixture() override { setDebugPrint(previousPrint); }

    UpdateAvailableInsert* banner() const { return overlay->banner()->insert(); }
    // Null while the current route is not an overlay, such as the first screen with no dialog
    // open.
    OverlayRoute* dialog() const
    {
        return dynamic_cast<OverlayRoute*>(w.navigator->currentRoute());
    }

    // The time-out adds five seconds to the slide's own length for slow machines. The helpers that
    // use ASSERT macros return void because those macros need it.
    static void waitForSlide(UpdateAvailableInsert* insert)
    {
        ASSERT_TRUE(test::waitFor([insert] { return insert->slideValue() == 1.0; },
            UpdateAvailableInsert::slideDurationMs + 5000));
    }

    // Needs a finished check that found a release, because before that the banner is not shown.
    void openDialog()
    {
        waitForSlide(banner());
        QTest::mouseClick(banner(), Qt::LeftButton, {}, banner()->rect().center());
        ASSERT_NE(dialog(), nullptr);
    }
    // Looks the button up by object name in the open dialog, so openDialog() must come first.
    // Processing the events afterwards lets queued work from the click run, and callers can check
    // its effects directly.
    void press(const char* buttonName)
    {
        auto* button
            = dialog()->content()->findChild<QPushButton*>(QString::fromLatin1(buttonName));
        ASSERT_NE(button, nullptr) << buttonName;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Declared in order of dependence: the service uses the preferences, and the controller uses
    // the service and, through its opener, the two members before it. The window comes after them,
    // so its banner and dialogs are destroyed while the controller still exists.
    test::MemoryPreferencesStore preferences;
    UpdateCheckService service;
    QList<QUrl> opened;
    bool browserTakes = true;
    UpdateNoticeController controller;
    QStringList printed;
    DebugPrintFunction previousPrint;
    test::NavigatorWindow w;
    UpdateAvailableInsertOverlay* overlay = nullptr;
};

TEST_F(BannerFixture, AppearsOnceANewerReleaseIsKnown)
{
    ASSERT_NE(banner(), nullptr);
    EXPECT_FALSE(banner()->isShown());
    // The hidden banner lies over the app bar, so it has to let clicks through to the buttons
    // beneath.
    EXPECT_TRUE(banner()->testAttribute(Qt::WA_TransparentForMouseEvents));
    test::awaitTask(controller.check());
    EXPECT_TRUE(banner()->isShown());
    EXPECT_FALSE(banner()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Centred over the app bar, hanging from its top.
    const QRect area = overlay->banner()->geometry();
    EXPECT_EQ(area.top(), 0);
    // Whole-pixel rounding can cost one: in an overlay 800 wide, a banner 200 wide at x 300 ends
    // at 499 and has its centre at 399, not 400.
    EXPECT_NEAR(area.center().x(), overlay->width() / 2, 1);
    // The slide ends at exactly 1 however late the machine runs its last frame.
    waitForSlide(banner());
}

TEST_F(BannerFixture, DownloadDismissesAndOpensThePage)
{
    test::awaitTask(controller.check());
    openDialog();
    EXPECT_NE(dialog()->content()->findChild<QPushButton*>(QStringLiteral("skipButton")), nullptr);
    press("downloadButton");
    EXPECT_EQ(opened, QList<QUrl> {QUrl(QStringLiteral("https://get.example/"))});
    EXPECT_TRUE(controller.dismissed());
    EXPECT_FALSE(banner()->isShown());
    // Choosing to download hides the banner through the dismissal alone; the release is not stored
    // as skipped.
    EXPECT_FALSE(preferences.containsKey(QStringLiteral("update_check_service.skipped_release")));
}

// The keys a user presses at once on a dialog (Enter, Space) download, never skip for good.
TEST_F(BannerFixture, TheDialogOpensOnDownloadAndTheKeysNeverSkip)
{
    // The dialog's button can hold the keyboard focus only in an active window.
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    test::awaitTask(controller.check());
    openDialog();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        // Once downloaded the banner is gone: the About page's banner opens it the same way.
        if (w.navigator->routes().size() == 1)
            detach(showUpdateAvailableDialog(w.shell, &controller));
        ASSERT_NE(dialog(), nullptr);
        ASSERT_NE(
            dialog()->content()->findChild<QPushButton*>(QStringLiteral("skipButton")), nullptr);
        auto* download
            = dialog()->content()->findChild<QPushButton*>(QStringLiteral("downloadButton"));
        ASSERT_NE(download, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), download);
        // Sent to the window and not to the button, so the key reaches whatever has the focus, as
        // a user's would.
        QTest::keyClick(w.window.windowHandle(), key);
        ASSERT_TRUE(test::waitFor([&] { return !opened.isEmpty(); }));
        // Taking the address out leaves the list empty, so the wait in the next round cannot
        // succeed on this round's download.
        EXPECT_EQ(opened.takeFirst(), QUrl(QStringLiteral("https://get.example/")));
        EXPECT_FALSE(controller.skipped());
        EXPECT_FALSE(
            preferences.containsKey(QStringLiteral("update_check_service.skipped_release")));
        // The next round opens a dialog only when a single route is left, so this one must be
        // fully closed first.
        ASSERT_TRUE(test::waitFor([&] { return w.navigator->routes().size() == 1; }));
    }
}

TEST_F(BannerFixture, CancelDismissesForTheRunAndClosingChangesNothing)
{
    test::awaitTask(controller.check());
    openDialog();
    // Escape closes the dialog without making a choice: the banner stays, and the dialog can be
    // opened from it again.
    QTest::keyClick(dialog()->widget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(controller.dismissed());
    EXPECT_TRUE(banner()->isShown());

    openDialog();
    press("cancelButton");
    EXPECT_TRUE(controller.dismissed());
    EXPECT_FALSE(banner()->isShown());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BannerFixture, SkipStoresTheLabelAndTheAboutBannerStays)
{
    test::awaitTask(controller.check());
    // Built with true, this insert stays up after the release is skipped, while the app bar's
    // disappears.
    auto* about = new ScopedUpdateAvailableInsert(true, w.shell);
    about->show();
    QApplication::processEvents();
    ASSERT_NE(about->insert(), nullptr);
    EXPECT_TRUE(about->insert()->isShown());

    openDialog();
    press("skipButton");
    EXPECT_TRUE(controller.skipped());
    // The stored label joins version and build, so a build 58 of the same version would have a
    // different label.
    EXPECT_EQ(preferences.getString(QStringLiteral("update_check_service.skipped_release")),
        QStringLiteral("2.1.0 (57)"));
    EXPECT_FALSE(banner()->isShown());
    EXPECT_TRUE(about->insert()->isShown());

    // From the About banner the dialog no longer offers to skip.
    waitForSlide(about->insert());
    QTest::mouseClick(about->insert(), Qt::LeftButton, {}, about->insert()->rect().center());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->content()->findChild<QPushButton*>(QStringLiteral("skipButton")), nullptr);
    EXPECT_NE(
        dialog()->content()->findChild<QPushButton*>(QStringLiteral("cancelButton")), nullptr);
    auto* download = dialog()->content()->findChild<QPushButton*>(QStringLiteral("downloadButton"));
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->text(), QStringLiteral("Download\u2026"));
    // Closes the dialog, so that the test does not end with it open.
    w.navigator->pop();
}

// With no scope in the window there is no controller to follow: the widget creates no insert and
// asks for no space.
TEST(ScopedUpdateAvailableInsertAlone, ShowsNothingWithoutTheScope)
{
    QWidget window;
    auto* scoped = new ScopedUpdateAvailableInsert(false, &window);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(scoped->insert(), nullptr);
    EXPECT_EQ(scoped->sizeHint(), QSize(0, 0));
}

// Differs from the base only in the feed, whose release is just as new but whose download page is
// a file address.
struct UnsafeFeedFixture : BannerFixture
{
    UnsafeFeedFixture()
        : BannerFixture(
            QStringLiteral(R"({"version":"2.1.0","build":57,"downloadPage":"file:///etc/passwd"})"))
    { }
};

TEST_F(UnsafeFeedFixture, ANonWebDownloadPageIsNotOpenedThePreviousVersionsAre)
{
    test::awaitTask(controller.check());
    // The check prints lines of its own; clearing them leaves only what the download button causes
    // to be counted.
    printed.clear();
    openDialog();
    press("downloadButton");
    // The button still does something useful: the page of previous versions opens instead, and the
    // notice counts as dismissed as after any download.
    EXPECT_EQ(opened, QList<QUrl> {UpdateCheckService::previousVersionsPage()});
    EXPECT_TRUE(controller.dismissed());
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("[UpdateCheck] download page not opened: ")))
        << printed[0].toStdString();
}

} // namespace
} // namespace veloran

namespace veloran {
namespace {

// Without a browser to take the download page, the user is told so with its address to copy,
// on the screen below the closed dialog.
TEST_F(BannerFixture, ADownloadPageNoBrowserTookIsShownWithItsAddress)
{
    auto* snacks = new SnackMessageHost(w.shell);
    // Must be set before the button is pressed, since the opener reads it when it is called.
    browserTakes = false;
    test::awaitTask(controller.check());
    openDialog();
    press("downloadButton");
    ASSERT_TRUE(test::waitFor([&] { return snacks->isShowingMessage(); }));
    EXPECT_EQ(snacks->currentText(),
        QStringLiteral("Unable to open the link on this device.\nhttps://get.example/"));
    auto* text = snacks->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto* copy = snacks->findChild<QPushButton*>(QStringLiteral("snackAction"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
    QTest::mouseClick(copy, Qt::LeftButton);
    // Only the address is copied, without the sentence shown above it.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://get.example/"));
}

} // namespace
} // namespace veloran
