/*
 * Stateless rules for the reader's page controls: they group, align and label thumbnails, indent
 * outline rows, turn typed text into a target page and decide which paging directions are allowed.
 * Each result depends on the arguments alone.
 */
#include "app/reader/pdf_navigation_rules.h"

#include <algorithm>

namespace veloran {

QList<QList<int>> thumbnailPageGroups(int pageCount, PdfPageDistribution distribution)
{
    QList<QList<int>> groups;
    if (pageCount < 1)
        return groups;
    if (distribution != PdfPageDistribution::verticalDouble) {
        groups.reserve(pageCount);
        for (int page = 1; page <= pageCount; ++page)
            groups.append(QList<int> {page});
        return groups;
    }
    groups.append(QList<int> {1});
    // Five pages give 1, 2-3, 4-5; with four, the last has no partner and stands alone.
    for (int page = 2; page <= pageCount; page += 2) {
        if (page + 1 <= pageCount)
            groups.append(QList<int> {page, page + 1});
        else
            groups.append(QList<int> {page});
    }
    return groups;
}

Qt::Alignment thumbnailAlignmentForPage(
    PdfPageDistribution distribution, int pageNumber, int groupSize)
{
    // The group size tells a real pair from page 1 or an unpaired last page, which stay centred.
    if (distribution == PdfPageDistribution::verticalDouble && groupSize > 1)
        return (pageNumber % 2 == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    return Qt::AlignCenter;
}

QString thumbnailGroupLabel(const QList<int>& pages)
{
    if (pages.isEmpty())
        return {};
    if (pages.size() == 1)
        return QString::number(pages.first());
    return QString::number(pages.first()) + QLatin1Char('-') + QString::number(pages.last());
}

int pdfOutlineIndent(int depth)
{
    // Widening first keeps depth - 1 from overflowing at the smallest int, and the upper bound
    // keeps the product at 16,777,216, well within int. Depth 3 gives 32; depth 0 or below gives
    // 0.
    const qint64 levels = std::clamp<qint64>(qint64(depth) - 1, 0, 1'048'576);
    return int(16 * levels);
}

QString pdfPageFieldDigits(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

std::optional<int> pdfPageFieldTarget(const QString& text, int pageCount)
{
    // Comparing the text with its own digits rejects signs, spaces and letters, so the conversion
    // below can fail only by overflow.
    if (pageCount < 1 || text.isEmpty() || pdfPageFieldDigits(text) != text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Digits past 64 bits are still a whole number, beyond every page.
    if (!ok)
        return pageCount;
    // In a 10-page document "0" leads to page 1 and "12" to page 10.
    return int(std::clamp<qint64>(value, 1, pageCount));
}

PdfPagingState pdfPagingState(
    bool ready, std::optional<int> currentPage, int pageCount, bool inFlight)
{
    PdfPagingState state;
    state.ready = ready;
    state.inFlight = inFlight;
    if (!ready)
        return state;
    state.currentPage = currentPage;
    state.pageCount = pageCount;
    // An absent page equals neither end, so a ready document without a current page allows both
    // directions unless a move is in flight.
    const bool first = currentPage == 1;
    const bool last = currentPage && *currentPage == pageCount;
    state.canGoBackward = !first && !inFlight;
    state.canGoForward = !last && !inFlight;
    return state;
}

} // namespace veloran
