/*
 * Checks a counter kept per web page location that goes up when the active location moves off that
 * page. The first two tests feed the changes in directly, the third lets an attached history
 * report them. In these cases 100 to 103 behave as web pages while 0, 9, 106 and 107 do not; a
 * change returns the page that was left, or nullopt when none was.
 */
#include "app/shell/navigation_history_controller.h"
#include "app/shell/web_view_navigation_generation_tracker.h"

#include <gtest/gtest.h>

using namespace veloran;

namespace {

TEST(WebViewNavigationGenerationTracker, LeavingAWebPageRaisesItsGeneration)
{
    WebViewNavigationGenerationTracker tracker(0);
    for (int location : {100, 101, 102, 103, 104, 105})
        EXPECT_EQ(tracker.generationFor(location), 0);
    EXPECT_EQ(tracker.generationFor(106), 0);
    EXPECT_EQ(tracker.effectiveActiveDestination(), std::nullopt);

    // Coming from 0 leaves no web page, and naming 101 again is no move, so its counter first goes
    // up on the step to 106.
    EXPECT_EQ(tracker.handleActiveDestinationChanged(101), std::nullopt);
    EXPECT_EQ(tracker.handleActiveDestinationChanged(101), std::nullopt);
    EXPECT_EQ(tracker.handleActiveDestinationChanged(106), 101);
    EXPECT_EQ(tracker.generationFor(101), 1);
    // Between two places that are not web pages nothing is left.
    EXPECT_EQ(tracker.handleActiveDestinationChanged(107), std::nullopt);
    EXPECT_EQ(tracker.handleActiveDestinationChanged(106), std::nullopt);
    EXPECT_EQ(tracker.generations().at(101), 1);
}

TEST(WebViewNavigationGenerationTracker, EffectiveDestinationCountsSeparately)
{
    WebViewNavigationGenerationTracker tracker(103);
    EXPECT_EQ(tracker.effectiveActiveDestination(), 103);
    EXPECT_EQ(tracker.handleEffectiveActiveDestinationChanged(103), std::nullopt);
    EXPECT_EQ(tracker.handleEffectiveActiveDestinationChanged(std::nullopt), 103);
    EXPECT_EQ(tracker.generationFor(103), 1);
    EXPECT_EQ(tracker.handleEffectiveActiveDestinationChanged(100), std::nullopt);
    EXPECT_EQ(tracker.handleEffectiveActiveDestinationChanged(104), 100);
    EXPECT_EQ(tracker.generationFor(100), 1);
}

TEST(WebViewNavigationGenerationTracker, FollowsTheAttachedHistoryUntilDetached)
{
    NavigationHistoryController history;
    WebViewNavigationGenerationTracker tracker(history.currentLocation());
    QList<int> left;
    tracker.attach(&history, [&](int location) { left.append(location); });

    history.navigateTo(102);
    history.navigateTo(9);
    // The first step back returns to 102 and the second leaves it again for the start location, so
    // 102 is reported twice and reaches generation 2.
    history.goBack();
    history.goBack();
    EXPECT_EQ(left, (QList<int> {102, 102}));
    EXPECT_EQ(tracker.generationFor(102), 2);

    tracker.detach();
    history.navigateTo(104);
    history.navigateTo(0);
    EXPECT_EQ(left.size(), 2);
    EXPECT_EQ(tracker.generationFor(104), 0);
}

} // namespace
