/*
 * Records settled pages as a list with a position. A page next to the position only moves it, and
 * other pages cut off what follows.
 */
#include "app/navigation/pdf_navigation_history.h"

namespace veloran {

PdfHistoryArgumentError::PdfHistoryArgumentError(const QString& name, const QString& message)
    : std::invalid_argument(
        QStringLiteral("Invalid argument (%1): %2").arg(name, message).toStdString())
    , name_(name)
    , message_(message)
{ }

bool PdfNavigationHistory::recordPage(int pageNumber)
{
    if (pageNumber < 1)
        throw PdfHistoryArgumentError(
            QStringLiteral("pageNumber"), QStringLiteral("Page numbers start at 1."));
    if (pages_.isEmpty()) {
        pages_.append(pageNumber);
        index_ = 0;
        return true;
    }
    if (pageNumber == currentPage())
        return false;
    // The earlier neighbour is tried first: in [3, 5, 3] at index 1, page 3 moves to index 0.
    if (pageNumber == previousPage()) {
        --index_;
        return true;
    }
    if (pageNumber == nextPage()) {
        ++index_;
        return true;
    }
    // With [1, 4, 9] at index 1, page 6 gives [1, 4, 6].
    pages_.resize(index_ + 1);
    pages_.append(pageNumber);
    index_ = int(pages_.size()) - 1;
    return true;
}

std::optional<int> PdfNavigationHistory::at(int position) const
{
    if (position < 0 || position >= pages_.size())
        return std::nullopt;
    return pages_[position];
}

} // namespace veloran
