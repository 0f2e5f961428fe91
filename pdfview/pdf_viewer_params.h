#pragma once

#include "pdfview/pdf_link.h"
#include "pdfview/pdf_page_layout.h"
#include "pdfview/pdfview_export.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

namespace veloran {

class PdfImageCacheBudget;

// Which edge of a page is its start (and the opposite its end) when the viewer goes to a
// page. `left` is what a sideways-scrolling layout uses.
enum class PdfPageAnchor { top, left };

struct VELORAN_PDFVIEW_EXPORT PdfPageShadow
{
    QColor color = QColor(0, 0, 0, 138);
    QPointF offset = QPointF(2, 2);
    qreal blurRadius = 4;
    qreal spreadRadius = 2;
};

// Draws over one page after it is painted. `pageRect` is where the page stands, in the
// painter's coordinates (logical pixels of the viewport); `pageIndex` counts from 0.
using PdfPagePaintCallback
    = std::function<void(QPainter& painter, const QRectF& pageRect, int pageIndex)>;

// Answers a key the viewer received: true when it took the key; false leaves it to the
// viewer's own handling (arrows, Ctrl+A/C/=/-).
using PdfViewerKeyHandler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;

// How a viewer lays out, paints and reacts. All lengths are layout units unless noted.
struct VELORAN_PDFVIEW_EXPORT PdfViewerParams
{
    // Page layout from the page sizes in points; the standard one when empty.
    std::function<PdfPageLayout(const QList<QSizeF>& pageSizes)> layoutPages;
    // Margin of the standard (vertical single) layout.
    qreal margin = 8;
    QColor backgroundColor = QColor(0xFF9E9E9E);
    std::optional<PdfPageShadow> pageShadow = PdfPageShadow {};
    // Start of a page when going to it; `left` also makes the view scroll sideways first.
    PdfPageAnchor pageAnchor = PdfPageAnchor::top;

    // Off while the viewer is hidden: no page is painted, rendered or prepared.
    bool renderingEnabled = true;
    // Annotations and form fields drawn with the page.
    bool annotationRendering = true;
    bool panEnabled = true;
    // Each wheel event scrolls at once by this factor times its angle delta (a notch is 120);
    // a touchpad's pixel delta scrolls by itself.
    qreal scrollByMouseWheel = 0.2;
    // Swaps the wheel's axes (sideways-scrolling layouts). Independently, a purely
    // vertical movement with Shift held always scrolls sideways.
    bool swapWheelAxes = false;
    // Arrow-key scroll step in logical pixels.
    qreal scrollByArrowKey = 25;

    // Bytes of page images this viewer keeps, and the budget it shares with other viewers.
    qint64 imageCacheBytes = 140 * 1024 * 1024;
    std::shared_ptr<PdfImageCacheBudget> sharedImageCacheBudget;

    // Called when a link is clicked; links are tinted with `linkColor` (transparent: none).
    std::function<void(const PdfLink& link)> onLinkTap;
    QColor linkColor = Qt::transparent;

    std::vector<PdfPagePaintCallback> pagePaintCallbacks;
    PdfViewerKeyHandler onKey;

    // The layout these parameters give for the page sizes.
    PdfPageLayout layoutFor(const QList<QSizeF>& pageSizes) const;
};

} // namespace veloran
