// What the keyboard's focus and the tooltips look like in the shell as the program composes it:
// one ring around the control that Tab reached, none after a click, nothing inside a pill
// button, and tooltips whole inside the window.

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
#include <QToolButton>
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

// Presses Tab in the window (at least once) until `target` has the focus.
bool tabTo(ShellHarness& h, QWidget* target)
{
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(h.app->windowHandle(), Qt::Key_Tab);
        if (QApplication::focusWidget() == target)
            return true;
    }
    return false;
}

// The window's picture of the inside of a pill button: between its round ends, 3 px in from
// its top and bottom edges.
QImage inside(QWidget* pill)
{
    QWidget* window = pill->window();
    const int end = pill->height() / 2;
    const QRect area = pill->rect().adjusted(end, 3, -end, -3);
    return window->grab(QRect(pill->mapTo(window, area.topLeft()), area.size())).toImage();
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

    // A press gives the switch the focus without a ring, and leaves none elsewhere (released
    // away from the switch, which so keeps its setting and its place).
    ASSERT_TRUE(tabTo(h, menu));
    const QPoint centre = setting->mapTo(h.app.get(), setting->rect().center());
    QTest::mousePress(h.app->windowHandle(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(test::waitFor([&] { return setting->hasFocus(); }));
    EXPECT_LT(focusRingPixels(setting), visibleRing);
    EXPECT_LT(focusRingPixels(menu), visibleRing);
    QTest::mouseRelease(h.app->windowHandle(), Qt::LeftButton, {}, centre + QPoint(0, 200));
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
    // The dialog has faded in.
    ASSERT_TRUE(test::waitFor([&] {
        for (QWidget* w = confirm; w; w = w->parentWidget()) {
            if (w->graphicsEffect())
                return false;
        }
        return true;
    }));

    ASSERT_TRUE(tabTo(h, cancel));
    const QImage before = inside(confirm);
    EXPECT_LT(focusRingPixels(confirm), visibleRing);
    ASSERT_TRUE(tabTo(h, confirm));
    EXPECT_GE(focusRingPixels(confirm), visibleRing);
    EXPECT_TRUE(inside(confirm) == before) << "no second box inside the pill";

    QTest::keyClick(h.app->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return answered->has_value(); }));
}

// At the smallest window the tooltip of the app bar's last button, shown under the pointer at
// the window's right edge, stays inside the window and whole.
TEST(AppShellFocus, TooltipsStayInsideTheWindow)
{
    ShellHarness h;
    h.app->resize(512, 512);
    showActive(h);
    QToolButton* last = nullptr;
    for (QToolButton* b : h.shell->appBar()->findChildren<QToolButton*>()) {
        if (b->isVisible() && !b->toolTip().isEmpty()
            && (!last || b->mapToGlobal(QPoint()).x() > last->mapToGlobal(QPoint()).x()))
            last = b;
    }
    ASSERT_TRUE(last);
    const QRect window(h.app->mapToGlobal(QPoint()), h.app->size());
    const QPoint local(last->width() - 4, last->height() / 2);
    ASSERT_GT(last->mapToGlobal(local).x(), window.right() - 60) << "at the right edge";
    QHelpEvent help(QEvent::ToolTip, local, last->mapToGlobal(local));
    QApplication::sendEvent(last, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), last->toolTip());
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            tip = w;
    }
    ASSERT_TRUE(tip);
    const QRect shown = tip->geometry();
    EXPECT_TRUE(window.contains(shown))
        << last->toolTip().toStdString() << ": " << shown.x() << "," << shown.y() << " "
        << shown.width() << "x" << shown.height() << " in " << window.x() << "," << window.y()
        << " " << window.width() << "x" << window.height();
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
