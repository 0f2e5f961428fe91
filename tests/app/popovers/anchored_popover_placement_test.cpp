/*
 * Checks the geometry of anchored popovers as plain calculations on rectangles, with no window or
 * widget. The first test feeds a table of anchors, content sizes and window sizes to
 * placeAnchoredPopover and compares the whole result, then asks anchoredPopoverSide for the side
 * on its own to see that the two agree. The second takes a placement further into
 * anchoredPopoverOutline and checks the resulting path. Placements are in window coordinates,
 * while the outline is relative to the frame's top left corner.
 */
#include "app/popovers/anchored_popover_placement.h"

#include <gtest/gtest.h>

using namespace veloran;
using Side = AnchoredPopoverSide;

namespace {

// Makes a failed comparison readable, for example "(300, 80, 200 x 112)".
std::string describe(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

TEST(AnchoredPopoverPlacement, SidesFlipsCentringAndClamping)
{
    // One row of the table: the first four values after the name are the input, the rest is the
    // expected placement.
    struct Case
    {
        const char* name;
        // The panel keeps 12 from the window's edges. With an anchor centred at x 760 in a width
        // of 800, a 200 wide panel would start at 660 and is moved to 800 - 12 - 200 = 588.
        QSizeF window;
        QRectF anchor;
        // The wished size of the body, without the arrow. It shrinks when the window cannot hold
        // it: 660 x 520 in a 512 x 512 window, under an anchor ending at y 48, becomes 488 x 440,
        // since 512 - 24 = 488 and 512 - 48 - 12 - 12 = 440.
        QSizeF content;
        std::optional<Side> preferred;
        // Differs from the preferred side when the panel does not fit there but does opposite. If
        // neither side has room, the roomier one wins: an anchor from y 400 to 440 in a height of
        // 600 leaves 388 above and 148 below, so the panel goes on top.
        Side side;
        // The body plus a band of 12 for the arrow on the side facing the anchor. A 200 x 100 body
        // gives 200 x 112 above or below the anchor and 212 x 100 beside it.
        QRectF frame;
        QRectF body;
        // Lies in that band, 24 along the panel's edge and 12 deep. It stays centred on the anchor
        // even when the panel has been pushed sideways by a window edge.
        QRectF arrow;
        // The middle of the anchor's edge that faces the panel: an anchor at x 380, 40 wide and
        // ending at y 80, gives (400, 80) for a panel below.
        QPointF tip;
    };
    const QSizeF window(800, 600);
    const QSizeF content(200, 100);
    // The paired rows pin the exact limit. An anchor ending at y 476 needs 476 + 112 + 12 = 600
    // and just fits below; one ending at 477 needs 601 and opens above.
    const Case cases[] = {
        {"bottom with room below, centred on the anchor", window, {380, 40, 40, 40}, content,
            Side::bottom, Side::bottom, {300, 80, 200, 112}, {300, 92, 200, 100}, {388, 80, 24, 12},
            {400, 80}},
        {"unset means bottom", window, {380, 40, 40, 40}, content, std::nullopt, Side::bottom,
            {300, 80, 200, 112}, {300, 92, 200, 100}, {388, 80, 24, 12}, {400, 80}},
        {"near the right edge: 12 from it, arrow still on the anchor", window, {740, 40, 40, 40},
            content, Side::bottom, Side::bottom, {588, 80, 200, 112}, {588, 92, 200, 100},
            {748, 80, 24, 12}, {760, 80}},
        {"near the left edge: 12 from it", window, {10, 40, 40, 40}, content, Side::bottom,
            Side::bottom, {12, 80, 200, 112}, {12, 92, 200, 100}, {18, 80, 24, 12}, {30, 80}},
        {"bottom without room below opens above", window, {380, 500, 40, 40}, content, Side::bottom,
            Side::top, {300, 388, 200, 112}, {300, 388, 200, 100}, {388, 488, 24, 12}, {400, 500}},
        {"bottom with exactly the panel plus 12 below stays", window, {380, 476, 40, 0}, content,
            Side::bottom, Side::bottom, {300, 476, 200, 112}, {300, 488, 200, 100},
            {388, 476, 24, 12}, {400, 476}},
        {"bottom with a pixel too little below opens above", window, {380, 477, 40, 0}, content,
            Side::bottom, Side::top, {300, 365, 200, 112}, {300, 365, 200, 100}, {388, 465, 24, 12},
            {400, 477}},
        {"top with room above", window, {380, 300, 40, 40}, content, Side::top, Side::top,
            {300, 188, 200, 112}, {300, 188, 200, 100}, {388, 288, 24, 12}, {400, 300}},
        {"top with exactly the panel plus 12 above stays", window, {380, 124, 40, 40}, content,
            Side::top, Side::top, {300, 12, 200, 112}, {300, 12, 200, 100}, {388, 112, 24, 12},
            {400, 124}},
        {"top without room above opens below", window, {380, 100, 40, 40}, content, Side::top,
            Side::bottom, {300, 140, 200, 112}, {300, 152, 200, 100}, {388, 140, 24, 12},
            {400, 140}},
        {"left with room, centred vertically", window, {500, 280, 40, 40}, content, Side::left,
            Side::left, {288, 250, 212, 100}, {288, 250, 200, 100}, {488, 288, 12, 24}, {500, 300}},
        {"left without room opens right", window, {100, 280, 40, 40}, content, Side::left,
            Side::right, {140, 250, 212, 100}, {152, 250, 200, 100}, {140, 288, 12, 24},
            {140, 300}},
        {"right with room", window, {100, 280, 40, 40}, content, Side::right, Side::right,
            {140, 250, 212, 100}, {152, 250, 200, 100}, {140, 288, 12, 24}, {140, 300}},
        {"right without room opens left", window, {700, 280, 40, 40}, content, Side::right,
            Side::left, {488, 250, 212, 100}, {488, 250, 200, 100}, {688, 288, 12, 24}, {700, 300}},
        {"beside an anchor near the top: 12 from the top", window, {500, 10, 40, 40}, content,
            Side::left, Side::left, {288, 12, 212, 100}, {288, 12, 200, 100}, {488, 18, 12, 24},
            {500, 30}},
        {"beside an anchor near the bottom: 12 from the bottom", window, {500, 560, 40, 30},
            content, Side::right, Side::right, {540, 488, 212, 100}, {552, 488, 200, 100},
            {540, 563, 12, 24}, {540, 575}},
        {"exactly half the panel beside the anchor still centres", window, {100, 40, 40, 40},
            content, Side::bottom, Side::bottom, {20, 80, 200, 112}, {20, 92, 200, 100},
            {108, 80, 24, 12}, {120, 80}},
        // A window smaller than the panel: the panel stays inside it, 12 from its edges.
        {"512 x 512 under the app bar: below, 12 from the sides, shortened to the room", {512, 512},
            {400, 8, 40, 40}, {660, 520}, Side::bottom, Side::bottom, {12, 48, 488, 452},
            {12, 60, 488, 440}, {408, 48, 24, 12}, {420, 48}},
        {"760 x 600 under the app bar: below, shortened", {760, 600}, {700, 8, 40, 52}, {660, 520},
            Side::bottom, Side::bottom, {88, 60, 660, 528}, {88, 72, 660, 516}, {708, 60, 24, 12},
            {720, 60}},
        {"too long for both sides: the roomier side, shortened", {760, 600}, {700, 200, 40, 40},
            {660, 520}, Side::bottom, Side::bottom, {88, 240, 660, 348}, {88, 252, 660, 336},
            {708, 240, 24, 12}, {720, 240}},
        {"too long for both sides, more room above: above, shortened", {760, 600},
            {700, 400, 40, 40}, {660, 520}, Side::bottom, Side::top, {88, 12, 660, 388},
            {88, 12, 660, 376}, {708, 388, 24, 12}, {720, 400}},
        {"top without room on either side stays on top when it has more", {400, 400},
            {100, 300, 40, 40}, {200, 400}, Side::top, Side::top, {20, 12, 200, 288},
            {20, 12, 200, 276}, {108, 288, 24, 12}, {120, 300}},
        {"a side panel keeps to its room beside the anchor", {300, 300}, {10, 100, 20, 20},
            {400, 100}, Side::right, Side::right, {30, 60, 258, 100}, {42, 60, 246, 100},
            {30, 98, 12, 24}, {30, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnchoredPopoverPlacement p
            = placeAnchoredPopover(c.anchor, c.content, c.preferred, c.window);
        EXPECT_EQ(p.side, c.side);
        EXPECT_EQ(p.frame, c.frame) << describe(p.frame);
        EXPECT_EQ(p.body, c.body) << describe(p.body);
        EXPECT_EQ(p.arrow, c.arrow) << describe(p.arrow);
        EXPECT_EQ(p.tip, c.tip);
        // Receives the final frame size, with the arrow band and any shortening included, and must
        // still arrive at the same side.
        EXPECT_EQ(anchoredPopoverSide(c.anchor, c.frame.size(), c.preferred, c.window), c.side)
            << "layout and placement choose the same side";
    }
}

TEST(AnchoredPopoverPlacement, TheOutlineRunsOverTheArrowTipAndRoundsTheBodyCorners)
{
    struct Case
    {
        const char* name;
        QRectF anchor;
        Side side;
        // The tip minus the frame's top left corner. For "below", (400, 80) - (300, 80) gives
        // (100, 0); for "above" the tip sits on the lower edge, at the full height of 112.
        QPointF tipInFrame;
    };
    const Case cases[] = {
        {"below", {380, 40, 40, 40}, Side::bottom, {100, 0}},
        {"above", {380, 300, 40, 40}, Side::top, {100, 112}},
        {"left", {500, 280, 40, 40}, Side::left, {212, 50}},
        {"right", {100, 280, 40, 40}, Side::right, {0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnchoredPopoverPlacement p
            = placeAnchoredPopover(c.anchor, {200, 100}, c.side, {800, 600});
        // Fatal, because the expected tip holds for the requested side alone; these anchors leave
        // enough room for it.
        ASSERT_EQ(p.side, c.side);
        const QPainterPath outline = anchoredPopoverOutline(p);
        EXPECT_EQ(QPointF(outline.elementAt(1)), c.tipInFrame) << "the second point is the tip";
        // The path has to touch all four edges of the frame without passing them, or the arrow or
        // the border would be cut off.
        EXPECT_EQ(outline.boundingRect(), QRectF(QPointF(0, 0), p.frame.size()));
        // Moves the body into the outline's coordinates: for "below", (300, 92) becomes (0, 12).
        const QRectF body = p.body.translated(-p.frame.topLeft());
        EXPECT_TRUE(outline.contains(body.center()));
        // A point 8 along and 1 down must be inside, which bounds the rounding from above: a
        // circular corner of radius 20 would already exclude it.
        EXPECT_TRUE(outline.contains(body.topLeft() + QPointF(8, 1)));
        // Half a unit inward from each corner. A square corner would contain these points, a
        // rounded one leaves them out.
        for (const QPointF& corner :
            {body.topLeft() + QPointF(0.5, 0.5), body.topRight() + QPointF(-0.5, 0.5),
                body.bottomLeft() + QPointF(0.5, -0.5), body.bottomRight() + QPointF(-0.5, -0.5)}) {
            EXPECT_FALSE(outline.contains(corner)) << "corners are rounded";
        }
    }
}

} // namespace
