/*
 * Holds what a view shows of a document: the page layout, the zoom in view pixels per layout unit,
 * and the layout point at the view's top-left corner. Documents, parameters and measured page
 * sizes go through relayout; updateReady places a document once, when it and a view size are both
 * there. Later moves work out a wanted corner and end in applyView, which clamps it and lets
 * notify signal what differs. The coordinate conversions read the same corner and zoom. Until
 * m_ready is set, the moving operations do nothing.
 */
#include "pdfview/pdf_viewer_controller.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace veloran {

namespace {
// Taken as an absolute tolerance when a zoom is compared with the cover scale, and as a relative
// one when the next zoom step is sought.
constexpr double epsilon = 1e-6;
// Zoom steps walked by zoomUp/zoomDown, besides the layout's cover and minimum scales.
constexpr std::array<double, 13> zoomSteps
    = {0.1, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0};
// A page outline that leaves no room for the fit is considered with this margin.
constexpr qreal fitMargin = 16;

// Spans that merely touch do not overlap: 0 to 10 and 10 to 20 give false.
bool overlapsOnAxis(qreal a0, qreal a1, qreal b0, qreal b1)
{
    return a0 < b1 && b0 < a1;
}
} // namespace

PdfViewerController::PdfViewerController(QObject* parent)
    : QObject(parent)
{ }

PdfViewerController::~PdfViewerController() = default;

// --- document -------------------------------------------------------------------------------

QCoro::Task<bool> PdfViewerController::openFile(QString filePath)
{
    // The number taken here marks this open as the newest. A later openFile or setDocument raises
    // the counter, and this open then ends with false, without touching the document or emitting
    // documentLoadFinished.
    const quint64 generation = ++m_openGeneration;
    QPointer<PdfViewerController> self(this);
    m_loadError.clear();
    const qint64 total = QFileInfo(filePath).size();
    emit loadProgress(0, total);
    // Progress of this open only; a newer open supersedes it.
    auto progress = [self, generation](qint64 done, qint64 size) {
        if (self && generation == self->m_openGeneration)
            emit self->loadProgress(done, size);
    };
    auto opening = PdfDocument::open(filePath, progress); // not inside the co_await (GCC 12)
    PdfOpenResult result = co_await std::move(opening);
    // The controller may be gone by the time the open completes, so self is tested before any
    // member is read.
    if (!self || generation != m_openGeneration)
        co_return false;
    // A failed open leaves the document shown before in place; only the error text changes.
    if (!result.document) {
        m_loadError = result.error;
        emit documentLoadFinished(false);
        co_return false;
    }
    setDocument(std::move(result.document));
    // The signals sent by setDocument can run code that deletes this controller, hence the second
    // test.
    if (self)
        emit documentLoadFinished(true);
    co_return true;
}

void PdfViewerController::setDocument(PdfDocumentRef document)
{
    ++m_openGeneration; // supersedes an open still running
    if (document == m_document)
        return;
    // Without this, a former document that lives on elsewhere could still trigger a relayout here
    // when its page sizes change.
    QObject::disconnect(m_sizesConnection);
    m_document = std::move(document);
    if (m_document) {
        // Pages measured after the open replace their estimates where they stand, the page in
        // view staying where it is.
        m_sizesConnection = connect(&m_document->sizes(), &PdfPageSizes::changed, this, [this] {
            // Worked out before relayout replaces the layout, since the current page is found from
            // the old page rectangles.
            const std::optional<int> keep
                = m_ready ? computeCurrentPageIndex() : std::optional<int>();
            relayout(keep, m_pinnedPage);
            notify(true, false);
        });
    }
    // These resets must come before relayout: only with m_positioned false does updateReady place
    // the new document at its start instead of keeping the old position.
    m_pinnedPage.reset();
    m_positioned = false;
    m_zoomFollowsCover = true;
    relayout(std::nullopt, std::nullopt);
    emit documentChanged();
    notify(true, false);
}

// --- parameters and viewport ----------------------------------------------------------------

