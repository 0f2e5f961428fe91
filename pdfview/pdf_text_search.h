#pragma once

#include "pdfview/pdf_text_helper_pool.h"
#include "pdfview/pdf_text_match.h"
#include "pdfview/pdf_text_searching.h"
#include "pdfview/pdfview_export.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfViewerController;
class PdfDocument;

// Every match of `pattern` in one page's text (`pageIndex` from 0), with up to `contextLength`
// characters of context on each side, in text order. A lone surrogate of the text (a UTF-16
// unit without its other half, as broken font maps give) is matched as the code point
// pdfLoneSurrogateStandIn of it, so the rest of the page stays searchable and an expression
// can name it; offsets are those of the page text.
VELORAN_PDFVIEW_EXPORT QList<PdfTextMatch> findPdfTextMatches(
    const QString& text, int pageIndex, const QRegularExpression& pattern, int contextLength);

// The private-use code point U+10F800 + (unit − U+D800) that stands for a lone surrogate.
VELORAN_PDFVIEW_EXPORT char32_t pdfLoneSurrogateStandIn(char16_t unit);

// A text search over the document shown by a viewer controller.
//
// Page text is read by a few helper processes (PdfTextHelperPool, started at the first search
// of a document and kept until the document goes) and, while they start or when they cannot
// run, on the PDF worker; each page's text is read once per document and kept for later
// queries. Pages are matched here, in the run's order (start page, then on, wrapping), so
// matches arrive progressively (matchesInserted) and are kept in document order: by page, then
// by position (a run that wraps inserts the earlier pages' matches before the later ones).
// The result does not depend on where a page was read. Finding needs only the page text; the boxes
// of a page's matches cost the engine a page load per match, so they are measured only when a view
// first shows that page's matches, a jump goes there, or someone asks (ensureMatchBounds);
// matchBoundsChanged tells when they arrive. Each start or stop begins a new run (runNumber() rises
// by one); results of an older run are dropped, so a superseded run delivers nothing more. GUI
// thread only.
class VELORAN_PDFVIEW_EXPORT PdfTextSearch : public PdfTextSearching
{
    Q_OBJECT
public:
    static inline const QColor matchColor = QColor(255, 235, 59, 110);
    static inline const QColor currentMatchColor = QColor(255, 152, 0, 150);

    // With the standard helpers (PdfTextHelperOptions::standard()).
    explicit PdfTextSearch(
        PdfViewerController* controller, int contextLength = 81, QObject* parent = nullptr);
    PdfTextSearch(PdfViewerController* controller, int contextLength, PdfTextHelperOptions helpers,
        QObject* parent = nullptr);
    ~PdfTextSearch() override;

    // Starts a search. The run searches from `startPageNumber` (1 when none) to the last page,
    // then from the first page on. A pattern identical to the current one (same source and
    // options) keeps the search and only moves its start page. An empty pattern clears
    // the search. With `goToFirstMatch` the viewer jumps to the first match found.
    void startTextSearch(const QRegularExpression& pattern, bool goToFirstMatch = false,
        std::optional<int> startPageNumber = std::nullopt) override;
    // Ends the running search and keeps its matches; the pattern becomes none.
    void stopTextSearch() override;
    // Clears pattern, matches and current match.
    void resetTextSearch() override;
    // Paused (false) stops searching; active again resumes the remaining pages in a new run.
    void setActive(bool active) override;
    bool isActive() const override { return m_active; }

    // Scrolls the viewer so that match `index` is visible, makes its page current and
    // completes with `index`, or −1 when out of range or the viewer is not ready.
    QCoro::Task<int> goToMatchOfIndex(int index) override;
    // Measures the boxes of the matches on a page (from 1) if not done yet; completes when
    // they are in matches() (or the matches were replaced meanwhile).
    QCoro::Task<> ensureMatchBounds(int pageNumber);
    bool hasMatchBounds(int pageNumber) const;
    // Starts measuring a page's boxes unless they are measured or on their way (views call
    // this when they show the page).
    void requestMatchBounds(int pageNumber);

    int runNumber() const override { return m_runNumber; }
    const QList<PdfTextMatch>& matches() const override { return m_matches; }
    std::optional<int> currentIndex() const override { return m_currentIndex; }
    std::optional<QRegularExpression> pattern() const override { return m_pattern; }
    bool isSearching() const override { return m_searching; }
    // The page (from 1) the run works on; none before its first page.
    std::optional<int> searchingPageNumber() const override { return m_searchingPage; }
    int searchedPageCount() const override { return m_searchedPages; }
    // The document's page count; none without a document.
    std::optional<int> pageCount() const override;
    int contextLength() const { return m_contextLength; }
    // The helper processes reading text for the current document (for diagnostics and tests).
    QList<qint64> helperProcessIds() const;

    // The matches on one page (index from 0), in order, as a view draws them: boxes in page
    // space and whether it is the current match. Boxes come after ensureMatchBounds().
    struct PageMatch
    {
        QList<QRectF> bounds;
        bool current = false;
    };
    QList<PageMatch> matchesOnPage(int pageIndex) const;

    // Draws the page's matches (the current one in its own colour) and asks for their boxes
    // when they are not measured yet.
    void paintMatches(QPainter& painter, const QRectF& pageRect, int pageIndex) override;
    void dispose() override;

Q_SIGNALS:
    // Matches [first, first + count) were inserted.
    void matchesInserted(int first, int count);

private:
    struct PageResult;
    void onDocumentChanged();
    void forgetMatchBounds();
    void kick();
    void schedulePump();
    void pump();
    void requestTexts();
    void startHelpers();
    void startHelpersIfNeeded();
    void stopHelpers();
    std::optional<int> takePageToRead();
    QCoro::Task<> readOnWorker(
        int runNumber, std::shared_ptr<PdfDocument> document, QList<int> pages);
    // Adds a page's matches; the index of its first match, if it has any.
    std::optional<int> acceptPage(PageResult result);
    QCoro::Task<> measurePage(int pageIndex);
    QCoro::Task<> measureMatch(int index);
    std::pair<int, int> matchRangeOfPage(int pageNumber) const;
    std::optional<int> indexOfMatch(const PdfTextMatch& match) const;
    // Pages of the run not searched yet, in the run's order.
    QList<int> pagesInRunOrder() const;
    bool isComplete() const;

    QPointer<PdfViewerController> m_controller;
    std::shared_ptr<PdfDocument> m_document;
    int m_contextLength;
    int m_runNumber = 0;
    QList<PdfTextMatch> m_matches;
    std::optional<int> m_currentIndex;
    std::optional<QRegularExpression> m_pattern;
    bool m_searching = false;
    bool m_active = true;
    bool m_disposed = false;
    bool m_goToFirstMatch = false;
    PdfTextHelperOptions m_helperOptions;
    PdfTextHelperPool* m_helpers = nullptr; // child; of the current document, once searched
    bool m_helpersStarted = false; // for the current document
    bool m_workerReading = false; // a page job is with the worker
    bool m_pumpQueued = false;
    QSet<int> m_reading; // page indexes being read, by the worker or a helper
    QSet<int> m_failedPages; // page indexes unreadable in the current run: no matches
    std::optional<int> m_searchingPage;
    int m_startPage = 1;
    int m_searchedPages = 0;
    QList<bool> m_pageDone; // per page index, for the current pattern
    QHash<int, QString> m_pageTexts; // per page index, of the current document
    int m_matchesGeneration = 0; // changes whenever the match list is replaced
    QSet<int> m_measuredPages; // page indexes whose match boxes are in m_matches
    QSet<int> m_measuringPages;
};

} // namespace veloran
