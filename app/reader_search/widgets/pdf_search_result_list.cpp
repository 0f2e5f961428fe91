/*
 * Feeds a measured-row list through callbacks that read offsets, extents and height from the rows
 * object at each call, so that object must stay valid while they can run; width changes are passed
 * on as layoutPass.
 */
#include "app/reader_search/widgets/pdf_search_result_list.h"

#include "app/reader/pdf_search_result_rows.h"

namespace veloran {

PdfSearchResultList::PdfSearchResultList(
    const PdfSearchResultRows* rows, RowFactory factory, QWidget* parent)
    : MeasuredRowList(Rows {[rows]() -> const QList<double>& { return rows->offsets(); },
                          [rows]() -> const QList<double>& { return rows->extents(); },
                          [rows] { return rows->measuredHeight(); }},
        std::move(factory), parent)
{
    connect(this, &MeasuredRowList::widthChanged, this, &PdfSearchResultList::layoutPass);
}

} // namespace veloran
