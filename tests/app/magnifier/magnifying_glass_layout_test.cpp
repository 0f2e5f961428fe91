/*
 * Checks the geometry behind the glass as plain arithmetic, with no widget or event loop. A tip, a
 * window size, a covered height at the top and a diameter go in; the free angle, the placed lens
 * and what follows from them come out and are compared with hand-worked positions. Tables of named
 * cases drive most tests, so a failure names its case. The last test sweeps a grid of tips instead
 * of picking cases. Angles are radians in window coordinates with y growing downwards, so -π/2
 * points straight up.
 */
#include "app/magnifier/magnifying_glass_layout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace veloran;

namespace {

constexpr double pi = std::numbers::pi;
const QSizeF window(1000, 800);
// Diameter 180: radius 90, frame's outer radius 95.5, tip to lens centre 113.5.
constexpr double arm = 113.5;

// Compares both coordinates to within 1e-6, because positions that come from sines and cosines
// rarely match exactly; the name tells which table row failed.
void expectNear(QPointF actual, QPointF expected, const char* name)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << name;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << name;
}

} // namespace

TEST(MagnifyingGlassLayout, TheArmTurnsAwayFromEachEdgeAndCorner)
{
    // The expected free angle is the raw number, not just a direction: π/2 and -3π/2 both point
    // down, but they record which way round the arm swung to get there. A tip at exactly half the
    // width, 500 of 1000, counts as the left half.
    struct Case
    {
        const char* name;
        QPointF tip;
        QSizeF window;
        double freeAngle;
        QPointF lensCenter;
    };
    const Case cases[] = {
        {"middle: straight up", {500, 400}, window, -pi / 2, {500, 400 - arm}},
        {"left edge: to the right", {100, 400}, window, 0, {100 + arm, 400}},
        {"right edge: to the left", {900, 400}, window, -pi, {900 - arm, 400}},
        {"halfway into the left zone", {238.75, 400}, window, -pi / 4,
            {238.75 + arm * std::cos(pi / 4), 400 - arm * std::sin(pi / 4)}},
        {"top, left half: swings down through the right", {500, 100}, window, pi / 2,
            {500, 100 + arm}},
        {"top, right half: swings down through the left", {600, 100}, window, -3 * pi / 2,
            {600, 100 + arm}},
        {"top-left corner: below", {100, 100}, window, pi / 2, {100, 100 + arm}},
        {"top-right corner: below", {900, 100}, window, -3 * pi / 2, {900, 100 + arm}},
        // To the side, and up as far as the frame needs to stay inside the window.
        {"bottom-left corner: to the right", {100, 790}, window, 0, {100 + arm, 800 - 95.5}},
        {"bottom-right corner: to the left", {900, 790}, window, -pi, {900 - arm, 800 - 95.5}},
        {"narrower than both edge zones: stays above", {200, 400}, QSizeF(400, 800), -pi / 2,
            {200, 400 - arm}},
    };
    // The free angle and the placed centre can disagree on purpose. In the bottom-left case the
    // angle is 0, which alone would put the centre at y 790; keeping the frame inside lifts it to
    // 800 - 95.5 = 704.5, while x stays at 100 + 113.5.
    for (const Case& c : cases) {
        EXPECT_NEAR(MagnifyingGlassLayout::freeAngle(c.tip, c.window, 0, 180), c.freeAngle, 1e-9)
            << c.name;
        const MagnifyingGlassLayout layout = MagnifyingGlassLayout::place(c.tip, c.window, 0, 180);
        expectNear(layout.lensCenter, c.lensCenter, c.name);
        EXPECT_EQ(layout.tip, c.tip) << c.name;
        EXPECT_EQ(layout.radius, 90) << c.name;
    }
}