void PdfViewerController::setParams(PdfViewerParams params)
{
    const std::optional<int> keep = m_ready ? computeCurrentPageIndex() : std::optional<int>();
    m_params = std::move(params);
    if (m_document && m_params.layoutFor(m_document->pageSizes()) == m_layout) {
        // Colours, callbacks or rendering only: the view stays exactly where it was.
        emit paramsChanged();
        notify(false, true);
        return;
    }
    // The page is both kept and pinned, so that it remains the current page even if another one
    // covers more of the view in the new layout.
    relayout(keep, keep);
    emit paramsChanged();
    notify(true, true);
}

void PdfViewerController::setViewSize(QSizeF size)
{
    if (size == m_viewSize)
        return;
    // Read before updateReady, which may set it. If the document is placed only now, its zoom and
    // corner are already right for this size and need no second pass.
    const bool wasPositioned = m_positioned;
    m_viewSize = size;
    updateReady();
    if (!m_ready || !wasPositioned) {
        notify(false, false);
        return;
    }
    // A zoom that followed the cover scale goes on following it as the view is resized; any other
    // zoom is kept within the new limits. The pinned page survives a resize, unlike a scroll.
    const double zoom
        = m_zoomFollowsCover ? coverScale() : std::clamp(m_zoom, minScale(), maximumScale);
    applyView(m_topLeft, zoom, m_pinnedPage);
}

// Each call hands out a new token and makes it the attached one, in place of the token held by an
// earlier view. Zero stands for no attached view.
quint64 PdfViewerController::attachView()
{
    m_attachedView = ++m_lastViewToken;
    return m_attachedView;
}

void PdfViewerController::detachView(quint64 view)
{
    // A view that is no longer the attached one must not wipe the origin and shown flag that now
    // belong to its successor.
    if (!isViewAttached(view))
        return;
    m_attachedView = 0;
    m_viewGlobalOrigin = QPointF();
    m_viewShown = false;
}

// Stored without a signal; documentToGlobal adds this origin and globalToDocument subtracts it.
void PdfViewerController::setViewGlobalOrigin(QPointF origin)
{
    m_viewGlobalOrigin = origin;
}

void PdfViewerController::setViewShown(bool shown)
{
    m_viewShown = shown;
}

void PdfViewerController::requestRepaint()
{
    emit repaintRequested();
}

// --- state ----------------------------------------------------------------------------------

bool PdfViewerController::isReady() const
{
    return m_document && m_document->pageCount() > 0 && !m_layout.pageRects.isEmpty()
        && m_viewSize.width() > 0 && m_viewSize.height() > 0;
}

int PdfViewerController::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

std::optional<int> PdfViewerController::currentPageNumber() const
{
    if (!m_ready || !m_currentPage)
        return std::nullopt;
    return *m_currentPage + 1;
}

QRectF PdfViewerController::pageRect(int pageIndex) const
{
    // An index outside the layout gives an empty rectangle, which the page conversions below take
    // as their sign to return an empty result.
    if (pageIndex < 0 || pageIndex >= m_layout.pageRects.size())
        return {};
    return m_layout.pageRects[pageIndex];
}

// --- zoom -----------------------------------------------------------------------------------

double PdfViewerController::coverScale() const
{
    const QSizeF doc = m_layout.documentSize;
    if (doc.isEmpty() || m_viewSize.isEmpty())
        return 1.0;
    // Fits the document across the scrolling direction: a view 900 pixels wide over a vertical
    // layout 600 units wide gives 1.5. Capped at maximumScale, so a clamp from minScale to
    // maximumScale has its bounds in order.
    const double scale
        = isHorizontal() ? m_viewSize.height() / doc.height() : m_viewSize.width() / doc.width();
    return std::min(scale, maximumScale);
}

double PdfViewerController::minScale() const
{
    if (m_layout.pageRects.isEmpty() || m_viewSize.isEmpty())
        return 1.0;
    // The smallest zoom shows the longest page whole along the scrolling direction, but never
    // exceeds the cover scale. In a vertical layout with a tallest page of 784 units and a view
    // 400 pixels high, it is 400 / (784 + 16) = 0.5 if the cover scale is larger.
    qreal largest = 0;
    for (const QRectF& r : m_layout.pageRects)
        largest = std::max(largest, isHorizontal() ? r.width() : r.height());
    const double along = isHorizontal() ? m_viewSize.width() : m_viewSize.height();
    return std::min(coverScale(), along / (largest + fitMargin));
}

