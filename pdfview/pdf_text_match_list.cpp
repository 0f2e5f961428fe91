/*
 * Keeps search matches sorted by page in one flat list, so the matches of a page form one
 * contiguous run. Inserting, looking up, drawing and measuring find that run through the binary
 * search in rangeOfPage. The current match is held as an index, which insertion therefore has to
 * shift.
 */
#include "pdfview/pdf_text_match_list.h"

#include <algorithm>

namespace veloran {

void PdfTextMatchList::clear()
{
    ++m_generation;
    m_matches.clear();
    m_currentIndex.reset();
    m_measuredPages.clear();
}

std::optional<int> PdfTextMatchList::insertPage(int pageNumber, QList<PdfTextMatch> pageMatches)
{
    const int first = rangeOfPage(pageNumber).first;
    const int count = int(pageMatches.size());
    if (count == 0)
        return std::nullopt;
    m_matches.insert(first, count, PdfTextMatch {});
    std::move(pageMatches.begin(), pageMatches.end(), m_matches.begin() + first);
    // Matches at or behind the gap have moved: with pages 1, 1, 4 and current index 2, two matches
    // for page 2 go in at 2 and the current index becomes 4.
    if (m_currentIndex && *m_currentIndex >= first)
        *m_currentIndex += count;
    return first;
}

// For a page without matches both ends are the position where its matches would go.
std::pair<int, int> PdfTextMatchList::rangeOfPage(int pageNumber) const
{
    const auto byPage = [](const PdfTextMatch& m, int page) { return m.pageNumber < page; };
    const auto first = std::lower_bound(m_matches.begin(), m_matches.end(), pageNumber, byPage);
    const auto last = std::lower_bound(first, m_matches.end(), pageNumber + 1, byPage);
    return {int(first - m_matches.begin()), int(last - m_matches.begin())};
}

std::optional<int> PdfTextMatchList::indexOf(const PdfTextMatch& match) const
{
    const auto [first, last] = rangeOfPage(match.pageNumber);
    // Only the offsets are compared, so a copy taken before its boxes were measured is still
    // found.
    for (int i = first; i < last; ++i)
        if (m_matches[i].start == match.start && m_matches[i].end == match.end)
            return i;
    return std::nullopt;
}

QList<PdfPageMatch> PdfTextMatchList::onPage(int pageIndex) const
{
    QList<PdfPageMatch> result;
    const auto [first, last] = rangeOfPage(pageIndex + 1);
    for (int i = first; i < last; ++i)
        result.append({m_matches[i].bounds, m_currentIndex && *m_currentIndex == i});
    return result;
}

bool PdfTextMatchList::setPageBounds(int pageNumber, const QList<QList<QRectF>>& boxes)
{
    const auto [first, last] = rangeOfPage(pageNumber);
    if (last - first != boxes.size())
        return false;
    for (int k = 0; k < boxes.size(); ++k)
        m_matches[first + k].bounds = boxes[k];
    m_measuredPages.insert(pageNumber);
    return true;
}

// Leaves the page unmarked as measured, as its other matches may still lack boxes.
void PdfTextMatchList::setMatchBounds(const PdfTextMatch& match, const QList<QRectF>& boxes)
{
    if (const std::optional<int> at = indexOf(match); at && m_matches[*at].bounds.isEmpty())
        m_matches[*at].bounds = boxes;
}

} // namespace veloran
