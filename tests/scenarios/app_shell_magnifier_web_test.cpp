#include "app/magnifier/magnifying_glass_session.h"
#include "app/magnifier/widgets/magnifying_glass.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/magnifier/widgets/pdf_magnifier_content.h"
#include "app/widgets/app_bar_button.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/app_shell_harness.h"
#include "support/cached_handbook_shell.h"
#include "support/wait.h"

#include <QTest>
#include <memory>

using namespace veloran;

namespace {

// The application with the handbook cached and the User's Manual not.
struct ShellWithHandbook : test::CachedHandbookShell
{
    bool toggle() { return h->press(Qt::Key_L, Qt::MetaModifier); }
    MagnifyingGlass* glass() const
    {
        MagnifyingGlassOverlay* overlay = h->shell->magnifyingGlass();
        return overlay ? overlay->glass() : nullptr;
    }
};

} // namespace

TEST(ShellMagnifier, TheGlassIsOnOnlyForTheDocumentPageItWasSwitchedOnFor)
{
    ShellWithHandbook s;
    EXPECT_FALSE(s.toggle()) << "no document on the home page";
    EXPECT_FALSE(s.h->shell->magnifyingGlass());

    s.goToHandbook();
    ASSERT_TRUE(s.toggle());
    ASSERT_TRUE(s.glass());
    EXPECT_TRUE(qobject_cast<PdfMagnifierContent*>(s.glass()->content()));
    EXPECT_EQ(s.h->shell->magnifyingGlass()->tipKey(), 6);
    // The glass lies over the hub's panels.
    const QWidget* panels = s.h->shell->findChild<QWidget*>(QStringLiteral("resourcesPanels"));
    ASSERT_TRUE(panels);
    EXPECT_EQ(s.glass()->areaRect().size(), QSizeF(panels->size()));
    EXPECT_TRUE(QRectF(s.glass()->areaRect()).contains(s.glass()->tip()));

    ASSERT_TRUE(s.toggle());
    EXPECT_FALSE(s.h->shell->magnifyingGlass()) << "the same action switches it off";

    // On, then away to a page without a copy, then back: off for good.
    ASSERT_TRUE(s.toggle());
    ASSERT_TRUE(s.glass());
    EXPECT_TRUE(s.h->press(Qt::Key_U, Qt::MetaModifier | Qt::ShiftModifier));
    ASSERT_EQ(s.h->location(), 108);
    EXPECT_FALSE(s.h->shell->magnifyingGlass());
    EXPECT_FALSE(s.toggle()) << "nothing to magnify without a copy";
    s.goToHandbook();
    EXPECT_FALSE(s.h->shell->magnifyingGlass());
}

TEST(ShellMagnifier, TheSideMenuHidesTheLensAndEscapeClosesIt)
{
    ShellWithHandbook s;
    s.goToHandbook();
    ASSERT_TRUE(s.toggle());
    ASSERT_TRUE(s.glass());

    s.h->shell->openDrawer();
    ASSERT_TRUE(test::waitFor([&] { return s.h->shell->controller().isDrawerOpen(); }));
    EXPECT_FALSE(s.h->shell->magnifyingGlass());
    s.h->shell->closeDrawer();
    ASSERT_TRUE(test::waitFor([&] { return s.glass() != nullptr; }));

    QTest::keyClick(s.h->shell, Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return s.h->shell->magnifyingGlass() == nullptr; }));
    // Off by Escape is off: the action switches it on again.
    ASSERT_TRUE(s.toggle());
    EXPECT_TRUE(s.glass());
}

// A mouse user switches the glass with the app bar's toggle, which shows whether it is on.
TEST(ShellMagnifier, TheAppBarToggleSwitchesTheGlassAndShowsItsState)
{
    ShellWithHandbook s;
    AppShell& shell = *s.h->shell;
    AppBarButton* button = shell.magnifyingGlassButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isHidden()) << "nothing to magnify on the home page";

    s.goToHandbook();
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->action(), AppAction::pdfMagnifyingGlass);
    EXPECT_EQ(button->tooltipText(), "Magnifying Glass (Super+L)");
    EXPECT_FALSE(button->isFilled());

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(s.glass());
    EXPECT_TRUE(button->isFilled()) << "filled while on";
    EXPECT_FALSE(button->hasFocus()) << "the keys stay with the document";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(shell.magnifyingGlass());
    EXPECT_FALSE(button->isFilled());

    // Switched off by the lens itself (Escape): the toggle follows.
    ASSERT_TRUE(s.toggle());
    EXPECT_TRUE(button->isFilled());
    QTest::keyClick(&shell, Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return shell.magnifyingGlass() == nullptr; }));
    EXPECT_FALSE(button->isFilled());

    // A document without a copy cannot be magnified.
    EXPECT_TRUE(s.h->press(Qt::Key_U, Qt::MetaModifier | Qt::ShiftModifier));
    EXPECT_TRUE(button->isHidden());
}

// In a narrow window the app bar's toggle lies under the release banner's place; with no newer
// release the hidden banner lets a real click (routed by the window, as the mouse's is) reach it.
TEST(ShellMagnifier, TheToggleUnderTheHiddenReleaseBannerTakesAClick)
{
    ShellWithHandbook s;
    AppShell& shell = *s.h->shell;
    s.goToHandbook();
    const auto* banner = shell.findChild<QWidget*>(QStringLiteral("scopedUpdateAvailableInsert"));
    ASSERT_NE(banner, nullptr);
    AppBarButton* button = shell.magnifyingGlassButton();
    ASSERT_NE(button, nullptr);
    int covered = 0;
    for (int width = 512; width <= 540; width += 4) {
        SCOPED_TRACE(width);
        s.h->app->resize(width, 512);
        ASSERT_TRUE(test::waitFor([&] { return s.h->app->width() == width; }));
        ASSERT_TRUE(test::waitFor([&] { return banner->width() > 0 && button->isVisible(); }));
        const QPoint centre = button->mapTo(s.h->app.get(), button->rect().center());
        if (!QRect(banner->mapTo(s.h->app.get(), QPoint()), banner->size()).contains(centre))
            continue;
        ++covered;
        QTest::mouseClick(s.h->app->windowHandle(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(test::waitFor([&] { return s.glass() != nullptr; }));
        QTest::mouseClick(s.h->app->windowHandle(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(test::waitFor([&] { return shell.magnifyingGlass() == nullptr; }));
    }
    EXPECT_GT(covered, 0) << "the banner's place covers the toggle at some width";
}
