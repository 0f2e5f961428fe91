#pragma once

#include "pdfview/pdf_text_match.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QRegularExpression>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

// What a document's searcher needs of a text search: runs numbered so that late results can
// be told apart, matches in document order, a current match, progress, start / stop / reset,
// jumps by index, pausing, each page's matches as views draw them. Listeners connect to
// changed() and matchBoundsChanged().
// Page numbers count from 1, page indexes from 0. GUI thread only.
class VELORAN_PDFVIEW_EXPORT PdfTextSearching : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Rises by one whenever a run is cancelled or a new one begins.
    virtual int runNumber() const = 0;
    // By page, then by position in the page.
    virtual const QList<PdfTextMatch>& matches() const = 0;
    virtual std::optional<int> currentIndex() const = 0;
    virtual std::optional<QRegularExpression> pattern() const = 0;
    virtual bool isSearching() const = 0;
    // The page the run works on; none before its first page.
    virtual std::optional<int> searchingPageNumber() const = 0;
    virtual int searchedPageCount() const = 0;
    virtual std::optional<int> pageCount() const = 0;

    // The run searches from `startPageNumber` (1 when none) to the last page, then from the
    // first on. An identical pattern keeps the running search and only moves its start page;
    // an empty pattern clears the search.
    virtual void startTextSearch(
        const QRegularExpression& pattern, bool goToFirstMatch, std::optional<int> startPageNumber)
        = 0;
    // Scrolls the match into view and makes its page current; completes with `index`, or −1
    // when it is out of range or the viewer cannot go there.
    virtual QCoro::Task<int> goToMatchOfIndex(int index) = 0;
    // Keeps the matches; the pattern becomes none.
    virtual void stopTextSearch() = 0;
    // Clears everything and notifies.
    virtual void resetTextSearch() = 0;
    // Paused stops searching; active again resumes in a new run.
    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    // The matches on page `pageIndex`, in order: boxes in page space (points, origin at the
    // page's top-left corner) and whether each is the current match.
    virtual QList<PdfPageMatch> matchesOnPage(int pageIndex) const = 0;
    // Starts measuring a page's boxes (page from 1) unless they are measured or on their way;
    // views call it when they show the page. matchBoundsChanged tells when they arrive.
    virtual void requestMatchBounds(int pageNumber) = 0;
    // Stops for good; nothing is notified afterwards.
    virtual void dispose() = 0;

signals:
    void changed();
    // The boxes of the matches on a page (from 1) became known; views repaint it.
    void matchBoundsChanged(int pageNumber);
};

} // namespace veloran
