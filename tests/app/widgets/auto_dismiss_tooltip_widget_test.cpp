/*
 * Checks when a button's tooltip counts down and what the end of that count does. Synthetic enter
 * and leave events drive the button, so no real pointer is needed. The wait and show durations
 * come from a theme attached to the host widget; one test removes the show duration half-way, the
 * other shortens both durations and waits for the screen to clear.
 */
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "support/requirement.h"
#include "support/wait.h"

#include <QEnterEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

void enter(QWidget* w)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &event);
}

void leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

TEST(AutoDismissTooltip, CountsWaitPlusShowWhileThePointerRests)
{
    AppTheme theme = buildAppTheme(Brightness::light);
    QWidget host;
    attachAppTheme(&host, &theme);
    auto* button = new QPushButton("Zoom In", &host);
    auto* tooltip = new AutoDismissTooltip(button, "Zoom In (Ctrl++)");
    EXPECT_EQ(button->toolTip(), "Zoom In (Ctrl++)");

    enter(button);
    EXPECT_TRUE(tooltip->isCounting());
    leave(button);
    EXPECT_FALSE(tooltip->isCounting());

    // Without a show duration the tooltip is a plain one.
    theme.tooltipShowDurationMs.reset();
    enter(button);
    EXPECT_FALSE(tooltip->isCounting());
}

TEST(AutoDismissTooltip, HidesEveryTooltipWhenTheCountEnds)
{
    AppTheme theme = buildAppTheme(Brightness::light);
    // The count ends about 20 + 30 = 50 ms after the enter event.
    theme.tooltipWaitDurationMs = 20;
    theme.tooltipShowDurationMs = 30;
    QWidget host;
    attachAppTheme(&host, &theme);
    host.resize(200, 100);
    auto* button = new QPushButton("Back", &host);
    auto* other = new QPushButton("Other", &host);
    new AutoDismissTooltip(button, "Back");
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    enter(button);
    // This tooltip belongs to the other button and asks for 60000 ms, so its disappearance within
    // the 10000 ms wait below can't come from its own timeout.
    QToolTip::showText(other->mapToGlobal(QPoint(0, 0)), "another tooltip", other, {}, 60000);
    VELORAN_REQUIRE(QToolTip::isVisible(), "a platform that shows tooltips");
    EXPECT_TRUE(test::waitFor([] { return !QToolTip::isVisible(); }, 10000));
}

} // namespace
