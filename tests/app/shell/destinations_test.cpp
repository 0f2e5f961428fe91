/*
 * Pins the shell's navigation tables and the integer scheme that ties them together. A root page
 * uses its own row index, 0 to 9, as its location, while the Resources sub-pages use 100 to 108,
 * which lead back to root row 8. Rows are compared by position, so inserting or reordering one
 * changes the contract checked here. The lookups are checked in both directions, together with
 * what they give for numbers outside the scheme: Home, no value, an empty title or an exception,
 * depending on the function.
 */
#include "app/shell/destinations.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace veloran;

namespace {

TEST(Destinations, TableHoldsTheTenRootDestinationsAndTheQuitRow)
{
    struct Row
    {
        // Title and label differ in row 0 alone, where the page is titled "Veloran" and its menu
        // entry reads "Home".
        QString title;
        QString label;
        char32_t glyph;
        bool mirrored;
        bool isVisible;
        bool startsGroup;
        bool isToDo;
    };
    const Row expected[] = {
        {"Veloran", "Home", 0xE9B2, false, true, false, false},
        {"Scales", "Scales", 0xFFFD8, false, true, true, true},
        {"Root Cycles", "Root Cycles", 0xF854, false, true, false, true},
        {"Series", "Series", 0xE40A, false, true, false, true},
        {"Equivalent ICs", "Equivalent ICs", 0xE1B8, false, true, false, true},
        {"3p ICs & Scales", "3p ICs & Scales", 0xF46C, true, true, false, true},
        {"3p ICs Matrices", "3p ICs Matrices", 0xE3EC, false, true, false, true},
        {"Sketch", "Sketch", 0xE745, false, true, false, true},
        {"Resources", "Resources", 0xE250, false, true, true, false},
        {"Settings", "Settings", 0xE8B8, false, true, false, false},
        {"Quit Application", "Quit Application", 0xE879, true, false, true, false},
    };
    const auto& table = appDestinations();
    // This must stop the test on a mismatch, because the loop runs over the real table and a
    // longer one would read past the end of expected.
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        const AppDestination& d = table[i];
        const Row& row = expected[i];
        EXPECT_EQ(d.title, row.title);
        EXPECT_EQ(d.label, row.label);
        EXPECT_EQ(d.icon, (IconGlyph {row.glyph, row.mirrored}));
        // No row has a separate glyph for its selected state.
        EXPECT_EQ(d.selectedIcon, d.icon);
        EXPECT_EQ(d.isVisible, row.isVisible);
        EXPECT_EQ(d.startsGroup, row.startsGroup);
        EXPECT_EQ(d.isToDo, row.isToDo);
    }
    // Compared by identity: every call gives the same constants.
    EXPECT_EQ(&appDestinations()[3], &table[3]);
}

TEST(Destinations, ActionsOfToolsAndResourcesSubDestinations)
{
    // The keys are root row indices. Rows 1 to 7 are the same ones that carry isToDo in the table
    // above.
    EXPECT_EQ(toolDestinationActions(),
        (std::map<int, AppAction> {{1, AppAction::scales}, {2, AppAction::rootCycles},
            {3, AppAction::series}, {4, AppAction::equivalentIcs},
            {5, AppAction::threePIcsAndScales}, {6, AppAction::threePIcsMatrices},
            {7, AppAction::sketch}}));
    // The keys are sub-destination indices, 0 to 9. Index 8 has an action here although it has no
    // location.
    EXPECT_EQ(resourcesSubDestinationActions(),
        (std::map<int, AppAction> {{0, AppAction::lumenhall}, {1, AppAction::lumenhallClassroom},
            {2, AppAction::orvanta}, {3, AppAction::quorvel}, {4, AppAction::tavelline},
            {5, AppAction::aiAssistant}, {6, AppAction::handbook}, {7, AppAction::userManual},
            {8, AppAction::openLogsFolder}, {9, AppAction::support}}));
}

TEST(Destinations, RootDestinationOfEveryLocation)
{
    // The cases sit on the edges of the valid ranges. A number that names no page falls back to
    // Home: 10 is the index of the Quit row but not a location, and 99 and 109 lie just outside
    // 100 to 108.
    const std::pair<int, int> cases[] = {
        {-1, 0},
        {0, 0},
        {1, 1},
        {7, 7},
        {8, 8},
        {9, 9},
        {10, 0},
        {99, 0},
        {100, 8},
        {103, 8},
        {106, 8},
        {107, 8},
        {108, 8},
        {109, 0},
        {1000, 0},
    };
    for (const auto& [location, root] : cases)
        EXPECT_EQ(rootDestinationIndexForNavigationLocation(location), root) << location;
}

TEST(Destinations, LocationsOfResourcesSubDestinationsAndBack)
{
    // sub-destination → location, web-backed
    const struct
    {
        int sub;
        int location;
        bool web;
    } cases[] = {
        {0, 103, true},
        {1, 100, true},
        {2, 104, true},
        {3, 101, true},
        {4, 105, true},
        {5, 102, true},
        {6, 106, false},
        {7, 108, false},
        {9, 107, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        EXPECT_EQ(navigationLocationForResourcesSubDestination(c.sub), c.location);
        EXPECT_EQ(resourcesSubDestinationIndexForNavigationLocation(c.location), c.sub);
        EXPECT_EQ(isWebViewBackedResourcesSubDestination(c.sub), c.web);
        // For a web-backed row the web view index equals the location. The other rows are skipped
        // because the call throws for them.
        if (c.web) {
            EXPECT_EQ(webViewDestinationIndexForResourcesSubDestination(c.sub), c.location);
        }
    }
    // Row 8 is not in the cases above because asking for its location throws.
    EXPECT_FALSE(isWebViewBackedResourcesSubDestination(8));
    // Location 8 is the Resources root itself, not one of its sub-pages, so it gives no value just
    // as Home and Settings do.
    for (int location : {-1, 0, 8, 9, 99, 109})
        EXPECT_EQ(resourcesSubDestinationIndexForNavigationLocation(location), std::nullopt);
}

TEST(Destinations, SubDestinationsWithoutAWebPageFailWithTheirMessage)
{
    // Turns the outcome of a call into text, so one comparison covers both the exception type and
    // its message. An exception of another type is not caught and fails the test, and a normal
    // return shows up as "no failure".
    const auto message = [](const auto& call) -> std::string {
        try {
            call();
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "no failure";
    };
    // 6, 7 and 9 do have locations but no web page, 8 has neither, and -1 and 10 lie just outside
    // the index range.
    for (int sub : {6, 7, 8, 9, -1, 10}) {
        EXPECT_EQ(message([sub] { webViewDestinationIndexForResourcesSubDestination(sub); }),
            "Resources sub-destination " + std::to_string(sub) + " is not backed by a webview.");
    }
    // Open Logs Folder is an action and has no location.
    EXPECT_EQ(message([] { navigationLocationForResourcesSubDestination(8); }),
        "Resources sub-destination 8 is not backed by a webview.");
}

TEST(Destinations, TitlesOfResourcesSubDestinations)
{
    const QString titles[] = {"The Lumenhall", "Lumenhall's Classroom", "The Orvanta", "Quorvel",
        "Tavelline", "AI Assistant", "Brindlebook", "User's Manual", "Open Logs Folder", "Support"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(resourcesSubDestinationTitle(i), titles[i]);
    // An index past the last row gives an empty title, where the web view lookup throws for the
    // same index.
    EXPECT_TRUE(resourcesSubDestinationTitle(10).isEmpty());
}

} // namespace
