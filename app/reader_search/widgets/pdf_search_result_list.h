#pragma once

#include "app/app_export.h"
#include "app/widgets/measured_row_list.h"

namespace veloran {

class PdfSearchResultRows;

// The scrolling list of the search tab: the measured rows of a PdfSearchResultRows.
class VELORAN_APP_EXPORT PdfSearchResultList : public MeasuredRowList
{
    Q_OBJECT

public:
    PdfSearchResultList(const PdfSearchResultRows* rows, RowFactory factory, QWidget* parent);

signals:
    // The list's size changed: its rows may need measuring again.
    void layoutPass();
};

} // namespace veloran
