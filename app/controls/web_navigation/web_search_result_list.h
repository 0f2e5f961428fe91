#pragma once

#include "app/app_export.h"
#include "app/controls/measured_row_list.h"

namespace veloran {

class WebSearchResultExtents;

// The scrolling result list of the web search tab: the measured rows of a
// WebSearchResultExtents.
class VELORAN_APP_EXPORT WebSearchResultList : public MeasuredRowList
{
    Q_OBJECT

public:
    WebSearchResultList(const WebSearchResultExtents* extents, RowFactory factory, QWidget* parent);
};

} // namespace veloran
