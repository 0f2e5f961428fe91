/*
 * Turns search matches into list rows, with a header before each run of matches on one page, and
 * tracks row heights and offsets. follow() compares a new result list with the shown one and
 * either appends rows, inserts them while keeping measured heights and the scroll position, or
 * starts over. Heights are filled in from the top, so the measured rows are a prefix of all rows.
 * An entry is a match index, or a negated page number for a header.
 */
#include "app/reader/pdf_search_result_rows.h"

#include <QSet>

namespace veloran {

bool PdfSearchResultRows::isSameMatch(const PdfTextMatch& a, const PdfTextMatch& b)
{
    // Subtracting contextStart turns a match position into one inside the context: start 120, end
    // 124 and contextStart 100 select 4 characters from 20. Context outside the match may differ.
    return a.pageNumber == b.pageNumber && a.start == b.start && a.end == b.end
        && a.context.mid(a.start - a.contextStart, a.end - a.start)
        == b.context.mid(b.start - b.contextStart, b.end - b.start);
}

// Gives each old match's index in the new list, or none if the old ones are not all there in
// order. Old matches on pages 2 and 5 around a new one on page 3 give 0 and 2. A new match on an
// already shown page gives none, so a page's first match stays first, which insert() relies on to
// place headers.
std::optional<QList<int>> PdfSearchResultRows::newIndicesOf(
    const QList<PdfTextMatch>& old, const QList<PdfTextMatch>& matches)
{
    QSet<int> oldPages;
    for (const PdfTextMatch& match : old)
        oldPages.insert(match.pageNumber);
    QList<int> result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (next < old.size() && isSameMatch(old[next], matches[i])) {
            result.append(int(i));
            ++next;
        } else if (oldPages.contains(matches[i].pageNumber)) {
            return std::nullopt;
        }
    }
    if (next != old.size())
        return std::nullopt;
    return result;
}

PdfSearchResultRows::Change PdfSearchResultRows::follow(
    const QList<PdfTextMatch>& matches, const Measure* measure, double* scrollOffset)
{
    if (!m_shown) {
        rebuild(matches);
        return Change::rebuilt;
    }
    const std::optional<QList<int>> newIndices = newIndicesOf(*m_shown, matches);
    if (!newIndices) {
        rebuild(matches);
        return Change::rebuilt;
    }
    // If the old matches keep indices 0, 1, 2 and so on, new ones only follow them, and existing
    // rows and heights stay valid.
    bool prefix = true;
    for (qsizetype k = 0; k < newIndices->size() && prefix; ++k)
        prefix = (*newIndices)[k] == k;
    if (prefix) {
        extend(matches);
        return Change::extended;
    }
    insert(matches, *newIndices, measure, scrollOffset);
    return Change::inserted;
}

void PdfSearchResultRows::extend(const QList<PdfTextMatch>& matches)
{
    // Starts at the first match without a row, so after rebuild() clears the lists the same loop
    // builds everything. Pages 3, 3, 7 give entries -3, 0, 1, -7, 2 and match rows 1, 2, 4. Page
    // numbers must be positive, or a header would read as a match index.
    for (qsizetype i = m_itemOfMatch.size(); i < matches.size(); ++i) {
        if (i == 0 || matches[i].pageNumber != matches[i - 1].pageNumber)
            m_entries.append(-matches[i].pageNumber);
        m_itemOfMatch.append(int(m_entries.size()));
        m_entries.append(int(i));
    }
    m_shown = matches;
}

void PdfSearchResultRows::rebuild(const QList<PdfTextMatch>& matches)
{
    m_entries.clear();
    m_itemOfMatch.clear();
    m_extents.clear();
    m_offsets.clear();
    extend(matches);
}

