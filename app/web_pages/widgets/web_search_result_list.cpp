/*
 * Hands the base list its offsets, extents and estimated height through functions that read
 * `extents` at each call, so the bare pointer must stay valid whenever the list asks.
 */
#include "app/web_pages/widgets/web_search_result_list.h"

#include "app/web_pages/web_search_result_extents.h"

namespace veloran {

WebSearchResultList::WebSearchResultList(
    const WebSearchResultExtents* extents, RowFactory factory, QWidget* parent)
    : MeasuredRowList(Rows {[extents]() -> const QList<double>& { return extents->offsets(); },
                          [extents]() -> const QList<double>& { return extents->extents(); },
                          [extents] { return extents->estimatedHeight(estimatedRowExtent); }},
        std::move(factory), parent)
{
    setObjectName(QStringLiteral("webSearchResultList"));
}

} // namespace veloran
