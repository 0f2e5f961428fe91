#include "app/reader/pdf_text_searcher_handle.h"

namespace veloran {

std::function<void()> PdfTextSearcherHandle::addListener(
    QObject* context, std::function<void()> listener)
{
    const QMetaObject::Connection connection
        = connect(this, &PdfTextSearcherHandle::changed, context, std::move(listener));
    return [connection] { QObject::disconnect(connection); };
}

void PdfTextSearcherHandle::onMatchesChanged(QObject* context, std::function<void()> listener) const
{
    connect(this, &PdfTextSearcherHandle::matchesChanged, context, std::move(listener));
}

} // namespace veloran