std::optional<double> PdfViewerController::nextZoomStep(bool up) const
{
    const double lo = minScale();
    const double hi = maximumScale;
    // The cover and minimum scales join the fixed steps, so stepping also stops at them. From zoom
    // 1.0 the step up is 1.25, unless the cover scale lies between the two.
    std::vector<double> steps(zoomSteps.begin(), zoomSteps.end());
    steps.push_back(coverScale());
    steps.push_back(lo);
    std::sort(steps.begin(), steps.end());
    if (up) {
        for (double s : steps) {
            // The relative margin keeps a zoom that equals a step apart from rounding noise from
            // finding that same step again, which would leave the zoom stuck.
            if (s > m_zoom * (1 + epsilon) && s >= lo - epsilon && s <= hi + epsilon)
                return std::min(s, hi);
        }
    } else {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (*it < m_zoom * (1 - epsilon) && *it >= lo - epsilon && *it <= hi + epsilon)
                return std::max(*it, lo);
        }
    }
    return std::nullopt;
}

// --- position -------------------------------------------------------------------------------

QRectF PdfViewerController::visibleRect() const
{
    if (m_zoom <= 0)
        return {};
    // The view's pixels divided by the zoom: 900 x 700 pixels at zoom 2 show 450 x 350 layout
    // units.
    return QRectF(m_topLeft, m_viewSize / m_zoom);
}

QPointF PdfViewerController::centerPosition() const
{
    return visibleRect().center();
}

// --- operations -----------------------------------------------------------------------------

QCoro::Task<> PdfViewerController::setZoom(QPointF center, double zoom)
{
    if (!m_ready || !std::isfinite(zoom) || zoom <= 0)
        co_return;
    const double z = std::clamp(zoom, minScale(), maximumScale);
    // Half the view in layout units at the new zoom, which turns the wanted centre into a top-left
    // corner: at zoom 2 a view 900 pixels wide has a half width of 225.
    const QPointF half(m_viewSize.width() / 2 / z, m_viewSize.height() / 2 / z);
    // Landing on the cover scale, by whatever way, makes later resizes follow it again; any other
    // zoom ends that.
    m_zoomFollowsCover = std::abs(z - coverScale()) < epsilon;
    applyView(center - half, z, std::nullopt);
    co_return;
}

QCoro::Task<> PdfViewerController::zoomAt(QPointF widgetPoint, double zoom)
{
    if (!m_ready || !std::isfinite(zoom) || zoom <= 0)
        co_return;
    // The layout point under widgetPoint is taken at the old zoom, then the corner is set so that
    // it stays there. From corner 0, going from zoom 1 to 2 at pixel 100, the corner moves to 100
    // - 50 = 50, and point 100 is drawn at pixel 100 again. Near the document's edge the clamp in
    // applyView can still shift it.
    const QPointF anchor = widgetToDocument(widgetPoint);
    const double z = std::clamp(zoom, minScale(), maximumScale);
    m_zoomFollowsCover = std::abs(z - coverScale()) < epsilon;
    applyView(anchor - widgetPoint / z, z, std::nullopt);
    co_return;
}

QCoro::Task<> PdfViewerController::zoomUp()
{
    if (const auto step = nextZoomStep(true))
        co_await setZoom(centerPosition(), *step);
}

QCoro::Task<> PdfViewerController::zoomDown()
{
    if (const auto step = nextZoomStep(false))
        co_await setZoom(centerPosition(), *step);
}