TEST(MagnifyingGlassLayout, TheTopInsetCountsAsTheTopEdge)
{
    // 200 below the window's top the lens is clear of it, unless 150 of the top are covered.
    EXPECT_NEAR(MagnifyingGlassLayout::freeAngle({500, 400}, window, 0, 180), -pi / 2, 1e-9);
    // The same tip gives the opposite direction once the third argument is 150: the distance that
    // counts is 400 - 150 = 250, too little for a lens above the tip.
    EXPECT_NEAR(MagnifyingGlassLayout::freeAngle({500, 400}, window, 150, 180), pi / 2, 1e-9);
}

TEST(MagnifyingGlassLayout, DerivedRectanglesAnglesAndTheRim)
{
    // With the lens straight above, its centre is (500, 286.5), so the lens rectangle starts at
    // (410, 196.5). The source is centred on the tip instead and shrinks with the magnification:
    // 180 / 2 = 90 across, from (455, 355). The arrow angle points back from the lens to the tip,
    // opposite to the arm.
    const MagnifyingGlassLayout layout = MagnifyingGlassLayout::place({500, 400}, window, 0, 180);
    EXPECT_EQ(layout.lensRect(), QRectF(410, 196.5, 180, 180));
    EXPECT_EQ(layout.sourceRect(2), QRectF(455, 355, 90, 90));
    EXPECT_NEAR(layout.angle(), -pi / 2, 1e-12);
    EXPECT_NEAR(layout.arrowAngle(), pi / 2, 1e-12);

    struct Rim
    {
        double distance;
        bool touch;
        bool onEdge;
    };
    // For the mouse the band runs from 88 to 97.5, which is 2 inside the rim at 90 to 2 outside
    // the frame at 95.5. Touch widens both sides to 12, giving 78 to 107.5. Both ends belong to
    // the band, hence the pairs just on and just past each limit.
    const Rim rims[] = {{87.9, false, false}, {88, false, true}, {97.5, false, true},
        {97.6, false, false}, {78, true, true}, {77.9, true, false}, {107.5, true, true},
        {107.6, true, false}, {40, false, false}};
    for (const Rim& r : rims) {
        EXPECT_EQ(layout.isOnEdge(layout.lensCenter + QPointF(0, r.distance), r.touch), r.onEdge)
            << r.distance << (r.touch ? " touch" : " mouse");
    }

    struct Direction
    {
        double angle;
        MagnifyingGlassResizeCursor cursor;
    };
    using C = MagnifyingGlassResizeCursor;
    // Since y grows downwards, π/4 is the lower right and needs the cursor from upper left to
    // lower right. Opposite points share a cursor. The change falls halfway between two
    // directions, at π/8, so the last three rows sit 0.01 to either side of such a limit.
    const Direction directions[] = {{0, C::leftRight}, {pi / 4, C::upLeftDownRight},
        {pi / 2, C::upDown}, {3 * pi / 4, C::upRightDownLeft}, {pi, C::leftRight},
        {-pi / 4, C::upRightDownLeft}, {-pi / 2, C::upDown}, {-3 * pi / 4, C::upLeftDownRight},
        {-pi / 8 - 0.01, C::upRightDownLeft}, {pi / 8 - 0.01, C::leftRight},
        {pi / 8 + 0.01, C::upLeftDownRight}};
    for (const Direction& d : directions) {
        const QPointF point
            = layout.lensCenter + QPointF(std::cos(d.angle), std::sin(d.angle)) * 90;
        EXPECT_EQ(layout.resizeCursorAt(point), d.cursor) << d.angle;
    }
}

