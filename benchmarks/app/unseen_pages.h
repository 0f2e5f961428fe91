#pragma once

#include <QSet>
#include <optional>

namespace veloran {

// Pages of one open document that have never been in view, so that a timed jump lands on a
// page the viewer has not drawn (its image caches and the engine's page objects cold, as for a
// reader's first visit). Page numbers count from 1. Benchmark driver only.
class UnseenPages
{
public:
    // Targets are taken from `first` to `last`.
    UnseenPages(int first, int last)
        : m_first(first)
        , m_last(last)
    { }

    // The lowest page from which `span` pages in a row have never been shown; none when the
    // range has run out (open the document anew and clear()).
    std::optional<int> next(int span) const
    {
        for (int page = m_first; page + span - 1 <= m_last; ++page) {
            bool unseen = true;
            for (int i = page; i < page + span && unseen; ++i)
                unseen = !m_shown.contains(i);
            if (unseen)
                return page;
        }
        return std::nullopt;
    }
    void markShown(int firstPage, int lastPage)
    {
        for (int page = firstPage; page <= lastPage; ++page)
            m_shown.insert(page);
    }
    void clear() { m_shown.clear(); }

private:
    int m_first;
    int m_last;
    QSet<int> m_shown;
};

} // namespace veloran
