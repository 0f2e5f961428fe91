/*
 * Keeps the heights and top offsets of list rows, measured from the first row on, and works out
 * where to scroll for a given row. Both lists grow only through append() and are cleared together,
 * so they have equal length and row i has an entry in both. webSearchScrollTarget fills the same
 * cache as far as its row needs.
 */
#include "app/web_pages/web_search_result_extents.h"

#include <algorithm>

namespace veloran {

bool WebSearchResultExtents::setKey(const WebSearchExtentKey& key)
{
    if (m_key == key)
        return false;
    m_key = key;
    m_extents.clear();
    m_offsets.clear();
    return true;
}

double WebSearchResultExtents::extentAt(int index, const Measure& measure)
{
    while (measuredCount() <= index)
        append(measure(measuredCount()));
    return m_extents[index];
}

bool WebSearchResultExtents::measure(
    int count, const Measure& measure, const std::function<bool()>& keepGoing)
{
    while (measuredCount() < count) {
        // Stopping loses nothing: the next call goes on at the first unmeasured row.
        if (!keepGoing())
            return true;
        append(measure(measuredCount()));
    }
    return false;
}

double WebSearchResultExtents::measuredHeight() const
{
    return m_extents.isEmpty() ? 0 : m_offsets.last() + m_extents.last();
}

// With 10 rows, 4 of them measured at 200 in all, the result is 200 + 6 * 50 = 500.
double WebSearchResultExtents::estimatedHeight(double fallback) const
{
    const int measured = measuredCount();
    const int missing = std::max(0, m_rowCount - measured);
    const double mean = measured > 0 ? measuredHeight() / measured : fallback;
    return measuredHeight() + missing * mean;
}

void WebSearchResultExtents::append(double extent)
{
    // The offset must be taken before the extent is added: heights 40 and 60 give offsets 0 and
    // 40.
    m_offsets.append(measuredHeight());
    m_extents.append(extent);
}

std::optional<double> webSearchScrollTarget(WebSearchResultExtents& extents,
    const WebSearchResultExtents::Measure& measure, std::optional<int> index, int count,
    double viewTop, double viewHeight, double maxScroll, double gap)
{
    if (!index || *index < 0 || *index >= count)
        return std::nullopt;
    const double height = extents.extentAt(*index, measure);
    const double top = extents.offsets()[*index];
    // The gap need not be visible. With top 280, height 60, gap 10 and a view from 0 to 300,
    // bottom is 330 and the target 30.
    const double bottom = top + height - gap;
    std::optional<double> target;
    if (bottom > viewTop + viewHeight)
        target = bottom - viewHeight;
    else if (top < viewTop)
        target = top;
    if (!target)
        return std::nullopt;
    return std::clamp(*target, 0.0, std::max(0.0, maxScroll));
}

} // namespace veloran
