#pragma once

#include "app/app_export.h"
#include "app/popovers/anchored_popover_placement.h"

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace veloran {

class AppTheme;
class Route;

struct PdfNavigationPopoverRequest
{
    // The anchor: the control the arrow points at. Its navigator shows the popover.
    QWidget* context = nullptr;
    // Builds the content as a child of `parent`. The content sees only the scopes above the
    // navigator; hand it everything else.
    std::function<QWidget*(QWidget* parent)> bodyBuilder;
    QColor backgroundColor;
    // Invalid: no border.
    QColor borderColor;
    // Unset: bottom.
    std::optional<AnchoredPopoverSide> direction;
};

// A request for a popover at `anchor` on `side`, in `theme`'s popover colours; the caller adds
// the body.
VELORAN_APP_EXPORT PdfNavigationPopoverRequest themedPopoverRequest(
    QWidget* anchor, const AppTheme& theme, AnchoredPopoverSide side);

// Opens a panel with an arrow pointing at its anchor, as a pop-up route on the anchor's
// navigator. It keeps to the preferred side while it fits there, grows and fades in over
// 200 ms, follows a moving anchor, and closes on Escape, on a click outside it and on a click
// into a web view (while it is the topmost route, through the PopoverWebViewClickGuard the root
// attaches to the navigator: web-view clicks are blocked from its push until it has closed).
// Completes with the route's result once it has closed; at once with none when the anchor has
// no navigator.
VELORAN_APP_EXPORT QCoro::Task<QVariant> showPdfNavigationPopover(
    PdfNavigationPopoverRequest request);

// Whether `route` is a popover that showPdfNavigationPopover pushed.
VELORAN_APP_EXPORT bool isAnchoredPopoverRoute(const Route* route);

// Escape inside a popover: asks the navigator of `context` to pop its topmost route if that
// route allows it.
class VELORAN_APP_EXPORT DismissPdfNavigationPopoverAction
{
public:
    explicit DismissPdfNavigationPopoverAction(QWidget* context)
        : m_context(context)
    { }

    // False when there was nothing to pop or the route refused.
    bool invoke() const;

private:
    QPointer<QWidget> m_context;
};

} // namespace veloran
