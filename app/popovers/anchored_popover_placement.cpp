#include "app/popovers/anchored_popover_placement.h"

#include <QLineF>
#include <array>

namespace veloran {

namespace {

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
    return length > 0 ? (to - from) / length : QPointF();
}

} // namespace

AnchoredPopoverSide anchoredPopoverSide(const QRectF& anchor, const QSizeF& panelSize,
    std::optional<AnchoredPopoverSide> preferred, const QSizeF& window)
{
    switch (preferred.value_or(AnchoredPopoverSide::bottom)) {
    case AnchoredPopoverSide::top:
        return anchor.top() >= panelSize.height() + band ? AnchoredPopoverSide::top
                                                         : AnchoredPopoverSide::bottom;
    case AnchoredPopoverSide::bottom:
        return window.height() > anchor.bottom() + panelSize.height() + band
            ? AnchoredPopoverSide::bottom
            : AnchoredPopoverSide::top;
    case AnchoredPopoverSide::left:
        return anchor.left() >= panelSize.width() + band ? AnchoredPopoverSide::left
                                                         : AnchoredPopoverSide::right;
    case AnchoredPopoverSide::right:
        return window.width() > anchor.right() + panelSize.width() + band
            ? AnchoredPopoverSide::right
            : AnchoredPopoverSide::left;
    }
    return AnchoredPopoverSide::bottom;
}

AnchoredPopoverPlacement placeAnchoredPopover(const QRectF& anchor, const QSizeF& contentSize,
    std::optional<AnchoredPopoverSide> preferred, const QSizeF& window)
{
    const bool vertical = isVertical(preferred.value_or(AnchoredPopoverSide::bottom));
    const QSizeF limit = vertical ? QSizeF(window.width(), qMax<qreal>(0, window.height() - band))
                                  : QSizeF(qMax<qreal>(0, window.width() - band), window.height());
    const QSizeF content = contentSize.boundedTo(limit).expandedTo(QSizeF(0, 0));
    const QSizeF frameSize = vertical ? QSizeF(content.width(), content.height() + band)
                                      : QSizeF(content.width() + band, content.height());

    AnchoredPopoverPlacement p;
    p.side = anchoredPopoverSide(anchor, frameSize, preferred, window);
    QPointF origin;
    switch (p.side) {
    case AnchoredPopoverSide::bottom:
    case AnchoredPopoverSide::top:
        origin.setX(alignedStart(anchor.left(), anchor.right(), frameSize.width(), window.width()));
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
    const QPointF shift = -placement.frame.topLeft();
    const QRectF body = placement.body.translated(shift);
    const QRectF arrow = placement.arrow.translated(shift);
    const QPointF tip = placement.tip + shift;
    const QPointF tl = body.topLeft(), tr = body.topRight();
    const QPointF br = body.bottomRight(), bl = body.bottomLeft();

    // Clockwise: the arrow's two base corners on the body's edge, then the body's corners from
    // the one that follows the arrow's edge.
    QPointF start, end;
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
        const QPointF before = corners[(i + corners.size() - 1) % corners.size()];
        const QPointF after = corners[(i + 1) % corners.size()];
        path.lineTo(corner - unit(before, corner) * r);
        path.quadTo(corner, corner + unit(corner, after) * r);
    }
    path.closeSubpath();
    return path;
}

} // namespace veloran