TEST(MagnifyingGlassLayout, MagnificationStepsAndPinchRounding)
{
    struct Step
    {
        bool up;
        double current;
        std::optional<double> next;
    };
    // A value between steps acts as the next step above it: 1.7 counts as 2.0, so up gives 2.5 and
    // down 1.5. A tiny excess is forgiven, so 2.0005 is still 2.0. Beyond the ends the outermost
    // step counts, so 5.0 goes down to 3.0 and 1.0 goes up to 2.0. No further step yields an empty
    // result.
    const Step steps[] = {{true, 2.0, 2.5}, {false, 2.0, 1.5}, {true, 4.0, std::nullopt},
        {false, 1.5, std::nullopt}, {true, 1.7, 2.5}, {false, 1.7, 1.5}, {true, 2.0005, 2.5},
        {true, 5.0, std::nullopt}, {false, 5.0, 3.0}, {true, 1.0, 2.0}};
    for (const Step& s : steps)
        EXPECT_EQ(steppedMagnification(s.up, s.current), s.next) << s.up << " " << s.current;

    struct Nearest
    {
        double x;
        double step;
    };
    // Ties go to the smaller step: 1.75 lies midway between 1.5 and 2.0 and gives 1.5, and 3.5
    // gives 3.0. Values outside the range end at 1.5 or 4.0.
    const Nearest nearest[] = {{2.0 * 1.3, 2.5}, {1.75, 1.5}, {3.5, 3.0}, {2.0 * 1.04, 2.0},
        {0.5, 1.5}, {9, 4.0}, {2.2, 2.0}};
    for (const Nearest& n : nearest)
        EXPECT_EQ(nearestMagnification(n.x), n.step) << n.x;

    EXPECT_EQ(magnificationLabel(2.0), QStringLiteral("2×"));
    EXPECT_EQ(magnificationLabel(2.5), QStringLiteral("2.5×"));
    EXPECT_EQ(magnificationLabel(1.5), QStringLiteral("1.5×"));
    EXPECT_EQ(magnificationLabel(4.0), QStringLiteral("4×"));
}

TEST(MagnifyingGlassLayout, ResizeKeepsTheTipTheArmAndTheGrabPoint)
{
    const QPointF tip(500, 400);
    struct Case
    {
        const char* name;
        std::optional<double> held;
        QPointF pointer;
        double grabOffset;
    };
    // The grab offset is how far outside the rim the pointer took hold, and it must stay the same
    // while the radius changes. An absent held angle means straight up.
    const Case cases[] = {
        {"top of the rim, pulled up", -pi / 2, {500, 146.5}, 0},
        {"top of the rim, pushed in", -pi / 2, {500, 240}, 0},
        {"side of the rim", -pi / 2, {600, 286.5}, 0},
        {"on the frame, 4 outside", -pi / 2, {620, 250}, 4},
        {"arm to the right", 0.0, {800, 480}, 1},
        {"no held angle: straight up", std::nullopt, {560, 200}, 0},
    };
    for (const Case& c : cases) {
        // The radius is solved from the pointer, then the layout is built from it and measured
        // again. The held angle is handed to the placement as well; otherwise the lens could turn
        // to its free angle and leave the pointer.
        const double r = resizedLensRadius(c.pointer, tip, c.held, c.grabOffset);
        const MagnifyingGlassLayout layout
            = MagnifyingGlassLayout::place(tip, window, 0, 2 * r, c.held.value_or(-pi / 2));
        EXPECT_EQ(layout.tip, tip) << c.name;
        const double distance = std::hypot(
            c.pointer.x() - layout.lensCenter.x(), c.pointer.y() - layout.lensCenter.y());
        EXPECT_NEAR(distance, r + c.grabOffset, 1e-6) << c.name;
        EXPECT_NEAR(layout.angle(), c.held.value_or(-pi / 2), 1e-9) << c.name;
    }
    // The arm is the radius plus 23.5, so the top of the rim lies 2r + 23.5 above the tip. The
    // pointer is 253.5 above it, which gives r = 115.
    EXPECT_NEAR(resizedLensRadius({500, 146.5}, tip, -pi / 2, 0), 115, 1e-9);
    // A pointer behind the tip has no solution: the smallest lens.
    EXPECT_EQ(resizedLensRadius({500, 450}, tip, -pi / 2, 0), 60);
}

