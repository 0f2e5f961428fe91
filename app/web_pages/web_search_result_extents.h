#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/web_search_pattern.h"

#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace veloran {

// What a result row's height depends on. Equal match lists share their data, so comparing
// them costs nothing until a search gives new ones.
struct WebSearchExtentKey
{
    QList<WebSearchMatch> matches;
    QString pageText;
    int width = 0;
    QFont font;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int highlightWeight = 0;

    bool operator==(const WebSearchExtentKey&) const = default;
};

// The heights of the search result rows, measured in row order and only as far as asked, so
// that the list can place a row far down without laying out every row above it. Heights are
// in logical pixels and include the gap below each row.
class VELORAN_APP_CORE_EXPORT WebSearchResultExtents
{
public:
    using Measure = std::function<double(int index)>;

    // A different key forgets every height; answers whether it did.
    bool setKey(const WebSearchExtentKey& key);
    const std::optional<WebSearchExtentKey>& key() const { return m_key; }

    // The height of row `index`, measuring the missing rows before it first.
    double extentAt(int index, const Measure& measure);
    // Measures the next rows, up to `count` rows in all, while `keepGoing` (asked before each
    // row) allows. True when rows remain unmeasured.
    bool measure(int count, const Measure& measure, const std::function<bool()>& keepGoing);

    // The number of rows in all, measured or not.
    void setRowCount(int count) { m_rowCount = count; }
    int rowCount() const { return m_rowCount; }

    const QList<double>& extents() const { return m_extents; }
    const QList<double>& offsets() const { return m_offsets; }
    int measuredCount() const { return int(m_extents.size()); }
    double measuredHeight() const;
    // The measured height plus the rows not measured yet at the measured rows' mean height
    // (`fallback` each while none is measured): what the list's scroll range spans.
    double estimatedHeight(double fallback) const;

private:
    void append(double extent);

    std::optional<WebSearchExtentKey> m_key;
    QList<double> m_extents;
    QList<double> m_offsets;
    int m_rowCount = 0;
};

// Where the list scrolls to bring row `index` into view: none when it is in view already, or
// when the row does not exist. `gap` is the part of each extent below the row.
VELORAN_APP_CORE_EXPORT std::optional<double> webSearchScrollTarget(WebSearchResultExtents& extents,
    const WebSearchResultExtents::Measure& measure, std::optional<int> index, int count,
    double viewTop, double viewHeight, double maxScroll, double gap);

} // namespace veloran
