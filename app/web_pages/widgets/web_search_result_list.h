#pragma once

#include "app/app_export.h"
#include "app/widgets/measured_row_list.h"

namespace veloran {

class WebSearchResultExtents;

// The scrolling result list of the web search tab: the measured rows of a
// WebSearchResultExtents. Its scroll range also spans the rows not measured yet, at the
// measured rows' mean height.
class VELORAN_APP_EXPORT WebSearchResultList : public MeasuredRowList
{
    Q_OBJECT

public:
    // A row's height before any is measured: two lines of snippet.
    static constexpr double estimatedRowExtent = 44;

    WebSearchResultList(const WebSearchResultExtents* extents, RowFactory factory, QWidget* parent);
};

} // namespace veloran
