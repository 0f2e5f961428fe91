#pragma once

#include "pdfview/pdf_text_helper_pool.h"
#include "pdfview/pdf_text_match.h"
#include "pdfview/pdf_text_match_list.h"
#include "pdfview/pdf_text_matcher.h"
#include "pdfview/pdf_text_searching.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfDocument;
class PdfPageTextSource;
class PdfViewerController;

// A text search over the document shown by a viewer controller.
//
// Page text comes from a PdfPageTextSource (helper processes, the PDF worker while they start),
// read once per document and kept for later queries; pages are matched by findPdfTextMatches,
// their boxes measured by measurePdfTextRanges, and the matches and the current one are kept in
// a PdfTextMatchList. This class runs the search over them: pages are matched in the run's order
// (start page, then on, wrapping), so matches arrive progressively (matchesInserted) and are kept
// in document order: by page, then by position (a run that wraps inserts the earlier pages' matches
// before the later ones). The result does not depend on where a page was read. Finding needs only
// the page text; the boxes of a page's matches cost the engine a page load per match, so they are
// measured only when a view first shows that page's matches, a jump goes there, or someone asks
// (ensureMatchBounds); matchBoundsChanged tells when they arrive. Each start or stop begins a new
// run (runNumber() rises by one); results of an older run are dropped, so a superseded run delivers
// nothing more. GUI thread only.
class VELORAN_PDFVIEW_EXPORT PdfTextSearch : public PdfTextSearching
{
    Q_OBJECT
public:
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
    void requestMatchBounds(int pageNumber) override;

    int runNumber() const override { return m_runNumber; }
    const QList<PdfTextMatch>& matches() const override { return m_matches.matches(); }
    std::optional<int> currentIndex() const override { return m_matches.currentIndex(); }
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

    // Boxes come after ensureMatchBounds() or requestMatchBounds().
    using PageMatch = PdfPageMatch;
    QList<PdfPageMatch> matchesOnPage(int pageIndex) const override;

    void dispose() override;

signals:
    // Matches [first, first + count) were inserted.
    void matchesInserted(int first, int count);

private:
    void onDocumentChanged();
    // A new run: results of the older one are dropped.
    void beginRun();
    void kick();
    void schedulePump();
    void pump();
    void requestTexts();
    // Adds a page's matches; the index of its first match, if it has any.
    std::optional<int> acceptPage(int pageIndex, QList<PdfTextMatch> pageMatches);
    QCoro::Task<> measurePage(int pageIndex);
    QCoro::Task<> measureMatch(int index);
    // Pages of the run not searched yet, in the run's order.
    QList<int> pagesInRunOrder() const;
    bool isComplete() const;

    QPointer<PdfViewerController> m_controller;
    std::shared_ptr<PdfDocument> m_document;
    PdfPageTextSource* m_texts; // child
    int m_contextLength;
    int m_runNumber = 0;
    PdfTextMatchList m_matches;
    std::optional<QRegularExpression> m_pattern;
    bool m_searching = false;
    bool m_active = true;
    bool m_disposed = false;
    bool m_goToFirstMatch = false;
    bool m_pumpQueued = false;
    std::optional<int> m_searchingPage;
    int m_startPage = 1;
    int m_searchedPages = 0;
    QList<bool> m_pageDone; // per page index, for the current pattern
    int m_runDone = 0; // the first pages of the run's order that are known done
    QSet<int> m_measuringPages; // page indexes
};

} // namespace veloran
