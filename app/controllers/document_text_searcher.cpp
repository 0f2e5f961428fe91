#include "app/controllers/document_text_searcher.h"

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QPainter>

namespace veloran {

DocumentTextSearcher::DocumentTextSearcher(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
    : textSearch_(std::make_unique<PdfTextSearch>(controller, contextLength))
    , controller_(controller)
    , holder_(holder)
{ }

DocumentTextSearcher::~DocumentTextSearcher() = default;

void DocumentTextSearcher::setActive(bool active)
{
    if (!disposed_)
        textSearch_->setActive(active);
}

bool DocumentTextSearcher::isActive() const
{
    return !disposed_ && textSearch_->isActive();
}

void DocumentTextSearcher::paintMatches(
    QPainter& painter, const QRectF& pageRect, int pageIndex) const
{
    if (disposed_ || !controller_ || !controller_->document())
        return;
    const QList<PdfTextSearch::PageMatch> matches = textSearch_->matchesOnPage(pageIndex);
    if (matches.isEmpty())
        return;
    // Boxes are measured when a page's matches are first shown.
    if (!textSearch_->hasMatchBounds(pageIndex + 1))
        textSearch_->requestMatchBounds(pageIndex + 1);
    const QSizeF points = controller_->document()->pageSize(pageIndex);
    if (points.isEmpty())
        return;
    const qreal sx = pageRect.width() / points.width();
    const qreal sy = pageRect.height() / points.height();
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const PdfTextSearch::PageMatch& match : matches) {
        painter.setBrush(match.current ? currentMatchColor : matchColor);
        for (const QRectF& box : match.bounds)
            painter.drawRect(QRectF(pageRect.left() + box.left() * sx,
                pageRect.top() + box.top() * sy, box.width() * sx, box.height() * sy));
    }
    painter.restore();
}

void DocumentTextSearcher::onMatchesChanged(
    QObject* context, std::function<void()> listener) const
{
    // `changed` covers matches and the current one; measured boxes come on their own signal.
    QObject::connect(textSearch_.get(), &PdfTextSearch::matchBoundsChanged, context,
        [listener](int) { listener(); });
    QObject::connect(textSearch_.get(), &PdfTextSearch::changed, context, listener);
}

void DocumentTextSearcher::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    textSearch_->stopTextSearch();
    textSearch_->setActive(false);
}

} // namespace veloran
