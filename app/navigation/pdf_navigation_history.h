#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

namespace veloran {

// An argument a caller got wrong; name() is the parameter's name.
class VELORAN_APP_EXPORT PdfHistoryArgumentError : public std::invalid_argument
{
public:
    PdfHistoryArgumentError(const QString& name, const QString& message);

    const QString& name() const { return name_; }
    const QString& message() const { return message_; }

private:
    QString name_;
    QString message_;
};

// The pages of one document the user settled on, browser-like: a list of page numbers (from
// 1, repeats allowed, no size limit) with a current position. Not kept between runs.
class VELORAN_APP_EXPORT PdfNavigationHistory
{
public:
    // Whether the history changed. Reaching the entry just before or after the current one
    // moves the position onto it (this is how Back and Forward land); any other new page
    // drops the entries after the position and is appended. Throws PdfHistoryArgumentError
    // ("pageNumber", "Page numbers start at 1.") for a page below 1.
    bool recordPage(int pageNumber);

    const QList<int>& pages() const { return pages_; }
    // −1 while empty.
    int index() const { return index_; }
    std::optional<int> currentPage() const { return at(index_); }
    std::optional<int> previousPage() const { return at(index_ - 1); }
    std::optional<int> nextPage() const { return at(index_ + 1); }

private:
    std::optional<int> at(int position) const;

    QList<int> pages_;
    int index_ = -1;
};

} // namespace veloran
