/*
 * Keeps a trail of visited pages as a list plus a position in it. A recorded page is compared with
 * the entries at, just before and just after the position, and only when none matches is the list
 * cut and extended.
 */
#include "app/reader/pdf_navigation_history.h"

namespace veloran {

PdfHistoryArgumentError::PdfHistoryArgumentError(const QString& name, const QString& message)
    : std::invalid_argument(
        QStringLiteral("Invalid argument (%1): %2").arg(name, message).toStdString())
    , m_name(name)
    , m_message(message)
{ }

bool PdfNavigationHistory::recordPage(int pageNumber)
{
    if (pageNumber < 1)
        throw PdfHistoryArgumentError(
            QStringLiteral("pageNumber"), QStringLiteral("Page numbers start at 1."));
    if (m_pages.isEmpty()) {
        m_pages.append(pageNumber);
        m_index = 0;
        return true;
    }
    if (pageNumber == currentPage())
        return false;
    // The previous entry is tested first: in 4, 8, 4 with the position on 8, recording 4 steps
    // back to index 0, not forward.
    if (pageNumber == previousPage()) {
        --m_index;
        return true;
    }
    if (pageNumber == nextPage()) {
        ++m_index;
        return true;
    }
    // From 3, 7, 9 with the position on 3, recording 5 leaves 3, 5.
    m_pages.resize(m_index + 1);
    m_pages.append(pageNumber);
    m_index = int(m_pages.size()) - 1;
    return true;
}

std::optional<int> PdfNavigationHistory::at(int position) const
{
    if (position < 0 || position >= m_pages.size())
        return std::nullopt;
    return m_pages[position];
}

} // namespace veloran
