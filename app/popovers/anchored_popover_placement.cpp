/*
 * Computes where a popover sits beside its anchor and the path of its outline.
 * placeAnchoredPopover() limits the content to the window, picks a side with
 * anchoredPopoverSide(), shrinks the content if that side is too short, and derives the frame,
 * body, arrow and tip. The frame is the body plus a band for the arrow on the side facing the
 * anchor. anchoredPopoverOutline() turns such a placement into a closed path. The functions keep
 * no state.
 */
#include "app/popovers/anchored_popover_placement.h"

#include <QLineF>
#include <array>

namespace veloran {

namespace {

// One value with two uses: the depth of the arrow and the margin kept to the window edges.
constexpr qreal band = anchoredPopoverArrowHeight;
constexpr qreal halfArrow = anchoredPopoverArrowWidth / 2;

bool isVertical(AnchoredPopoverSide side)
{
    return side == AnchoredPopoverSide::top || side == AnchoredPopoverSide::bottom;
}

// The panel's start along one axis: centred on the anchor when both sides of it have room
// for half the panel, else 12 from the edge on the anchor's side.
qreal alignedStart(qreal anchorStart, qreal anchorEnd, qreal panelLength, qreal windowLength)
{
    const qreal half = panelLength / 2;
    // In a window of 400, a panel of 200 needs 100 on both sides. An anchor from 100 to 140 gives
    // 120 - 100 = 20. An anchor from 340 to 380 has only 20 after it, so the panel starts at 400 -
    // 12 - 200 = 188. If both sides are short, the panel goes to the start edge.
    if (anchorStart >= half && windowLength - anchorEnd >= half)
        return (anchorStart + anchorEnd) / 2 - half;
    if (anchorStart < half)
        return band;
    return windowLength - band - panelLength;
}

QPointF unit(const QPointF& from, const QPointF& to)
{
    const QLineF line(from, to);
    const qreal length = line.length();
    // Two equal points have no direction; the zero vector avoids a division by zero when the body
    // has shrunk to no width or height.
    return length > 0 ? (to - from) / length : QPointF();
}

AnchoredPopoverSide oppositeSide(AnchoredPopoverSide side)
{
    switch (side) {
    case AnchoredPopoverSide::top:
        return AnchoredPopoverSide::bottom;
    case AnchoredPopoverSide::bottom:
        return AnchoredPopoverSide::top;
    case AnchoredPopoverSide::left:
        return AnchoredPopoverSide::right;
    case AnchoredPopoverSide::right:
        return AnchoredPopoverSide::left;
    }
    return AnchoredPopoverSide::bottom;
}

} // namespace

// The free length between the anchor and the window edge, less the margin. In a window 600 high,
// an anchor ending at 500 leaves 600 - 500 - 12 = 88 below it. An anchor at or beyond the edge
// gives 0, never a negative length.
qreal anchoredPopoverRoom(AnchoredPopoverSide side, const QRectF& anchor, const QSizeF& window)
{
    switch (side) {
    case AnchoredPopoverSide::top:
        return qMax<qreal>(0, anchor.top() - band);
    case AnchoredPopoverSide::bottom:
        return qMax<qreal>(0, window.height() - anchor.bottom() - band);
    case AnchoredPopoverSide::left:
        return qMax<qreal>(0, anchor.left() - band);
    case AnchoredPopoverSide::right:
        return qMax<qreal>(0, window.width() - anchor.right() - band);
    }
    return 0;
}

// Returns the preferred side or its opposite, never a side of the other axis; the caller relies on
// this. `panelSize` has to include the arrow's band: content 80 high needs 92, so a room of 88 is
// too small for it. On a tie between two short sides the preferred one stays.
AnchoredPopoverSide anchoredPopoverSide(const QRectF& anchor, const QSizeF& panelSize,
    std::optional<AnchoredPopoverSide> preferred, const QSizeF& window)
{
    const AnchoredPopoverSide wanted = preferred.value_or(AnchoredPopoverSide::bottom);
    const AnchoredPopoverSide other = oppositeSide(wanted);
    const qreal length = isVertical(wanted) ? panelSize.height() : panelSize.width();
    const qreal room = anchoredPopoverRoom(wanted, anchor, window);
    const qreal otherRoom = anchoredPopoverRoom(other, anchor, window);
    if (length <= room)
        return wanted;
    if (length <= otherRoom)
        return other;
    // Fits on neither side: the panel shrinks into the roomier one.
    return otherRoom > room ? other : wanted;
}

AnchoredPopoverPlacement placeAnchoredPopover(const QRectF& anchor, const QSizeF& contentSize,
    std::optional<AnchoredPopoverSide> preferred, const QSizeF& window)
{
    const bool vertical = isVertical(preferred.value_or(AnchoredPopoverSide::bottom));
    // Across the arrow's axis the panel keeps 12 from both window edges.
    const QSizeF limit = vertical
        ? QSizeF(qMax<qreal>(0, window.width() - 2 * band), window.height())
        : QSizeF(window.width(), qMax<qreal>(0, window.height() - 2 * band));
    // The lower bound turns a negative content size into 0.
    QSizeF content = contentSize.boundedTo(limit).expandedTo(QSizeF(0, 0));
    QSizeF frameSize = vertical ? QSizeF(content.width(), content.height() + band)
                                : QSizeF(content.width() + band, content.height());

    AnchoredPopoverPlacement p;
    // The chosen side lies on the same axis as the preferred one, so `vertical` still holds from
    // here on.
    p.side = anchoredPopoverSide(anchor, frameSize, preferred, window);
    // Along it the panel ends 12 before the window edge on its side: a panel that is too long
    // there shrinks (its content scrolls).
    const qreal room = anchoredPopoverRoom(p.side, anchor, window);
    // With a window 200 high, an anchor from 90 to 110 and content 100 high, the frame wants 112
    // but has 200 - 110 - 12 = 78. The content becomes 66 and the frame 78, ending at 188. The
    // content stops at 0, so the frame keeps at least the arrow's band.
    if (vertical && frameSize.height() > room) {
        content.setHeight(qMax<qreal>(0, room - band));
        frameSize.setHeight(content.height() + band);
    } else if (!vertical && frameSize.width() > room) {
        content.setWidth(qMax<qreal>(0, room - band));
        frameSize.setWidth(content.width() + band);
    }
    QPointF origin;
    switch (p.side) {
    case AnchoredPopoverSide::bottom:
    case AnchoredPopoverSide::top:
        origin.setX(alignedStart(anchor.left(), anchor.right(), frameSize.width(), window.width()));
        // The frame touches the anchor without a gap, because the band inside it already holds the
        // body off.
        origin.setY(p.side == AnchoredPopoverSide::bottom ? anchor.bottom()
                                                          : anchor.top() - frameSize.height());
        break;
    case AnchoredPopoverSide::right:
    case AnchoredPopoverSide::left:
        origin.setY(
            alignedStart(anchor.top(), anchor.bottom(), frameSize.height(), window.height()));
        origin.setX(p.side == AnchoredPopoverSide::right ? anchor.right()
                                                         : anchor.left() - frameSize.width());
        break;
    }
    p.frame = QRectF(origin, frameSize);

    // The arrow follows the centre of the anchor, not of the frame, so it still points at the
    // anchor when the panel was moved to a window edge.
    const qreal cx = anchor.center().x();
    const qreal cy = anchor.center().y();
    switch (p.side) {
    case AnchoredPopoverSide::bottom:
        p.body = QRectF(p.frame.left(), p.frame.top() + band, content.width(), content.height());
        p.arrow = QRectF(cx - halfArrow, p.frame.top(), 2 * halfArrow, band);
        p.tip = QPointF(cx, p.frame.top());
        break;
    case AnchoredPopoverSide::top:
        p.body = QRectF(p.frame.topLeft(), content);
        p.arrow = QRectF(cx - halfArrow, p.body.bottom(), 2 * halfArrow, band);
        p.tip = QPointF(cx, p.frame.bottom());
        break;
    case AnchoredPopoverSide::right:
        p.body = QRectF(p.frame.left() + band, p.frame.top(), content.width(), content.height());
        p.arrow = QRectF(p.frame.left(), cy - halfArrow, band, 2 * halfArrow);
        p.tip = QPointF(p.frame.left(), cy);
        break;
    case AnchoredPopoverSide::left:
        p.body = QRectF(p.frame.topLeft(), content);
        p.arrow = QRectF(p.body.right(), cy - halfArrow, band, 2 * halfArrow);
        p.tip = QPointF(p.frame.right(), cy);
        break;
    }
    return p;
}

QPainterPath anchoredPopoverOutline(const AnchoredPopoverPlacement& placement)
{
    // Moves everything so that the frame's top left corner is at 0,0: the path is in the frame's
    // own coordinates, not the window's.
    const QPointF shift = -placement.frame.topLeft();
    const QRectF body = placement.body.translated(shift);
    const QRectF arrow = placement.arrow.translated(shift);
    const QPointF tip = placement.tip + shift;
    const QPointF tl = body.topLeft(), tr = body.topRight();
    const QPointF br = body.bottomRight(), bl = body.bottomLeft();

    // Clockwise: the arrow's two base corners on the body's edge, then the body's corners from
    // the one that follows the arrow's edge.
    QPointF start, end;
    // The order matters: each corner's neighbours in the array give the directions of the edges
    // that meet there, and the last corner must lead back to the arrow.
    std::array<QPointF, 4> corners;
    switch (placement.side) {
    case AnchoredPopoverSide::bottom: // arrow on the body's top edge
        start = QPointF(arrow.left(), body.top());
        end = QPointF(arrow.right(), body.top());
        corners = {tr, br, bl, tl};
        break;
    case AnchoredPopoverSide::top: // on the bottom edge
        start = QPointF(arrow.right(), body.bottom());
        end = QPointF(arrow.left(), body.bottom());
        corners = {bl, tl, tr, br};
        break;
    case AnchoredPopoverSide::right: // on the left edge
        start = QPointF(body.left(), arrow.bottom());
        end = QPointF(body.left(), arrow.top());
        corners = {tl, tr, br, bl};
        break;
    case AnchoredPopoverSide::left: // on the right edge
        start = QPointF(body.right(), arrow.top());
        end = QPointF(body.right(), arrow.bottom());
        corners = {br, bl, tl, tr};
        break;
    }

    const qreal r = anchoredPopoverCornerRadius;
    QPainterPath path;
    path.moveTo(start);
    path.lineTo(tip);
    path.lineTo(end);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const QPointF corner = corners[i];
        // Adding the size before subtracting 1 keeps the unsigned index from wrapping at 0, where
        // the corner before is the last one.
        const QPointF before = corners[(i + corners.size() - 1) % corners.size()];
        const QPointF after = corners[(i + 1) % corners.size()];
        // The edge stops one radius before the corner and the curve ends one radius after it, with
        // the corner as control point. For a radius of 8 and a corner at 200,12 between a top and
        // a right edge, the line ends at 192,12 and the curve at 200,20.
        path.lineTo(corner - unit(before, corner) * r);
        path.quadTo(corner, corner + unit(corner, after) * r);
    }
    // Draws the last piece of the arrow's edge, from the final corner back to the arrow's first
    // base point.
    path.closeSubpath();
    return path;
}

} // namespace veloran