QCoro::Task<bool> PdfViewerController::goToDest(PdfDest dest)
{
    if (!m_ready || pageCount() == 0)
        co_return false;
    // Unlike goToPage, which clamps its number, a destination outside the document throws when the
    // returned task is awaited.
    if (dest.pageNumber < 1 || dest.pageNumber > pageCount())
        throw std::out_of_range("no page " + std::to_string(dest.pageNumber)
            + " in this document of " + std::to_string(pageCount()) + " pages");
    const int index = dest.pageNumber - 1;
    const QRectF page = pageRect(index);
    const QSizeF points = m_document->pageSize(index);
    if (page.isEmpty() || points.isEmpty())
        co_return false;
    const auto docX = [&](double x) { return page.left() + x * page.width() / points.width(); };
    // Destination coordinates count in points upwards from the page's bottom, the layout downwards
    // from its top, so y is flipped: on a page 800 points high, y = 700 lies 100 points below the
    // top.
    const auto docY = [&](double y) {
        return page.top() + (points.height() - y) * page.height() / points.height();
    };
    const QRectF view = visibleRect();
    // A missing coordinate keeps the view's position on that axis while the view lies over
    // the page there, else takes the page's start.
    const double keepX = overlapsOnAxis(view.left(), view.right(), page.left(), page.right())
        ? view.left()
        : page.left();
    const double keepY = overlapsOnAxis(view.top(), view.bottom(), page.top(), page.bottom())
        ? view.top()
        : page.top();
    // An extent of 0 sets no limit on that axis: for a width of 600 and a height of 0 in a view
    // 900 pixels wide, the zoom is 1.5 before clamping.
    const auto fitZoom = [&](double w, double h) {
        double z = maximumScale;
        if (w > 0)
            z = std::min(z, m_viewSize.width() / w);
        if (h > 0)
            z = std::min(z, m_viewSize.height() / h);
        return std::clamp(z, minScale(), maximumScale);
    };
    const auto centred = [&](const QRectF& r, double z) {
        return r.center() - QPointF(m_viewSize.width() / 2 / z, m_viewSize.height() / 2 / z);
    };

    double z = m_zoom;
    QPointF topLeft;
    switch (dest.command) {
    case PdfDestCommand::xyz: {
        // A zoom that is missing, zero or negative keeps the present one.
        if (const auto zoom = dest.param(2); zoom && *zoom > 0)
            z = std::clamp(*zoom, minScale(), maximumScale);
        const auto left = dest.param(0);
        const auto top = dest.param(1);
        topLeft = QPointF(left ? docX(*left) : keepX, top ? docY(*top) : keepY);
        break;
    }
    // fitB is handled like fit, and fitBH and fitBV like fitH and fitV: the whole page's rectangle
    // is used.
    case PdfDestCommand::fit:
    case PdfDestCommand::fitB:
        z = fitZoom(page.width(), page.height());
        topLeft = centred(page, z);
        break;
    case PdfDestCommand::fitH:
    case PdfDestCommand::fitBH: {
        z = fitZoom(page.width(), 0);
        const auto top = dest.param(0);
        topLeft = QPointF(page.left(), top ? docY(*top) : page.top());
        break;
    }
    case PdfDestCommand::fitV:
    case PdfDestCommand::fitBV: {
        z = fitZoom(0, page.height());
        const auto left = dest.param(0);
        topLeft = QPointF(left ? docX(*left) : page.left(), page.top());
        break;
    }
    case PdfDestCommand::fitR: {
        // The corners may come in either order. With left 100, bottom 200, right 300 and top 500
        // on a page of 800 points, the area starts 300 points below the page's top and measures
        // 200 x 300. If one of the four is missing, the page's corner is shown at the present
        // zoom.
        const auto l = dest.param(0), b = dest.param(1), r = dest.param(2), t = dest.param(3);
        if (l && b && r && t) {
            const QRectF area(QPointF(docX(std::min(*l, *r)), docY(std::max(*b, *t))),
                QPointF(docX(std::max(*l, *r)), docY(std::min(*b, *t))));
            z = fitZoom(area.width(), area.height());
            topLeft = centred(area, z);
        } else {
            topLeft = page.topLeft();
        }
        break;
    }
    case PdfDestCommand::unknown:
        topLeft = isHorizontal() ? QPointF(page.left(), keepY) : QPointF(keepX, page.top());
        break;
    }
    m_zoomFollowsCover = std::abs(z - coverScale()) < epsilon;
    // The target page is pinned because the clamp may stop the view short of it: a short last page
    // would otherwise lose to the larger page above it as the current one.
    applyView(topLeft, z, index);
    co_return true;
}

