/*
 * Exercises the shell's destination history, a list of locations with an index marking the current
 * one. It starts as a single entry for Home. Navigating cuts off what lies after the index and
 * appends, while Back and Forward just move the index. The changed signal is expected for real
 * moves alone, so calls that have no effect are counted too.
 */
#include "app/shell/navigation_history_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

TEST(NavigationHistoryController, StartsAtHomeWithNowhereToGo)
{
    NavigationHistoryController history;
    QSignalSpy changed(&history, &NavigationHistoryController::changed);
    EXPECT_EQ(history.locations(), QList<int> {0});
    EXPECT_EQ(history.index(), 0);
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());

    history.navigateTo(0);
    history.goBack();
    history.goForward();
    EXPECT_EQ(history.locations(), QList<int> {0});
    EXPECT_EQ(changed.count(), 0);
}

TEST(NavigationHistoryController, NavigatingDropsWhatLayAhead)
{
    NavigationHistoryController history;
    QSignalSpy changed(&history, &NavigationHistoryController::changed);
    history.navigateTo(9);
    history.navigateTo(8);
    EXPECT_EQ(history.locations(), (QList<int> {0, 9, 8}));
    history.goBack();
    history.goBack();
    EXPECT_EQ(history.currentLocation(), 0);
    EXPECT_TRUE(history.canGoForward());

    history.navigateTo(5);
    EXPECT_EQ(history.locations(), (QList<int> {0, 5}));
    EXPECT_EQ(history.index(), 1);
    EXPECT_EQ(history.currentLocation(), 5);
    EXPECT_FALSE(history.canGoForward());
    // Three navigations and two steps back make five signals; cutting off the entries ahead adds
    // none of its own.
    EXPECT_EQ(changed.count(), 5);

    // The current location again changes nothing.
    history.navigateTo(5);
    EXPECT_EQ(changed.count(), 5);
}

TEST(NavigationHistoryController, BackAndForwardStopAtTheEnds)
{
    NavigationHistoryController history;
    history.navigateTo(106);
    history.navigateTo(9);
    // Attached after the two visits, so the counts below cover just the moves that follow.
    QSignalSpy changed(&history, &NavigationHistoryController::changed);

    history.goForward(); // already at the last entry
    EXPECT_EQ(changed.count(), 0);
    history.goBack();
    history.goBack();
    history.goBack(); // already at the first entry
    // The index starts at 2, so two of the three steps back move it and the third does nothing.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(history.currentLocation(), 0);
    history.goForward();
    EXPECT_EQ(history.currentLocation(), 106);
    // Locations repeat freely.
    history.navigateTo(0);
    // Index 1 was current, so the new 0 is appended after 106. Only a repeat of the current
    // location is ignored, not one found earlier in the list.
    EXPECT_EQ(history.locations(), (QList<int> {0, 106, 0}));
}

} // namespace
