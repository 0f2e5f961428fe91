#pragma once

#include "app/app_core_export.h"
#include "pdfview/pdf_text_match.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

namespace veloran {

class PdfTextSearching;
class PdfViewerController;
class PdfViewerControllerHolding;

// What the current matches answer to: the query as typed, or the text search's expression
// when no query was typed.
using PdfSearcherPattern = std::variant<QString, QRegularExpression>;

// A document's text searcher over a text search of its viewer, as the holder, the PDF page,
// the search tab, the popover's badge and the magnifier see it. Made by the PDF page when its
// viewer is ready and owned by the document's holder from then on. Listeners connect to
// changed(). Indexes count matches from 0; page numbers count from 1, page indexes from 0.
//
// A new search first jumps to the first match at or after the page being read (wrapping to
// the document's first match), waiting while such a match may still come; every jump waits
// for the holder's navigation slot, runs through it and announces the settled page after the
// frame. A start made while a jump is pending replaces it; a superseded run jumps nowhere.
// GUI thread only.
class VELORAN_APP_CORE_EXPORT DocumentTextSearcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int contextLength = 81;

    // `holder` outlives the searcher; its controller is the viewer that `textSearch` searches.
    DocumentTextSearcher(
        std::unique_ptr<PdfTextSearching> textSearch, PdfViewerControllerHolding* holder);
    // Over a new text search of `controller` (the holder's) with the context length above.
    DocumentTextSearcher(PdfViewerController* controller, PdfViewerControllerHolding* holder);
    ~DocumentTextSearcher() override;

    PdfTextSearching* textSearch() const { return m_textSearch.get(); }
    PdfViewerControllerHolding* holder() const { return m_holder; }
    bool isDisposed() const { return m_disposed; }
    // The page the latest search looks from first; none for an empty query.
    std::optional<int> startPage() const { return m_startPage; }
    bool isJumpPending() const { return m_jumpPending; }

    bool isSearching() const;
    bool hasMatches() const;
    // Pages searched over the page count, 0 to 1; none before the run's first page.
    std::optional<double> searchProgress() const;
    std::optional<int> currentIndex() const;
    // In document order: by page, then by position in the page.
    const QList<PdfTextMatch>& matches() const;
    std::optional<PdfSearcherPattern> pattern() const;

    // Paused (false) stops searching and keeps the matches; active again resumes.
    void setActive(bool active);
    bool isActive() const;

    // Searches for what the user typed; an empty query clears the search.
    void startTextSearch(const QString& query);
    // Each completes with the index reached, or −1 when nothing moved.
    QCoro::Task<int> goToMatchOfIndex(int index);
    QCoro::Task<int> goToNextMatch();
    QCoro::Task<int> goToPrevMatch();
    // Stops searching and keeps the matches found.
    void stopTextSearch();
    // Clears the query, the matches and the current match.
    void resetTextSearch();

    // The matches on page `pageIndex`, in order, as views draw them: boxes in page space
    // (points, origin at the page's top-left corner; empty until measured) and whether each is
    // the current match. None once disposed.
    QList<PdfPageMatch> matchesOnPage(int pageIndex) const;
    // Starts measuring the boxes of a page's matches (page from 1) unless they are known or on
    // their way; views call it when they show the page, and hear of the boxes by
    // matchesChanged.
    void requestMatchBounds(int pageNumber);
    // Stops searching for good and lets go of the viewer; the searcher does nothing afterwards.
    void dispose();

signals:
    void changed();
    // What matchesOnPage answers may have changed (matches, their boxes, the current match).
    void matchesChanged();

private:
    void handleDelegateChanged();
    std::optional<int> pageBeingRead() const;
    QCoro::Task<int> navigateToMatch(PdfTextMatch match);

    std::unique_ptr<PdfTextSearching> m_textSearch;
    PdfViewerControllerHolding* m_holder;
    std::optional<PdfSearcherPattern> m_stoppedPattern;
    std::optional<QString> m_query;
    std::optional<int> m_startPage;
    std::optional<int> m_expectedRun;
    bool m_jumpPending = false;
    bool m_disposed = false;
};

// Whether the viewer still shows any part of the match: a box of it, placed by its page's
// layout, overlaps the visible area by a positive amount on both axes.
VELORAN_APP_CORE_EXPORT bool pdfViewerShowsMatch(
    const PdfViewerController& controller, const PdfTextMatch& match);

} // namespace veloran
