#pragma once

#include "app/app_core_export.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace veloran {

// The side of its anchor on which an anchored popover lies. Unset means bottom.
enum class AnchoredPopoverSide { top, bottom, left, right };

// Every anchored popover uses these (logical pixels of the window, milliseconds).
inline constexpr qreal anchoredPopoverArrowHeight = 12; // also the margin to the window edges
inline constexpr qreal anchoredPopoverArrowWidth = 24;
inline constexpr qreal anchoredPopoverCornerRadius = 8;
inline constexpr qreal anchoredPopoverBorderWidth = 1.75;
inline constexpr int anchoredPopoverTransitionMs = 200;

// Where a popover goes; every rectangle and point in window coordinates.
struct AnchoredPopoverPlacement
{
    AnchoredPopoverSide side = AnchoredPopoverSide::bottom;
    // The whole panel: the body and the arrow band on the anchor's side.
    QRectF frame;
    // The content's box.
    QRectF body;
    // The arrow's box; it is centred on the anchor, not clamped to the body.
    QRectF arrow;
    // The arrow's tip, on the anchor's edge; the panel grows out of it.
    QPointF tip;

    bool operator==(const AnchoredPopoverPlacement&) const = default;
};

// The length a panel (arrow band included) may have on `side` of `anchor`: up to 12 before the
// window's edge.
VELORAN_APP_CORE_EXPORT qreal anchoredPopoverRoom(
    AnchoredPopoverSide side, const QRectF& anchor, const QSizeF& window);

// The side actually used for a panel of `panelSize` (arrow band included): the preferred one
// when the panel fits there, else the opposite one when it fits there; fitting on neither, the
// side with more room (the preferred one on a tie), into which the panel then shrinks.
VELORAN_APP_CORE_EXPORT AnchoredPopoverSide anchoredPopoverSide(const QRectF& anchor,
    const QSizeF& panelSize, std::optional<AnchoredPopoverSide> preferred, const QSizeF& window);

// Places content that would like `contentSize` next to `anchor` in a window of `window` size,
// the whole panel inside the window. Across the arrow's axis the content is limited to the
// window less 12 on both sides, and the panel is centred on the anchor when the room on both
// sides of the anchor holds half of it, else kept 12 from the window edge nearer the anchor.
// Along it the panel takes the side anchoredPopoverSide() gives and is shortened to that side's
// room.
VELORAN_APP_CORE_EXPORT AnchoredPopoverPlacement placeAnchoredPopover(const QRectF& anchor,
    const QSizeF& contentSize, std::optional<AnchoredPopoverSide> preferred, const QSizeF& window);

// The panel's outline in the coordinates of `placement.frame`: the arrow, then the body's
// rectangle with rounded corners.
VELORAN_APP_CORE_EXPORT QPainterPath anchoredPopoverOutline(
    const AnchoredPopoverPlacement& placement);

} // namespace veloran