QCoro::Task<bool> PdfViewerController::goToPage(int pageNumber)
{
    if (!m_ready || pageCount() == 0)
        co_return false;
    // Numbers out of range go to the nearest end: 0 shows page 1.
    const int index = std::clamp(pageNumber, 1, pageCount()) - 1;
    const QRectF page = pageRect(index);
    const QRectF view = visibleRect();
    QPointF topLeft;
    // The page's start is brought to the view's edge along the scrolling direction; across it the
    // view stays where it is as long as it overlaps the page.
    if (isHorizontal()) {
        const double y = overlapsOnAxis(view.top(), view.bottom(), page.top(), page.bottom())
            ? view.top()
            : page.top();
        topLeft = QPointF(page.left(), y);
    } else {
        const double x = overlapsOnAxis(view.left(), view.right(), page.left(), page.right())
            ? view.left()
            : page.left();
        topLeft = QPointF(x, page.top());
    }
    applyView(topLeft, m_zoom, index);
    co_return true;
}

QCoro::Task<bool> PdfViewerController::goToRect(QRectF rect, int pageNumber)
{
    if (!m_ready || pageNumber < 1 || pageNumber > pageCount())
        co_return false;
    const QRectF view = visibleRect();
    QPointF topLeft = m_topLeft;
    // A rectangle already in full view moves nothing, but its page is still pinned as the current
    // one.
    if (!view.contains(rect)) {
        const QSizeF viewDoc = view.size();
        topLeft = rect.center() - QPointF(viewDoc.width() / 2, viewDoc.height() / 2);
        // A rectangle larger than the view shows its top-left part.
        if (rect.width() > viewDoc.width())
            topLeft.setX(rect.left());
        if (rect.height() > viewDoc.height())
            topLeft.setY(rect.top());
    }
    applyView(topLeft, m_zoom, pageNumber - 1);
    co_return true;
}

void PdfViewerController::scrollTo(QPointF topLeft)
{
    if (!m_ready)
        return;
    applyView(topLeft, m_zoom, std::nullopt);
}

void PdfViewerController::scrollBy(QPointF deltaPixels)
{
    if (!m_ready || m_zoom <= 0)
        return;
    // Dividing by the zoom turns view pixels into layout units: 100 pixels at zoom 2 move the
    // corner by 50. Passing no page drops the pin, so the current page follows what is visible
    // again.
    applyView(m_topLeft + deltaPixels / m_zoom, m_zoom, std::nullopt);
}

// --- coordinate conversion ------------------------------------------------------------------

QPointF PdfViewerController::documentToWidget(QPointF point) const
{
    return (point - m_topLeft) * m_zoom;
}

QPointF PdfViewerController::widgetToDocument(QPointF point) const
{
    return m_zoom > 0 ? point / m_zoom + m_topLeft : m_topLeft;
}

QRectF PdfViewerController::documentToWidget(const QRectF& rect) const
{
    return QRectF(documentToWidget(rect.topLeft()), rect.size() * m_zoom);
}

QRectF PdfViewerController::widgetToDocument(const QRectF& rect) const
{
    return m_zoom > 0 ? QRectF(widgetToDocument(rect.topLeft()), rect.size() / m_zoom) : QRectF();
}

QPointF PdfViewerController::documentToGlobal(QPointF point) const
{
    return documentToWidget(point) + m_viewGlobalOrigin;
}

QPointF PdfViewerController::globalToDocument(QPointF point) const
{
    return widgetToDocument(point - m_viewGlobalOrigin);
}

QPointF PdfViewerController::pageToDocument(int pageIndex, QPointF pdfPoint) const
{
    const QRectF page = pageRect(pageIndex);
    const QSizeF points = m_document ? m_document->pageSize(pageIndex) : QSizeF();
    if (page.isEmpty() || points.isEmpty())
        return {};
    // For a page of 600 x 800 points laid out unscaled at (10, 20), the point (100, 700) becomes
    // (110, 120).
    return QPointF(page.left() + pdfPoint.x() * page.width() / points.width(),
        page.top() + (points.height() - pdfPoint.y()) * page.height() / points.height());
}

QPointF PdfViewerController::documentToPage(int pageIndex, QPointF point) const
{
    const QRectF page = pageRect(pageIndex);
    const QSizeF points = m_document ? m_document->pageSize(pageIndex) : QSizeF();
    if (page.isEmpty() || points.isEmpty())
        return {};
    // The inverse of pageToDocument: with the same page, (110, 120) goes back to (100, 700).
    return QPointF((point.x() - page.left()) * points.width() / page.width(),
        points.height() - (point.y() - page.top()) * points.height() / page.height());
}