void PdfSearchResultRows::insert(const QList<PdfTextMatch>& matches, const QList<int>& newIndices,
    const Measure* measure, double* scrollOffset)
{
    // Copied before rebuild() clears them; the old entries are needed to map old rows to new ones.
    const QList<int> oldEntries = m_entries;
    const QList<double> oldExtents = m_extents;
    const QList<double> oldOffsets = m_offsets;
    rebuild(matches);
    if (oldExtents.isEmpty() || !measure)
        return;

    // Where each measured old row stands now.
    QList<int> newRowOf(oldExtents.size());
    for (qsizetype r = 0; r < oldExtents.size(); ++r) {
        const int entry = oldEntries[r];
        // Looking at r + 1 is valid even when a header is the last measured row: oldEntries also
        // holds unmeasured rows, and a header is followed by a match.
        if (entry >= 0)
            newRowOf[r] = m_itemOfMatch[newIndices[entry]];
        else // a header stands just before its page's first match
            newRowOf[r] = m_itemOfMatch[newIndices[oldEntries[r + 1]]] - 1;
    }
    // Rows keep their order, so the last is also the largest. Every row up to it needs a height to
    // keep the measured prefix unbroken, but only inserted ones are measured afresh.
    const int last = newRowOf.last();
    QList<std::optional<double>> reused(last + 1);
    for (qsizetype r = 0; r < oldExtents.size(); ++r)
        reused[newRowOf[r]] = oldExtents[r];
    for (int row = 0; row <= last; ++row)
        appendExtent(reused[row] ? *reused[row] : (*measure)(row));

    if (!scrollOffset)
        return;
    // The anchor is the last measured old row starting at or before the scroll offset. If it moves
    // from 200 to 260, an offset of 210 becomes 270 and the same content stays in place.
    for (qsizetype r = oldOffsets.size() - 1; r >= 0; --r) {
        if (oldOffsets[r] <= *scrollOffset) {
            *scrollOffset += m_offsets[newRowOf[r]] - oldOffsets[r];
            return;
        }
    }
}

void PdfSearchResultRows::appendExtent(double extent)
{
    // The offset comes first, while m_extents.last() is still the previous row's height: heights
    // 30 and 20 give offsets 0 and 30.
    m_offsets.append(m_extents.isEmpty() ? 0.0 : m_offsets.last() + m_extents.last());
    m_extents.append(extent);
}

bool PdfSearchResultRows::measure(const Measure& measure, const std::function<bool()>& keepGoing)
{
    // Returns true when keepGoing stops it with rows left, and false once all are measured. A
    // later call resumes at the first unmeasured row.
    while (m_extents.size() < m_entries.size()) {
        if (!keepGoing())
            return true;
        appendExtent(measure(int(m_extents.size())));
    }
    return false;
}

void PdfSearchResultRows::measureUpTo(int row, const Measure& measure)
{
    // A row past the end simply measures everything.
    while (m_extents.size() <= row && m_extents.size() < m_entries.size())
        appendExtent(measure(int(m_extents.size())));
}

void PdfSearchResultRows::forgetExtents()
{
    // The rows themselves stay, so the next measuring starts again at row 0.
    m_extents.clear();
    m_offsets.clear();
}

double PdfSearchResultRows::measuredHeight() const
{
    return m_extents.isEmpty() ? 0.0 : m_offsets.last() + m_extents.last();
}

std::optional<int> PdfSearchResultRows::shownCurrentIndex(
    const QList<PdfTextMatch>& matches, std::optional<int> currentIndex) const
{
    if (!currentIndex || *currentIndex < 0 || *currentIndex >= matches.size() || !m_shown)
        return std::nullopt;
    const PdfTextMatch& current = matches[*currentIndex];
    // The given list may differ from the shown one, so the index counts only if the same match
    // stands there; otherwise the match is searched for and its shown index returned.
    if (*currentIndex < m_shown->size() && isSameMatch((*m_shown)[*currentIndex], current))
        return currentIndex;
    for (qsizetype i = 0; i < m_shown->size(); ++i) {
        if (isSameMatch((*m_shown)[i], current))
            return int(i);
    }
    return std::nullopt;
}

} // namespace veloran