TEST(MagnifyingGlassLayout, SettlingTurnsTheShorterWayWithTheEaseInOutCurve)
{
    struct Case
    {
        double held;
        double free;
        double progress;
        double angle;
    };
    // Results are not brought back into the range of -π to π. From 3.0 to -3.0 the short way is
    // forward by about 0.28, ending at 2π - 3.0. In the last row both angles are the same
    // direction, so nothing turns.
    const Case cases[] = {
        {-pi / 2, 0, 0, -pi / 2},
        {-pi / 2, 0, 1, 0},
        {-pi / 2, 0, 0.5, -pi / 4},
        // From just below π to just above −π: across π, not back through 0.
        {3.0, -3.0, 1, 2 * pi - 3.0},
        {-3.0, 3.0, 1, 3.0 - 2 * pi},
        {pi / 2, -3 * pi / 2, 1, pi / 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(settlingAngle(c.held, c.free, c.progress), c.angle, 1e-9)
            << c.held << " → " << c.free << " at " << c.progress;
    }
    // The curve: slow at both ends, symmetric about the middle.
    EXPECT_LT(magnifyingGlassEase(0.1), 0.1);
    // Outside 0 to 1 the curve is held at its ends, so a late tick cannot overshoot the final
    // angle.
    EXPECT_GT(magnifyingGlassEase(0.9), 0.9);
    EXPECT_NEAR(magnifyingGlassEase(0.3) + magnifyingGlassEase(0.7), 1, 2e-3);
    EXPECT_EQ(magnifyingGlassEase(-1), 0);
    EXPECT_EQ(magnifyingGlassEase(2), 1);
}

TEST(MagnifyingGlassLayout, PillSitsAtTheLensUpperRightOverlappingTheFrame)
{
    const MagnifyingGlassLayout layout = MagnifyingGlassLayout::place({500, 400}, window, 0, 180);
    // The anchor lies on the frame's outer edge, 95.5 from the centre towards the upper right. The
    // pill starts 12 left of it and 28 above, so with a height of 36 the anchor falls 8 above the
    // pill's lower edge.
    const QPointF anchor
        = layout.lensCenter + QPointF(std::cos(-pi / 4), std::sin(-pi / 4)) * (90 + 5.5);
    expectNear(magnifyingGlassPillTopLeft(layout, QSizeF(100, 36)), anchor - QPointF(12, 28),
        "above the tip");
}

TEST(MagnifyingGlassLayout, ClampIntoArea)
{
    // The far edges count as inside: 10 + 100 = 110 and 20 + 50 = 70 are reachable.
    const QRectF area(10, 20, 100, 50);
    EXPECT_EQ(clampIntoArea({0, 0}, area), QPointF(10, 20));
    EXPECT_EQ(clampIntoArea({500, 500}, area), QPointF(110, 70));
    EXPECT_EQ(clampIntoArea({50, 30}, area), QPointF(50, 30));
}

// Wherever the tip is, the lens and its frame stay inside the window, small windows and the
// largest lens included (an enlarged lens swings below a tip high in the window).
TEST(MagnifyingGlassLayout, TheLensStaysInsideTheWindow)
{
    for (const QSizeF size : {QSizeF(512, 512), QSizeF(760, 600), QSizeF(1000, 800)}) {
        for (const double diameter : {180.0, 250.0, 320.0}) {
            const double outer = diameter / 2 + 5.5;
            // Sixteen steps per side give 17 × 17 tips, with the window's edges and corners among
            // them. The largest frame is 331 across, which still fits the 512 window.
            for (double x = 0; x <= size.width(); x += size.width() / 16) {
                for (double y = 0; y <= size.height(); y += size.height() / 16) {
                    const MagnifyingGlassLayout layout
                        = MagnifyingGlassLayout::place({x, y}, size, 0, diameter);
                    const QRectF frame = QRectF(
                        layout.lensCenter - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer));
                    EXPECT_TRUE(
                        QRectF(QPointF(), size).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(frame))
                        << size.width() << "x" << size.height() << ", " << diameter << " at " << x
                        << "," << y;
                }
            }
        }
    }
}
