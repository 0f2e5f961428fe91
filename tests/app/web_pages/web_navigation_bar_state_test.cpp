/*
 * Checks two pieces of plain logic that need no page: which buttons the navigation bar offers for
 * a given page state, and how search result rows are measured and scrolled into view. Row heights
 * come from a callback and are kept under a key of matches, text and width; the scroll target is
 * then worked out from those same heights.
 */
#include "app/web_pages/web_navigation_bar_state.h"
#include "app/web_pages/web_search_result_extents.h"

#include <gtest/gtest.h>

using namespace veloran;

TEST(WebNavigationBarState, FollowsTheScriptTheEdgesAndTheZoomSteps)
{
    struct Case
    {
        const char* name;
        bool ready, atTop, atEnd, zoomAllowed;
        double zoom;
        // In order: can go up, can go down, the next zoom step up, the next step down, and whether
        // zooming is allowed. A missing step means that the button has nowhere to go.
        WebNavigationBarState expected;
    };
    // A zoom between steps goes to its nearest neighbours: 1.2 offers 1.25 and 1.1. A page that is
    // not ready gives the default state even though zooming is allowed.
    const Case cases[] = {
        {"not ready: nothing", false, false, false, true, 1.0, {}},
        {"at the top", true, true, false, true, 1.0, {false, true, 1.1, std::nullopt, true}},
        {"in the middle", true, false, false, true, 1.2, {true, true, 1.25, 1.1, true}},
        {"at the end", true, false, true, true, 2.0, {true, false, 2.5, 1.75, true}},
        {"short page", true, true, true, true, 1.0, {false, false, 1.1, std::nullopt, true}},
        {"2.99 steps up to 3.0", true, true, false, true, 2.99, {false, true, 3.0, 2.5, true}},
        {"3.0 cannot zoom in", true, true, false, true, 3.0,
            {false, true, std::nullopt, 2.5, true}},
        {"zoom not allowed", true, false, false, false, 1.5,
            {true, true, std::nullopt, std::nullopt, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WebNavigationBarState::of(c.ready, c.atTop, c.atEnd, c.zoomAllowed, c.zoom),
            c.expected);
    }
}

TEST(WebSearchResultExtents, MeasuresOnlyUpToTheRowAskedForAndForgetsOnANewKey)
{
    WebSearchResultExtents extents;
    QList<int> measured;
    const WebSearchResultExtents::Measure measure = [&](int index) {
        measured << index;
        return 10.0 + index;
    };
    WebSearchExtentKey key;
    key.matches = {{0, 3}, {5, 8}, {9, 12}, {20, 24}};
    key.pageText = QStringLiteral("abc");
    key.width = 300;
    EXPECT_TRUE(extents.setKey(key));
    // Asking for row 2 measures rows 0 to 2, since its offset needs the heights before it. Heights
    // 10, 11 and 12 give offsets 0, 10 and 21; row 3 stays unmeasured.
    EXPECT_DOUBLE_EQ(extents.extentAt(2, measure), 12);
    EXPECT_EQ(measured, (QList<int> {0, 1, 2}));
    EXPECT_EQ(extents.offsets(), (QList<double> {0, 10, 21}));
    EXPECT_DOUBLE_EQ(extents.extentAt(1, measure), 11);
    EXPECT_EQ(measured.size(), 3) << "kept";

    // The same key (an equal list) keeps the heights; a new width forgets them.
    WebSearchExtentKey same = key;
    EXPECT_FALSE(extents.setKey(same));
    EXPECT_EQ(extents.measuredCount(), 3);
    same.width = 200;
    EXPECT_TRUE(extents.setKey(same));
    EXPECT_EQ(extents.measuredCount(), 0);
    WebSearchExtentKey otherMatches = same;
    // One match fewer at the same width and text is already a different key.
    otherMatches.matches.removeLast();
    EXPECT_TRUE(extents.setKey(otherMatches));
}

TEST(WebSearchResultExtents, ScrollsARowIntoViewOnlyWhenItIsOutOfView)
{
    // Rows of 50 (48 of tile and 2 of gap); the view is 120 high.
    const WebSearchResultExtents::Measure measure = [](int) { return 50.0; };
    struct Case
    {
        const char* name;
        std::optional<int> index;
        double viewTop;
        double maxScroll;
        std::optional<double> expected;
    };
    // Row 5 starts at 5 * 50 = 250 and its tile ends at 298, so the view moves to 298 - 120 = 178.
    // Row 2 above the view goes to its own top, 100. Row 9 would need 450 + 48 - 120 = 378 but
    // stops at the maximum of 300. Index 20 lies past the 10 matches and gives no target.
    const Case cases[] = {
        {"none", std::nullopt, 0, 1000, std::nullopt},
        {"past the matches", 20, 0, 1000, std::nullopt},
        {"in view", 1, 0, 1000, std::nullopt},
        {"below: bottom to the lower edge", 5, 0, 1000, 250 + 48 - 120},
        {"above: top to the upper edge", 2, 400, 1000, 100},
        {"clamped to the extent", 9, 0, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebSearchResultExtents extents;
        extents.setKey({});
        EXPECT_EQ(
            webSearchScrollTarget(extents, measure, c.index, 10, c.viewTop, 120, c.maxScroll, 2),
            c.expected);
    }
}
