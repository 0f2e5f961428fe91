#pragma once

#include "app/app_core_export.h"
#include "app/common/value_notifier.h"
#include "app/reader/pdf_page_distribution.h"
#include "app/zoom/zoom_target.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace veloran {

class PdfViewerController;

// The fit choices of a document viewer.
enum class PdfFit { width, height, page };

VELORAN_APP_CORE_EXPORT QString pdfFitLabel(PdfFit fit); // "Width", "Height", "Page"
VELORAN_APP_CORE_EXPORT QString pdfFitTooltip(PdfFit fit); // "Fit the Page Width", …

// A document viewer as a ZoomTarget: its zoom from the whole-page scale to 8, and two fit
// presets for the current layout (the layout's own fit across its scrolling direction, or the
// other axis when that would look the same as the whole page; then the whole page). It
// notifies on every change of the viewer and of the document's page distribution. The
// controller and the notifier must outlive it.
class VELORAN_APP_CORE_EXPORT PdfZoomTarget : public ZoomTarget
{
    Q_OBJECT

public:
    PdfZoomTarget(PdfViewerController* controller,
        const ValueNotifier<PdfPageDistribution>* distributionNotifier, QObject* parent = nullptr);

    bool isReady() const override;
    double zoom() const override;
    // The whole-page scale while ready, else 1.
    double minZoom() const override;
    // 8 while ready, else 1.
    double maxZoom() const override;
    // The same list object until the layout, zoom limits or current page change.
    const QList<ZoomFit>& fits() override;
    QCoro::Task<> setZoom(double zoom) override;

private:
    struct FitKey
    {
        bool ready = false;
        PdfPageDistribution distribution = PdfPageDistribution::verticalSingle;
        double coverScale = 0;
        double minScale = 0;
        double maxScale = 0;
        std::optional<int> currentPage;
        friend bool operator==(const FitKey&, const FitKey&) = default;
    };

    FitKey currentFitKey() const;
    QList<ZoomFit> computeFits(bool horizontal) const;

    PdfViewerController* m_controller;
    const ValueNotifier<PdfPageDistribution>* m_distributionNotifier;
    std::optional<FitKey> m_fitKey;
    QList<ZoomFit> m_fits;
};

using PdfFitChoice = std::pair<PdfFit, double>;

// The two presets: the layout's own fit at `coverScale` (height when `horizontal`, else
// width), replaced by the other axis at `otherAxisZoom` when the cover and minimum scales
// round to the same percent; then the whole page at `minScale`.
VELORAN_APP_CORE_EXPORT std::array<PdfFitChoice, 2> pdfFitChoices(
    bool horizontal, std::optional<double> otherAxisZoom, double coverScale, double minScale);

// The zoom at which the current page fits the view along the axis the layout does not fit
// (width when `horizontal`, else height), with 8 layout units around; none while not ready.
VELORAN_APP_CORE_EXPORT std::optional<double> pdfOtherFitZoom(
    const PdfViewerController& controller, bool horizontal);

// The document point to put at the centre of the view when fitting `rect` at `zoom`:
// with `alignTop`, the point that shows the rectangle's top 8 layout units below the top of
// the view; otherwise the rectangle's centre.
VELORAN_APP_CORE_EXPORT QPointF pdfPageFitCenter(
    bool alignTop, const QRectF& rect, QSizeF viewSize, double zoom);

// Applies a preset: fits the current page (a whole spread in the vertical layouts) at `zoom`,
// or, for the layout's own fit at the cover scale, zooms about the current centre.
// The controller must outlive the task.
VELORAN_APP_CORE_EXPORT QCoro::Task<> fitPdfZoom(
    PdfViewerController& controller, PdfFit fit, bool horizontal, double zoom);
// Zooms about the view's centre, clamped to [minimum scale, 8]; nothing while not ready.
VELORAN_APP_CORE_EXPORT QCoro::Task<> setPdfZoom(PdfViewerController& controller, double zoom);
// Zooms to the cover scale about the view's centre (after a change of distribution).
VELORAN_APP_CORE_EXPORT QCoro::Task<> fitPdfToCurrentDistribution(PdfViewerController& controller);

} // namespace veloran
