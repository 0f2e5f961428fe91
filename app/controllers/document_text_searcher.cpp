#include "app/controllers/document_text_searcher.h"

#include "pdfview/pdf_text_search.h"

namespace veloran {

DocumentTextSearcher::DocumentTextSearcher(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
    : textSearch_(std::make_unique<PdfTextSearch>(controller, contextLength))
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
    if (!disposed_)
        textSearch_->paintMatches(painter, pageRect, pageIndex);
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
