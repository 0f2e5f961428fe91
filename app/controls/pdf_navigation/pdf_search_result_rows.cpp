/*
 * Turns a growing list of search matches into rows, with a header before each page's matches, and
 * keeps the measured heights of those rows. follow() compares the new matches with the shown ones
 * and appends, inserts or starts over, so that known heights survive where possible. Heights are
 * measured from the first row down without gaps, so the measured rows are a prefix of all rows and
 * each offset follows from the row before.
 */
#include "app/controls/pdf_navigation/pdf_search_result_rows.h"

#include <QSet>

namespace veloran {

// Compares position and the matched text itself, not the context around it. With contextStart 100,
// start 110 and end 114, the text is mid(10, 4).
bool PdfSearchResultRows::isSameMatch(const PdfTextMatch& a, const PdfTextMatch& b)
{
    return a.pageNumber == b.pageNumber && a.start == b.start && a.end == b.end
        && a.context.mid(a.start - a.contextStart, a.end - a.start)
        == b.context.mid(b.start - b.contextStart, b.end - b.start);
}

// Gives, for each old match, its index in the new list. It fails if an old match is gone or out of
// order, or if a page that already had matches gained one. Old matches on pages 2 and 5 against
// new ones on 2, 3 and 5 give 0 and 2.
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
    if (!shown_) {
        rebuild(matches);
        return Change::rebuilt;
    }
    const std::optional<QList<int>> newIndices = newIndicesOf(*shown_, matches);
    if (!newIndices) {
        rebuild(matches);
        return Change::rebuilt;
    }
    // If every old match kept its index, the new ones all come after them and no measured row
    // moves.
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

// Continues after the matches already listed, which must be unchanged. An entry is a match index,
// or a negated page number for a header, so page numbers must be above 0. Matches on pages 2, 2, 5
// give the entries -2, 0, 1, -5, 2 and the rows 1, 2, 4 in itemOfMatch_.
void PdfSearchResultRows::extend(const QList<PdfTextMatch>& matches)
{
    for (qsizetype i = itemOfMatch_.size(); i < matches.size(); ++i) {
        if (i == 0 || matches[i].pageNumber != matches[i - 1].pageNumber)
            entries_.append(-matches[i].pageNumber);
        itemOfMatch_.append(int(entries_.size()));
        entries_.append(int(i));
    }
    shown_ = matches;
}

void PdfSearchResultRows::rebuild(const QList<PdfTextMatch>& matches)
{
    entries_.clear();
    itemOfMatch_.clear();
    extents_.clear();
    offsets_.clear();
    extend(matches);
}

void PdfSearchResultRows::insert(const QList<PdfTextMatch>& matches, const QList<int>& newIndices,
    const Measure* measure, double* scrollOffset)
{
    // Copied because rebuild() clears all three.
    const QList<int> oldEntries = entries_;
    const QList<double> oldExtents = extents_;
    const QList<double> oldOffsets = offsets_;
    rebuild(matches);
    if (oldExtents.isEmpty() || !measure)
        return;

    // Where each measured old row stands now.
    QList<int> newRowOf(oldExtents.size());
    for (qsizetype r = 0; r < oldExtents.size(); ++r) {
        const int entry = oldEntries[r];
        if (entry >= 0)
            newRowOf[r] = itemOfMatch_[newIndices[entry]];
        else // a header stands just before its page's first match
            newRowOf[r] = itemOfMatch_[newIndices[oldEntries[r + 1]]] - 1;
    }
    // Extents must stay without gaps, so inserted rows up to the last old measured one are
    // measured now; later rows wait for measure().
    const int last = newRowOf.last();
    QList<std::optional<double>> reused(last + 1);
    for (qsizetype r = 0; r < oldExtents.size(); ++r)
        reused[newRowOf[r]] = oldExtents[r];
    for (int row = 0; row <= last; ++row)
        appendExtent(reused[row] ? *reused[row] : (*measure)(row));

    if (!scrollOffset)
        return;
    // The last old row starting at or above the scroll position is the anchor. If it moved from
    // 200 to 260, an offset of 210 becomes 270 and the view appears to stand still.
    for (qsizetype r = oldOffsets.size() - 1; r >= 0; --r) {
        if (oldOffsets[r] <= *scrollOffset) {
            *scrollOffset += offsets_[newRowOf[r]] - oldOffsets[r];
            return;
        }
    }
}

void PdfSearchResultRows::appendExtent(double extent)
{
    offsets_.append(extents_.isEmpty() ? 0.0 : offsets_.last() + extents_.last());
    extents_.append(extent);
}

// Returns true if stopped with rows still unmeasured, false when all are done. A later call
// resumes at the first unmeasured row.
bool PdfSearchResultRows::measure(const Measure& measure, const std::function<bool()>& keepGoing)
{
    while (extents_.size() < entries_.size()) {
        if (!keepGoing())
            return true;
        appendExtent(measure(int(extents_.size())));
    }
    return false;
}

void PdfSearchResultRows::measureUpTo(int row, const Measure& measure)
{
    while (extents_.size() <= row && extents_.size() < entries_.size())
        appendExtent(measure(int(extents_.size())));
}

void PdfSearchResultRows::forgetExtents()
{
    extents_.clear();
    offsets_.clear();
}

double PdfSearchResultRows::measuredHeight() const
{
    return extents_.isEmpty() ? 0.0 : offsets_.last() + extents_.last();
}

// Translates an index in `matches` to one in the shown list, which may lag behind. The same index
// is tried first, as it holds unless something was inserted before it; otherwise the shown list is
// searched.
std::optional<int> PdfSearchResultRows::shownCurrentIndex(
    const QList<PdfTextMatch>& matches, std::optional<int> currentIndex) const
{
    if (!currentIndex || *currentIndex < 0 || *currentIndex >= matches.size() || !shown_)
        return std::nullopt;
    const PdfTextMatch& current = matches[*currentIndex];
    if (*currentIndex < shown_->size() && isSameMatch((*shown_)[*currentIndex], current))
        return currentIndex;
    for (qsizetype i = 0; i < shown_->size(); ++i) {
        if (isSameMatch((*shown_)[i], current))
            return int(i);
    }
    return std::nullopt;
}

} // namespace veloran
