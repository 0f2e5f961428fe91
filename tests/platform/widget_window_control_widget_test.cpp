/*
 * Checks WidgetWindowControl, which steers a QWidget: size, position and state go in through the
 * control and are read back from it or come out as signals. The fixture owns the window and gives
 * the control a plain pointer, so a test can destroy the window under it. Where real window events
 * matter, the test shows the window and waits until it is exposed before going on.
 */
#include "platform/widgets/widget_window_control.h"
#include "support/await.h"
#include "support/wait.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;
using veloran::test::awaitTask;

namespace {

class WidgetWindowControlTest : public ::testing::Test
{
protected:
    // Must stay above the control, whose initialiser takes this pointer: members are built in the
    // order of declaration.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    WidgetWindowControl control {window.get()};
};

} // namespace

TEST_F(WidgetWindowControlTest, ReadyToShowLeavesSpecialStatesSizesAndCentresWithoutShowing)
{
    // Both flags are set together, so the checks below show that each of them is cleared.
    window->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    awaitTask(control.initialize());
    awaitTask(control.waitUntilReadyToShow({QSizeF(640, 480), true}));

    EXPECT_FALSE(control.isVisible());
    EXPECT_FALSE(control.isMaximized());
    EXPECT_FALSE(control.isMinimized());
    EXPECT_FALSE(control.isFullScreen());
    const QRect area = window->screen()->availableGeometry();
    // The area's own origin is added because a desktop panel can shift it. An area of 1920 x 1040
    // at (0, 0) gives x = (1920 - 640) / 2 = 640 and y = (1040 - 480) / 2 = 280.
    const QRectF expected(
        area.x() + (area.width() - 640) / 2, area.y() + (area.height() - 480) / 2, 640, 480);
    EXPECT_EQ(control.bounds(), expected);
    EXPECT_EQ(control.position(), expected.topLeft());
    EXPECT_EQ(control.size(), expected.size());
}

TEST_F(WidgetWindowControlTest, ReadyToShowLeavesFullScreen)
{
    window->setWindowState(Qt::WindowFullScreen);
    awaitTask(control.waitUntilReadyToShow({}));
    EXPECT_FALSE(control.isFullScreen());
}

TEST_F(WidgetWindowControlTest, BoundsRoundTripAndMinimumSizeHolds)
{
    control.setMinimumSize(QSizeF(512, 512));
    // Above the 512 x 512 minimum in both directions, so the bounds must come back unchanged,
    // hidden as well as shown.
    const QRectF bounds(40, 30, 700, 520);
    control.setBounds(bounds);
    EXPECT_EQ(control.bounds(), bounds);

    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(control.isVisible());
    EXPECT_EQ(control.bounds(), bounds);

    // Below the minimum in both directions, so each side is raised to 512.
    control.setSize(QSizeF(300, 200));
    EXPECT_EQ(control.size(), QSizeF(512, 512));
}

TEST_F(WidgetWindowControlTest, ReportsWindowEvents)
{
    // Placed and shown before the spies are attached, to keep the signals of the first showing out
    // of their counts.
    control.setBounds(QRectF(10, 10, 600, 500));
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QSignalSpy moved(&control, &WindowControl::moved);
    QSignalSpy resized(&control, &WindowControl::resized);
    QSignalSpy maximized(&control, &WindowControl::maximized);
    QSignalSpy unmaximized(&control, &WindowControl::unmaximized);
    QSignalSpy closeRequested(&control, &WindowControl::closeRequested);

    // Only the position differs from the bounds above. The signal is waited for, as the window
    // system may report the move later.
    control.setBounds(QRectF(50, 60, 600, 500));
    EXPECT_TRUE(test::waitFor([&] { return moved.count() > 0; }, 10000));
    control.setSize(QSizeF(640, 520));
    EXPECT_TRUE(test::waitFor([&] { return resized.count() > 0; }, 10000));

    control.maximize();
    EXPECT_TRUE(control.isMaximized());
    EXPECT_EQ(maximized.count(), 1);
    // Maximising a maximised window must not send the signal a second time.
    control.maximize();
    EXPECT_EQ(maximized.count(), 1);
    control.unmaximize();
    EXPECT_FALSE(control.isMaximized());
    EXPECT_EQ(unmaximized.count(), 1);
    EXPECT_EQ(maximized.count(), 1);

    control.close();
    EXPECT_EQ(closeRequested.count(), 1);
    EXPECT_FALSE(control.isVisible());
}

TEST_F(WidgetWindowControlTest, MaximiseOnAHiddenWindowWaitsForShow)
{
    control.maximize();
    EXPECT_FALSE(control.isVisible());
    EXPECT_TRUE(control.isMaximized());
    control.show();
    EXPECT_TRUE(control.isVisible());
    EXPECT_TRUE(control.isMaximized());
}

TEST_F(WidgetWindowControlTest, GoneWindowFailsTheTasksAndIgnoresTheRest)
{
    // The control now outlives its window: reads give defaults and the other calls must do
    // nothing.
    window.reset();
    EXPECT_FALSE(control.isVisible());
    EXPECT_EQ(control.bounds(), QRectF());
    control.setBounds(QRectF(1, 2, 3, 4));
    control.maximize();
    control.show();
    control.close();

    bool failed = false;
    // A task that succeeded would run the empty first handler, leave the flag false and let the
    // wait below time out.
    control.waitUntilReadyToShow({}).then([] {}, [&](const std::exception&) { failed = true; });
    EXPECT_TRUE(test::waitFor([&] { return failed; }, 10000));
}
