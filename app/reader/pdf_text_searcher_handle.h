#pragma once

#include "app/app_core_export.h"
#include "pdfview/pdf_text_match.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

class QObject;

namespace veloran {

// What the current matches answer to: the query as typed, or the text search's expression
// when no query was typed.
using PdfSearcherPattern = std::variant<QString, QRegularExpression>;

// One document's text searcher as the holder, the PDF page, the search tab, the popover's
// badge and the magnifier see it. Listeners connect to changed(). Indexes
// count matches from 0; page numbers count from 1, page indexes from 0. GUI thread only.
class VELORAN_APP_CORE_EXPORT PdfTextSearcherHandle : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PdfTextSearcherHandle() override = default;

    virtual bool isSearching() const = 0;
    virtual bool hasMatches() const = 0;
    // Pages searched over the page count, 0 to 1; none before the run's first page.
    virtual std::optional<double> searchProgress() const = 0;
    virtual std::optional<int> currentIndex() const = 0;
    // In document order: by page, then by position in the page.
    virtual const QList<PdfTextMatch>& matches() const = 0;
    virtual std::optional<PdfSearcherPattern> pattern() const = 0;

    // Paused (false) stops searching and keeps the matches; active again resumes.
    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;

    // Searches for what the user typed; an empty query clears the search.
    virtual void startTextSearch(const QString& query) = 0;
    // Each completes with the index reached, or −1 when nothing moved.
    virtual QCoro::Task<int> goToMatchOfIndex(int index) = 0;
    virtual QCoro::Task<int> goToNextMatch() = 0;
    virtual QCoro::Task<int> goToPrevMatch() = 0;
    // Stops searching and keeps the matches found.
    virtual void stopTextSearch() = 0;
    // Clears the query, the matches and the current match.
    virtual void resetTextSearch() = 0;

    // The matches on page `pageIndex`, in order, as views draw them: boxes in page space
    // (points, origin at the page's top-left corner; empty until measured) and whether each is
    // the current match. A handle without boxes has none.
    virtual QList<PdfPageMatch> matchesOnPage(int pageIndex) const
    {
        (void)pageIndex;
        return {};
    }
    // Starts measuring the boxes of a page's matches (page from 1) unless they are known or on
    // their way; views call it when they show the page, and hear of the boxes by
    // matchesChanged.
    virtual void requestMatchBounds(int pageNumber) { (void)pageNumber; }
    // Calls `listener` on every matchesChanged until `context` is destroyed.
    void onMatchesChanged(QObject* context, std::function<void()> listener) const;
    // Stops searching for good and lets go of the viewer; the handle does nothing afterwards.
    virtual void dispose() = 0;

signals:
    void changed();
    // What matchesOnPage answers may have changed (matches, their boxes, the current match).
    // A handle whose matches never change never tells it.
    void matchesChanged();
};

} // namespace veloran
