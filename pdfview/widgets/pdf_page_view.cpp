/*
 * Draws one page as a single image rendered in the background. Showing, resizing or a new
 * resolution limit leads to request(), which works out the pixel size and asks the worker; the
 * answer is stored and the widget repaints. Until it comes, paintEvent stretches the previous
 * image, or leaves the page white. m_requestId and m_requestedSize together tell what is awaited
 * or already held.
 */
#include "pdfview/widgets/pdf_page_view.h"

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_worker.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace veloran {

PdfPageView::PdfPageView(std::shared_ptr<PdfDocument> document, int pageNumber, QWidget* parent)
    : QWidget(parent)
    , m_document(std::move(document))
    , m_pageNumber(pageNumber)
{ }

PdfPageView::~PdfPageView()
{
    if (m_requestId)
        PdfWorker::instance().cancel(m_requestId);
}

void PdfPageView::setMaxDpi(qreal dpi)
{
    m_maxDpi = dpi;
    request();
}

QRectF PdfPageView::pageRect() const
{
    const QSizeF points = m_document ? m_document->pageSize(m_pageNumber - 1) : QSizeF();
    if (points.isEmpty() || width() <= 0 || height() <= 0)
        return {};
    // A 600 by 800 page in a 300 by 300 widget becomes 225 by 300, with 37.5 free on either side.
    const QSizeF fitted = points.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(
        QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void PdfPageView::request()
{
    if (!isVisible())
        return;
    const QRectF target = pageRect();
    if (target.isEmpty())
        return;
    const QSizeF points = m_document->pageSize(m_pageNumber - 1);
    // Pixels the widget shows, but never more than maxDpi would give.
    const qreal dpr = devicePixelRatioF();
    // The scale is in pixels per point: at 300 dpi it stops at about 4.17, however large the
    // widget.
    const qreal scale = std::min(target.width() * dpr / points.width(), m_maxDpi / 72.0);
    const QSize size(std::max(1, int(std::ceil(points.width() * scale))),
        std::max(1, int(std::ceil(points.height() * scale))));
    // With neither an answer pending nor an image held, the same size is asked for again.
    if (size == m_requestedSize && (m_requestId || !m_image.isNull()))
        return;
    if (m_requestId)
        PdfWorker::instance().cancel(m_requestId);
    m_requestedSize = size;
    PdfRenderRequest r;
    r.document = m_document;
    r.pageIndex = m_pageNumber - 1;
    r.fullSize = size;
    r.priority = PdfWorkPriority::thumbnail;
    m_requestId
        = PdfWorker::instance().render(std::move(r), this, [this](PdfRequestId id, QImage image) {
              // An answer to a request that has since been replaced is dropped, so it cannot
              // overwrite the newer state.
              if (id != m_requestId)
                  return;
              m_requestId = 0;
              m_image = std::move(image);
              update();
              emit rendered();
          });
}

void PdfPageView::paintEvent(QPaintEvent*)
{
    const QRectF target = pageRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(target, Qt::white);
    if (!m_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }
}

void PdfPageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    request();
}

void PdfPageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    request();
}

void PdfPageView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_requestId) {
        PdfWorker::instance().cancel(m_requestId);
        m_requestId = 0;
        // Forgetting the size makes the next show ask again; otherwise an older image would pass
        // for one of the cancelled size.
        m_requestedSize = {};
    }
}

} // namespace veloran
