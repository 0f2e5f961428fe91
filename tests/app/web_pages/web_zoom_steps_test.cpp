/*
 * Checks steppedWebZoom against a table of direction, current zoom and expected step, where
 * nullopt means no step is left that way.
 */
#include "app/web_pages/web_zoom_steps.h"

#include <gtest/gtest.h>

using namespace veloran;

TEST(WebZoomSteps, StepsUpAndDownWithTheTolerance)
{
    struct Case
    {
        bool up;
        double zoom;
        std::optional<double> expected;
    };
    // A zoom within the tolerance counts as on the step: 2.996 up is already 3.0, while 1.094
    // still steps to 1.1.
    const Case cases[] = {
        {true, 1.0, 1.1},
        {true, 1.104, 1.25},
        {true, 1.106, 1.25},
        {true, 1.094, 1.1},
        {true, 0.5, 1.0},
        {true, 2.996, std::nullopt},
        {true, 3.0, std::nullopt},
        {false, 1.1, 1.0},
        {false, 1.0, std::nullopt},
        {false, 1.004, std::nullopt},
        {false, 1.3, 1.25},
        {false, 3.0, 2.5},
        {false, 5.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.up ? "up from " : "down from ") << c.zoom);
        EXPECT_EQ(steppedWebZoom(c.up, c.zoom), c.expected);
    }
}
