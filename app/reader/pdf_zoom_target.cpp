/*
 * Presents a PDF viewer as a zoom target and computes and applies its fit presets. The target
 * caches the preset list under a key of the values it depends on and rebuilds it when that key
 * differs. Each preset carries a callable that ends in fitPdfZoom(), which picks the document
 * point to centre and the zoom, or falls back to setPdfZoom() about the present centre. The free
 * functions hold no state and work on the controller they are given.
 */
#include "app/reader/pdf_zoom_target.h"

#include "app/zoom/zoom_arithmetic.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

#include <algorithm>
#include <cmath>

namespace veloran {

namespace {

// Room left around a page fitted along the other axis (8 on each side).
constexpr double otherFitMargin = 16;
// Distance of a page's start from the view's edge.
constexpr double pageStartInset = 8;

// The lower bound wins if the bounds are crossed: clampZoom(5, 3, 2) gives 3, where std::clamp
// would be undefined.
double clampZoom(double zoom, double low, double high)
{
    return std::max(low, std::min(zoom, high));
}

std::optional<QRectF> currentPageRect(const PdfViewerController& controller)
{
    const std::optional<int> page = controller.currentPageNumber();
    if (!page)
        return std::nullopt;
    // Page numbers count from 1 but pageRect() takes an index from 0, hence the subtraction.
    const QRectF rect = controller.pageRect(*page - 1);
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

} // namespace

QString pdfFitLabel(PdfFit fit)
{
    switch (fit) {
    case PdfFit::width:
        return QStringLiteral("Width");
    case PdfFit::height:
        return QStringLiteral("Height");
    case PdfFit::page:
        return QStringLiteral("Page");
    }
    return {};
}

QString pdfFitTooltip(PdfFit fit)
{
    switch (fit) {
    case PdfFit::width:
        return QStringLiteral("Fit the Page Width");
    case PdfFit::height:
        return QStringLiteral("Fit the Page Height");
    case PdfFit::page:
        return QStringLiteral("Fit the Whole Page");
    }
    return {};
}

// --- PdfZoomTarget ----------------------------------------------------------------------------

PdfZoomTarget::PdfZoomTarget(PdfViewerController* controller,
    const ValueNotifier<PdfPageDistribution>* distributionNotifier, QObject* parent)
    : ZoomTarget(parent)
    , m_controller(controller)
    , m_distributionNotifier(distributionNotifier)
{
    connect(m_controller, &PdfViewerController::changed, this, &ZoomTarget::changed);
    connect(m_distributionNotifier, &ValueNotifierBase::changed, this, &ZoomTarget::changed);
}

bool PdfZoomTarget::isReady() const
{
    return m_controller->isReady();
}

double PdfZoomTarget::zoom() const
{
    return m_controller->zoom();
}

double PdfZoomTarget::minZoom() const
{
    return isReady() ? m_controller->minScale() : 1.0;
}

double PdfZoomTarget::maxZoom() const
{
    return isReady() ? m_controller->maxScale() : 1.0;
}

const QList<ZoomFit>& PdfZoomTarget::fits()
{
    const FitKey key = currentFitKey();
    // The key starts empty, so the first call computes the list. A later rebuild assigns to the
    // same member, so a reference kept by a caller shows the new presets.
    if (m_fitKey != key) {
        m_fitKey = key;
        m_fits = computeFits(key.distribution == PdfPageDistribution::horizontalSingle);
    }
    return m_fits;
}

QCoro::Task<> PdfZoomTarget::setZoom(double zoom)
{
    return setPdfZoom(*m_controller, zoom);
}

PdfZoomTarget::FitKey PdfZoomTarget::currentFitKey() const
{
    const bool ready = isReady();
    // The scales stay 0 while the viewer is not ready, so they are not asked for before they mean
    // something.
    return FitKey {ready, m_distributionNotifier->value(), ready ? m_controller->coverScale() : 0,
        ready ? m_controller->minScale() : 0, ready ? m_controller->maxScale() : 0,
        m_controller->currentPageNumber()};
}

QList<ZoomFit> PdfZoomTarget::computeFits(bool horizontal) const
{
    std::array<PdfFitChoice, 2> choices;
    if (isReady()) {
        choices = pdfFitChoices(horizontal, pdfOtherFitZoom(*m_controller, horizontal),
            m_controller->coverScale(), m_controller->minScale());
    } else {
        // Before the viewer is ready both presets stand at 1.0, matching the limits that minZoom()
        // and maxZoom() report then.
        choices = {PdfFitChoice {horizontal ? PdfFit::height : PdfFit::width, 1.0},
            PdfFitChoice {PdfFit::page, 1.0}};
    }
    QList<ZoomFit> fits;
    PdfViewerController* controller = m_controller;
    for (const auto& [fit, zoom] : choices) {
        // The callable copies the controller pointer and the values, not `this`, so a copied
        // preset depends on the controller's life but not on this target's.
        fits.append(ZoomFit {pdfFitLabel(fit), pdfFitTooltip(fit), zoom,
            [controller, fit = fit, horizontal, zoom = zoom] {
                return fitPdfZoom(*controller, fit, horizontal, zoom);
            }});
    }
    return fits;
}

// --- zoom operations --------------------------------------------------------------------------

std::array<PdfFitChoice, 2> pdfFitChoices(
    bool horizontal, std::optional<double> otherAxisZoom, double coverScale, double minScale)
{
    const PdfFitChoice page {PdfFit::page, minScale};
    // Percentages are compared because scales such as 0.751 and 0.752 would look like the same
    // preset to the user. Without a zoom for the other axis the layout's own fit stays, even if it
    // duplicates the whole page.
    if (zoomPercent(coverScale) == zoomPercent(minScale) && otherAxisZoom)
        return {PdfFitChoice {horizontal ? PdfFit::width : PdfFit::height, *otherAxisZoom}, page};
    return {PdfFitChoice {horizontal ? PdfFit::height : PdfFit::width, coverScale}, page};
}

std::optional<double> pdfOtherFitZoom(const PdfViewerController& controller, bool horizontal)
{
    if (!controller.isReady())
        return std::nullopt;
    const std::optional<QRectF> rect = currentPageRect(controller);
    if (!rect)
        return std::nullopt;
    const QSizeF view = controller.viewSize();
    // In the horizontal layout, a view 1000 wide and a page 484 wide give 1000 / (484 + 16) = 2,
    // before clamping.
    const double zoom = horizontal ? view.width() / (rect->width() + otherFitMargin)
                                   : view.height() / (rect->height() + otherFitMargin);
    return clampZoom(zoom, controller.minScale(), controller.maxScale());
}

QPointF pdfPageFitCenter(bool alignTop, const QRectF& rect, QSizeF viewSize, double zoom)
{
    if (alignTop)
        return {rect.center().x(), rect.top() - pageStartInset + viewSize.height() / 2 / zoom};
    return rect.center();
}

QCoro::Task<> fitPdfZoom(PdfViewerController& controller, PdfFit fit, bool horizontal, double zoom)
{
    const PdfFit layoutFit = horizontal ? PdfFit::height : PdfFit::width;
    const std::optional<QRectF> current
        = controller.isReady() ? currentPageRect(controller) : std::nullopt;
    // The exact comparison works because the preset's zoom is a copy of the cover scale. If that
    // scale has changed since, the page is centred like any other fit. A viewer that is not ready
    // also comes through here, and setPdfZoom() then does nothing.
    if (!current || (fit == layoutFit && zoom == controller.coverScale()))
        return setPdfZoom(controller, zoom);

    QRectF rect = *current;
    if (!horizontal) {
        // A spread is fitted as a whole: its pages share their top.
        for (const QRectF& other : controller.layout().pageRects) {
            // The tolerance absorbs small differences: tops at 100 and 100.4 belong together, 100
            // and 101 do not. The current page matches itself, which leaves the union unchanged.
            if (std::abs(other.top() - current->top()) < 1)
                rect = rect.united(other);
        }
    }
    // Clamping comes before the centre is computed, since the top-aligned centre depends on the
    // zoom really applied; both must use the same value.
    const double z = clampZoom(zoom, controller.minScale(), controller.maxScale());
    const bool alignTop = horizontal && fit == PdfFit::width;
    return controller.setZoom(pdfPageFitCenter(alignTop, rect, controller.viewSize(), z), z);
}

QCoro::Task<> setPdfZoom(PdfViewerController& controller, double zoom)
{
    if (!controller.isReady())
        return readyTask();
    // Taking the present centre as the anchor keeps the reader's place while the scale changes.
    return controller.setZoom(
        controller.centerPosition(), clampZoom(zoom, controller.minScale(), controller.maxScale()));
}

QCoro::Task<> fitPdfToCurrentDistribution(PdfViewerController& controller)
{
    if (!controller.isReady())
        return readyTask();
    return controller.setZoom(controller.centerPosition(), controller.coverScale());
}

} // namespace veloran