QRectF PdfViewerController::pageSpaceToDocument(int pageIndex, const QRectF& rect) const
{
    const QRectF page = pageRect(pageIndex);
    const QSizeF points = m_document ? m_document->pageSize(pageIndex) : QSizeF();
    if (page.isEmpty() || points.isEmpty())
        return {};
    // Page space has its origin at the page's top left with y down, so the axes are only scaled
    // and shifted, without the flip that pageToDocument makes.
    const qreal sx = page.width() / points.width();
    const qreal sy = page.height() / points.height();
    return QRectF(page.left() + rect.left() * sx, page.top() + rect.top() * sy, rect.width() * sx,
        rect.height() * sy);
}

QRectF PdfViewerController::documentToPageSpace(int pageIndex, const QRectF& rect) const
{
    const QRectF page = pageRect(pageIndex);
    const QSizeF points = m_document ? m_document->pageSize(pageIndex) : QSizeF();
    if (page.isEmpty() || points.isEmpty())
        return {};
    const qreal sx = points.width() / page.width();
    const qreal sy = points.height() / page.height();
    return QRectF((rect.left() - page.left()) * sx, (rect.top() - page.top()) * sy,
        rect.width() * sx, rect.height() * sy);
}

std::optional<int> PdfViewerController::pageIndexAt(QPointF point) const
{
    // The lowest page containing the point wins; a point in the margins between pages gives no
    // page.
    for (int i = 0; i < m_layout.pageRects.size(); ++i) {
        if (m_layout.pageRects[i].contains(point))
            return i;
    }
    return std::nullopt;
}

// --- internals ------------------------------------------------------------------------------

void PdfViewerController::relayout(std::optional<int> keepPageIndex, std::optional<int> pinnedPage)
{
    // Where the kept page stood relative to the view, to restore after the new layout.
    std::optional<QPointF> offsetInPage;
    // Taken before m_layout is replaced, as fractions of the page's size, so that the offset
    // scales with the page: a view starting 80 units above a page 800 high gives -0.1, and 100
    // units above it once the page is 1000 high.
    if (keepPageIndex && m_ready) {
        const QRectF old = pageRect(*keepPageIndex);
        if (!old.isEmpty())
            offsetInPage = QPointF((m_topLeft.x() - old.left()) / old.width(),
                (m_topLeft.y() - old.top()) / old.height());
    }
    m_layout = m_document ? m_params.layoutFor(m_document->pageSizes()) : PdfPageLayout {};
    const bool wasPositioned = m_positioned;
    updateReady();
    // If the document was not placed before, updateReady has either just placed it or is still
    // waiting for a view size; in neither case is there an old position to restore.
    if (!m_ready || !wasPositioned)
        return;
    double zoom = m_zoomFollowsCover ? coverScale() : std::clamp(m_zoom, minScale(), maximumScale);
    QPointF topLeft = m_topLeft;
    if (keepPageIndex && offsetInPage) {
        const QRectF page = pageRect(*keepPageIndex);
        topLeft = QPointF(page.left() + offsetInPage->x() * page.width(),
            page.top() + offsetInPage->y() * page.height());
        // Keep the page's start in view on the new scrolling axis.
        if (isHorizontal())
            topLeft.setX(std::min(topLeft.x(), page.left()));
        else
            topLeft.setY(std::min(topLeft.y(), page.top()));
    }
    applyView(topLeft, zoom, pinnedPage);
}

// m_positioned stays set when the view shrinks to nothing, so its corner and zoom are taken up
// again when it regains a size; only setDocument clears it. Placement comes before readyChanged,
// so that listeners find a valid zoom and corner.
void PdfViewerController::updateReady()
{
    const bool ready = isReady();
    if (ready && !m_positioned) {
        // First placement of a document: fit across, at its start.
        m_positioned = true;
        m_zoom = coverScale();
        m_zoomFollowsCover = true;
        m_topLeft = clampTopLeft(QPointF(0, 0), m_zoom);
        m_currentPage = computeCurrentPageIndex();
    }
    if (!ready)
        m_currentPage.reset();
    if (ready != m_ready) {
        m_ready = ready;
        emit readyChanged(ready);
    }
}

