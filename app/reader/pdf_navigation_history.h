#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

namespace veloran {

// An argument a caller got wrong; name() is the parameter's name.
class VELORAN_APP_CORE_EXPORT PdfHistoryArgumentError : public std::invalid_argument
{
public:
    PdfHistoryArgumentError(const QString& name, const QString& message);

    const QString& name() const { return m_name; }
    const QString& message() const { return m_message; }

private:
    QString m_name;
    QString m_message;
};

// The pages of one document the user settled on, browser-like: a list of page numbers (from
// 1, repeats allowed, no size limit) with a current position. Not kept between runs.
class VELORAN_APP_CORE_EXPORT PdfNavigationHistory
{
public:
    // Whether the history changed. Reaching the entry just before or after the current one
    // moves the position onto it (this is how Back and Forward land); any other new page
    // drops the entries after the position and is appended. Throws PdfHistoryArgumentError
    // ("pageNumber", "Page numbers start at 1.") for a page below 1.
    bool recordPage(int pageNumber);

    const QList<int>& pages() const { return m_pages; }
    // −1 while empty.
    int index() const { return m_index; }
    std::optional<int> currentPage() const { return at(m_index); }
    std::optional<int> previousPage() const { return at(m_index - 1); }
    std::optional<int> nextPage() const { return at(m_index + 1); }

private:
    std::optional<int> at(int position) const;

    QList<int> m_pages;
    int m_index = -1;
};

} // namespace veloran
