// What the keyboard's focus and the tooltips look like in the shell as the program composes it:
// one ring around the control that Tab reached, none after a click, nothing inside a pill
// button, and tooltips whole inside the window.

#include "app/about/widgets/about_app_button.h"
#include "app/widgets/app_bar.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/app_switch.h"
#include "app/widgets/confirmation_dialog.h"
#include "app/widgets/tooltip_timing.h"
#include "support/app_shell_harness.h"
#include "support/focus_ring_pixels.h"
#include "support/wait.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <gtest/gtest.h>

using namespace veloran;
using test::focusRingPixels;
using test::ShellHarness;

namespace {

// Enough of the ring to be seen: a 2 px line along a side of the smallest control.
constexpr int visibleRing = 40;

void showActive(ShellHarness& h)
{
    h.show();
    h.app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.app.get()));
}

// Presses Tab in the window until `target` has the focus.
bool tabTo(ShellHarness& h, QWidget* target)
{
    for (int i = 0; i < 200 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(h.app->windowHandle(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// The window's picture of the inside of `control`, 3 px in from its edge.
QImage inside(QWidget* control)
{
    QWidget* window = control->window();
    const QRect area = control->rect().adjusted(3, 3, -3, -3);
    return window->grab(QRect(control->mapTo(window, area.topLeft()), area.size())).toImage();
}

TEST(AppShellFocus, TabShowsOneRingAndAClickNone)
{
    ShellHarness h;
    showActive(h);
    EXPECT_TRUE(h.press(Qt::Key_Comma, Qt::ControlModifier));
    h.settle();
    ASSERT_EQ(h.location(), 9);
    AppSwitch* setting = nullptr;
    for (AppSwitch* s : h.shell->page(9)->findChildren<AppSwitch*>()) {
        if (!setting && s->isVisible())
            setting = s;
    }
    ASSERT_TRUE(setting);
    AppBarButton* menu = h.shell->appBar()->menuButton();
    EXPECT_LT(focusRingPixels(menu), visibleRing);
    EXPECT_LT(focusRingPixels(setting), visibleRing);

    // The app bar's button, then the setting's switch: the ring goes along.
    ASSERT_TRUE(tabTo(h, menu));
    EXPECT_GE(focusRingPixels(menu), visibleRing);
    ASSERT_TRUE(tabTo(h, setting));
    EXPECT_GE(focusRingPixels(setting), visibleRing);
    EXPECT_LT(focusRingPixels(menu), visibleRing);

    // A click gives the switch the focus without a ring, and leaves none elsewhere.
    ASSERT_TRUE(tabTo(h, menu));
    const QPoint centre = setting->mapTo(h.app.get(), setting->rect().center());
    QTest::mouseClick(h.app->windowHandle(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(test::waitFor([&] { return setting->hasFocus(); }));
    EXPECT_LT(focusRingPixels(setting), visibleRing);
    EXPECT_LT(focusRingPixels(menu), visibleRing);
}

TEST(AppShellFocus, APillButtonShowsTheRingOutsideAndNothingInside)
{
    ShellHarness h;
    showActive(h);
    auto answered = std::make_shared<std::optional<bool>>();
    showConfirmationDialog(h.shell, {"Reset all shortcuts?", "Every action goes back.", "Reset"})
        .then([answered](bool value) { *answered = value; });
    QPushButton* confirm = nullptr;
    QPushButton* cancel = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        confirm = h.app->findChild<QPushButton*>(QStringLiteral("confirmButton"));
        cancel = h.app->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        return confirm && cancel && confirm->isVisible();
    }));
    ASSERT_EQ(confirm->property("buttonStyle").toString(), "filled");

    ASSERT_TRUE(tabTo(h, cancel));
    const QImage before = inside(confirm);
    EXPECT_LT(focusRingPixels(confirm), visibleRing);
    ASSERT_TRUE(tabTo(h, confirm));
    EXPECT_GE(focusRingPixels(confirm), visibleRing);
    EXPECT_TRUE(inside(confirm) == before) << "no second box inside the pill";

    QTest::keyClick(h.app->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return answered->has_value(); }));
}

// At the smallest window the About button's tooltip, shown under the pointer at the right
// edge, stays inside the window and whole.
TEST(AppShellFocus, TooltipsStayInsideTheWindow)
{
    ShellHarness h;
    h.app->resize(512, 512);
    showActive(h);
    auto* about = h.app->findChild<AboutAppButton*>();
    ASSERT_TRUE(about && about->isVisible());
    const QRect window = h.app->frameGeometry();
    const QPoint local(about->width() - 4, about->height() / 2);
    ASSERT_GT(about->mapToGlobal(local).x(), window.right() - 60) << "at the right edge";
    QHelpEvent help(QEvent::ToolTip, local, about->mapToGlobal(local));
    QApplication::sendEvent(about, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), about->toolTip());
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            tip = w;
    }
    ASSERT_TRUE(tip);
    EXPECT_TRUE(window.contains(tip->frameGeometry()))
        << tip->frameGeometry().x() << "," << tip->frameGeometry().y() << " "
        << tip->frameGeometry().width() << "x" << tip->frameGeometry().height() << " in "
        << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
    EXPECT_GE(tip->width(), tip->sizeHint().width()) << "the whole text";
    QToolTip::hideText();
}

TEST(AppShellFocus, TooltipPlacement)
{
    const QRect window(100, 50, 512, 512);
    struct Case
    {
        const char* name;
        QRect tip;
        QPoint pointer;
        QRect placed;
    };
    const Case cases[] = {
        {"inside: kept", QRect(200, 100, 120, 24), QPoint(198, 84), QRect(200, 100, 120, 24)},
        {"past the right edge: moved left", QRect(560, 100, 120, 24), QPoint(558, 84),
            QRect(492, 100, 120, 24)},
        {"past the bottom: above the pointer", QRect(200, 550, 120, 24), QPoint(198, 534),
            QRect(200, 507, 120, 24)},
        {"wider than the window: from its left edge", QRect(300, 100, 600, 24), QPoint(298, 84),
            QRect(100, 100, 600, 24)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeTooltipInside(c.tip, window, c.pointer), c.placed) << c.name;
}

} // namespace