QPointF PdfViewerController::clampTopLeft(QPointF topLeft, double zoom) const
{
    const QSizeF doc = m_layout.documentSize;
    const QSizeF view = m_viewSize / zoom;
    // Each axis is treated alone. A document 600 units wide in a view of 800 gets the corner -100,
    // which leaves 100 units free on both sides; one of 2000 units lets the corner run from 0 to
    // 1200.
    const auto clampAxis = [](qreal value, qreal docExtent, qreal viewExtent) {
        if (docExtent <= viewExtent)
            return (docExtent - viewExtent) / 2; // centred
        return std::clamp(value, qreal(0), docExtent - viewExtent);
    };
    return QPointF(clampAxis(topLeft.x(), doc.width(), view.width()),
        clampAxis(topLeft.y(), doc.height(), view.height()));
}

// Callers pass a zoom already within its limits and above zero, as clampTopLeft divides by it. The
// pin is replaced on each call, so a caller that wants to keep it has to pass it on.
void PdfViewerController::applyView(QPointF topLeft, double zoom, std::optional<int> pinnedPage)
{
    if (!m_ready)
        return;
    m_zoom = zoom;
    m_topLeft = clampTopLeft(topLeft, zoom);
    m_pinnedPage = pinnedPage;
    notify(false, false);
}

std::optional<int> PdfViewerController::computeCurrentPageIndex() const
{
    // Asks isReady instead of m_ready, because updateReady calls this during the first placement,
    // before it has set m_ready.
    if (!isReady())
        return std::nullopt;
    // A pin outranks the visible area, as long as the page still exists in the layout.
    if (m_pinnedPage && *m_pinnedPage < m_layout.pageRects.size())
        return m_pinnedPage;
    const QRectF view = visibleRect();
    std::optional<int> best;
    qreal bestArea = 0;
    for (int i = 0; i < m_layout.pageRects.size(); ++i) {
        const QRectF overlap = m_layout.pageRects[i].intersected(view);
        const qreal area = overlap.isValid() ? overlap.width() * overlap.height() : 0;
        if (area > bestArea) { // strictly larger: ties stay with the lower page
            best = i;
            bestArea = area;
        }
    }
    if (best)
        return best;
    // The view shows only margin: the page nearest to its centre.
    const QPointF c = view.center();
    qreal bestDistance = 0;
    for (int i = 0; i < m_layout.pageRects.size(); ++i) {
        const QRectF r = m_layout.pageRects[i];
        // The distance is 0 on an axis where the centre lies within the page's span: for a page
        // from 0 to 600, a centre at 620 gives 20 and one at 300 gives 0. Squares are enough for
        // comparing, and on a tie the lower page stays.
        const qreal dx = std::max({r.left() - c.x(), qreal(0), c.x() - r.right()});
        const qreal dy = std::max({r.top() - c.y(), qreal(0), c.y() - r.bottom()});
        const qreal distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void PdfViewerController::notify(bool layoutChanged, bool)
{
    const std::optional<int> previousPage = m_currentPage;
    m_currentPage = computeCurrentPageIndex();
    const QRectF visible = m_ready ? visibleRect() : QRectF();
    const bool zoomChangedNow = m_ready && std::abs(m_zoom - m_lastZoom) > 1e-12;
    const bool visibleChanged = visible != m_lastVisible;
    // The new values are stored before any signal goes out, so that a slot which moves the view
    // again compares with the present state and does not report the same change twice.
    m_lastVisible = visible;
    if (zoomChangedNow)
        m_lastZoom = m_zoom;
    if (layoutChanged)
        emit this->layoutChanged();
    if (zoomChangedNow)
        emit zoomChanged(m_zoom);
    if (visibleChanged)
        emit visibleRectChanged(visible);
    // The signal carries page numbers from 1, with 0 for no current page.
    if (previousPage != m_currentPage)
        emit currentPageChanged(m_currentPage ? *m_currentPage + 1 : 0);
    emit changed();
}

} // namespace veloran
