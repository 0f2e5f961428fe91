/*
 * Tables of worked examples for the zoom calculations: stepping and snapping to multiples of a
 * percentage, rounding to whole percents, and mapping a slider position to a zoom and back. Zooms
 * are factors, so 1.05 stands for 105 percent, while steps are given in percent.
 */
#include "app/zoom/zoom_arithmetic.h"

#include <gtest/gtest.h>
#include <string>

using namespace veloran;

namespace {

TEST(ZoomArithmetic, StepsToTheNextMultipleAndClamps)
{
    struct Case
    {
        double stepPercent;
        bool up;
        double zoom;
        double maxZoom;
        double minZoom;
        double expected;
    };
    const Case cases[] = {
        {5, true, 1.00, 8, 0.25, 1.05},
        {5, false, 1.00, 8, 0.25, 0.95},
        {5, true, 1.03, 8, 0.25, 1.05},
        {5, false, 1.03, 8, 0.25, 1.00},
        // Float noise just above a multiple still counts as on it.
        {5, false, 1.0000000001, 8, 0.25, 0.95},
        {5, true, 0.9999999999, 8, 0.25, 1.05},
        {10, true, 0.3, 8, 0.25, 0.4},
        {5, true, 7.98, 8, 0.25, 8},
        {5, false, 0.26, 8, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        // The maximum comes before the minimum here, while snapZoom() takes the minimum first. All
        // are doubles, so a swap would compile without a word.
        EXPECT_NEAR(
            steppedZoom(c.stepPercent, c.up, c.zoom, c.maxZoom, c.minZoom), c.expected, 1e-12)
            << c.stepPercent << (c.up ? " up from " : " down from ") << c.zoom;
    }
}

TEST(ZoomArithmetic, SnapsToTheNearestMultipleAndClamps)
{
    struct Case
    {
        double stepPercent, zoom, minZoom, maxZoom, expected;
    };
    // 102.4 / 5 = 20.48 rounds to 20 steps, so 1.00; 103 / 5 = 20.6 rounds to 21, so 1.05. The
    // last two rows leave the range and are brought back to its ends.
    const Case cases[] = {
        {5, 1.024, 0.25, 8, 1.00},
        {1, 1.024, 0.25, 8, 1.02},
        {5, 1.03, 0.25, 8, 1.05},
        {5, 0.1, 0.25, 8, 0.25},
        {25, 9.0, 0.25, 8, 8},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(snapZoom(c.stepPercent, c.zoom, c.minZoom, c.maxZoom), c.expected, 1e-12)
            << c.stepPercent << " " << c.zoom;
    }
}

TEST(ZoomArithmetic, RoundsPercentHalvesAwayFromZero)
{
    EXPECT_EQ(zoomPercent(2.5), 250);
    // 0.125 is exact in binary, so 12.5 is a true half and goes to 13, as -12.5 goes to -13.
    EXPECT_EQ(zoomPercent(0.125), 13);
    EXPECT_EQ(zoomPercent(0.124), 12);
    EXPECT_EQ(zoomPercent(1), 100);
    EXPECT_EQ(zoomPercent(-0.125), -13);
}

TEST(ZoomArithmetic, MapsSliderLogarithmically)
{
    // The zoom is min * (max / min) ^ value, here 1 * 4 ^ 0.5 = 2. Positions outside 0 to 1 count
    // as the nearer end.
    EXPECT_DOUBLE_EQ(sliderValueToZoom(0.5, 1, 4), 2);
    EXPECT_DOUBLE_EQ(sliderValueToZoom(0, 0.25, 8), 0.25);
    EXPECT_DOUBLE_EQ(sliderValueToZoom(1, 0.25, 8), 8);
    EXPECT_DOUBLE_EQ(sliderValueToZoom(-1, 0.25, 8), 0.25);
    EXPECT_DOUBLE_EQ(sliderValueToZoom(2, 0.25, 8), 8);
    EXPECT_DOUBLE_EQ(zoomToSliderValue(2, 1, 4), 0.5);
    EXPECT_DOUBLE_EQ(zoomToSliderValue(0.5, 1, 4), 0) << "below minZoom";
    EXPECT_DOUBLE_EQ(zoomToSliderValue(5, 1, 4), 1) << "above maxZoom";
    // A degenerate range: nothing to slide.
    EXPECT_DOUBLE_EQ(zoomToSliderValue(2, 2, 2), 0);
    EXPECT_DOUBLE_EQ(sliderValueToZoom(0.7, 2, 2), 2);
    EXPECT_DOUBLE_EQ(sliderValueToZoom(0.7, 3, 2), 3);
    // The two mappings are inverse over the range.
    for (double v : {0.0, 0.1, 0.33, 0.5, 0.9, 1.0})
        EXPECT_NEAR(zoomToSliderValue(sliderValueToZoom(v, 0.3, 8), 0.3, 8), v, 1e-12);
}

} // namespace
