#pragma once

#include "pdfview/pdf_text_match.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <optional>
#include <utility>

namespace veloran {

// A search's matches in document order (by page, then by position), its current match and
// which pages' boxes are measured. Pages arrive in any order; inserting one keeps the order and
// keeps the current match on the same match. generation() changes whenever the list is
// cleared, so work started for an older list can tell it is stale. Page numbers count from 1,
// page indexes from 0.
class VELORAN_PDFVIEW_EXPORT PdfTextMatchList
{
public:
    const QList<PdfTextMatch>& matches() const { return m_matches; }
    std::optional<int> currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(std::optional<int> index) { m_currentIndex = index; }
    int generation() const { return m_generation; }

    // Empties the list, its current match and its measured pages.
    void clear();
    // Puts a page's matches (in text order) at their place; the index of the first, or none
    // when the page has none. Call once per page and list.
    std::optional<int> insertPage(int pageNumber, QList<PdfTextMatch> pageMatches);
    // [first, last) of the matches on a page.
    std::pair<int, int> rangeOfPage(int pageNumber) const;
    // The index of the match at the same place of the same page, if it is in the list.
    std::optional<int> indexOf(const PdfTextMatch& match) const;
    // The matches on a page, as views draw them.
    QList<PdfPageMatch> onPage(int pageIndex) const;

    bool hasPageBounds(int pageNumber) const { return m_measuredPages.contains(pageNumber); }
    // Sets the boxes of every match on a page, in order; false (and nothing set) when their
    // count is not the page's match count.
    bool setPageBounds(int pageNumber, const QList<QList<QRectF>>& boxes);
    // Sets one match's boxes unless it has some.
    void setMatchBounds(const PdfTextMatch& match, const QList<QRectF>& boxes);

private:
    QList<PdfTextMatch> m_matches;
    std::optional<int> m_currentIndex;
    QSet<int> m_measuredPages; // page numbers
    int m_generation = 0;
};

} // namespace veloran
