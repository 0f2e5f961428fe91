/*
 * Lets a caller subscribe with a plain callable, the connection's life being tied to `context`.
 */
#include "app/reader/pdf_text_searcher_handle.h"

namespace veloran {

void PdfTextSearcherHandle::onMatchesChanged(QObject* context, std::function<void()> listener) const
{
    connect(this, &PdfTextSearcherHandle::matchesChanged, context, std::move(listener));
}

} // namespace veloran
