#pragma once

#include "app/app_core_export.h"
#include "pdfview/pdf_text_match.h"

#include <QList>
#include <functional>
#include <optional>

namespace veloran {

// The rows of the search tab's result list and their measured heights, without widgets.
//
// A row is a match (its index, 0 or more, into shownMatches()) or a page header (the negated
// page number). Heights are measured ahead of layout, in row order: extents() holds the first
// rows' heights (gap included) and offsets() their tops. New matches of pages not listed yet
// are merged in place, keeping the measured heights and the row at the top of the view.
class VELORAN_APP_CORE_EXPORT PdfSearchResultRows
{
public:
    // Height of a row, gap included.
    using Measure = std::function<double(int row)>;

    // How follow() took the new match list in.
    enum class Change { rebuilt, extended, inserted };

    // New indices of the old matches in `matches`, when `matches` keeps them in order and adds
    // only matches of pages that held none of them; else none.
    static std::optional<QList<int>> newIndicesOf(
        const QList<PdfTextMatch>& old, const QList<PdfTextMatch>& matches);
    static bool isSameMatch(const PdfTextMatch& a, const PdfTextMatch& b);

    // Takes the searcher's match list in. With `measure` (a layout is known) an insertion
    // measures the inserted rows up to the last measured one at once; `scrollOffset` is moved
    // so that the row at the top of the view stays there.
    Change follow(
        const QList<PdfTextMatch>& matches, const Measure* measure, double* scrollOffset = nullptr);

    // Measures the next rows until all are measured or `keepGoing` says stop (asked before
    // each row). True when rows remain unmeasured.
    bool measure(const Measure& measure, const std::function<bool()>& keepGoing);
    // Measures every row up to `row` at once.
    void measureUpTo(int row, const Measure& measure);
    // Forgets every height (the text layout changed).
    void forgetExtents();

    // The index in shownMatches() of the searcher's current match, when it is listed.
    std::optional<int> shownCurrentIndex(
        const QList<PdfTextMatch>& matches, std::optional<int> currentIndex) const;

    const std::optional<QList<PdfTextMatch>>& shownMatches() const { return m_shown; }
    const QList<int>& entries() const { return m_entries; }
    const QList<int>& itemOfMatch() const { return m_itemOfMatch; }
    const QList<double>& extents() const { return m_extents; }
    const QList<double>& offsets() const { return m_offsets; }
    int rowCount() const { return int(m_entries.size()); }
    int measuredCount() const { return int(m_extents.size()); }
    double measuredHeight() const;

private:
    void extend(const QList<PdfTextMatch>& matches);
    void rebuild(const QList<PdfTextMatch>& matches);
    void insert(const QList<PdfTextMatch>& matches, const QList<int>& newIndices,
        const Measure* measure, double* scrollOffset);
    void appendExtent(double extent);

    std::optional<QList<PdfTextMatch>> m_shown;
    QList<int> m_entries;
    QList<int> m_itemOfMatch;
    QList<double> m_extents;
    QList<double> m_offsets;
};

} // namespace veloran
