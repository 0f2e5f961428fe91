/*
 * Checks ScreenDisplayList against Qt's own screens: the same count, the primary one first, and a
 * usable area for each that is not empty and lies within the full bounds.
 */
#include "platform/screen_display_list.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace veloran;

TEST(ScreenDisplayList, ListsEveryScreenPrimaryFirst)
{
    const ScreenDisplayList list;
    const QList<DisplayInfo> displays = list.displays();
    // Stops the test here, since first() below needs a list with an entry.
    ASSERT_FALSE(displays.isEmpty());
    EXPECT_EQ(displays.size(), QGuiApplication::screens().size());
    ASSERT_TRUE(list.primaryDisplay().has_value());
    EXPECT_EQ(displays.first(), *list.primaryDisplay());
    EXPECT_EQ(displays.first().visibleBounds,
        QRectF(QGuiApplication::primaryScreen()->availableGeometry()));
    for (const DisplayInfo& display : displays) {
        EXPECT_FALSE(display.visibleBounds.isEmpty());
        EXPECT_TRUE(display.bounds.contains(display.visibleBounds));
    }
}
