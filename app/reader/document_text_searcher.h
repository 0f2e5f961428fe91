#pragma once

#include "app/app_core_export.h"
#include "app/reader/pdf_text_searcher_handle.h"

#include <QPointer>
#include <memory>

namespace veloran {

class PdfTextSearching;
class PdfViewerController;
class PdfViewerControllerHolding;

// A document's text searcher over a text search of its viewer. Made by the PDF page when its
// viewer is ready and owned by the document's holder from then on.
//
// A new search first jumps to the first match at or after the page being read (wrapping to
// the document's first match), waiting while such a match may still come; every jump waits
// for the holder's navigation slot, runs through it and announces the settled page after the
// frame. A start made while a jump is pending replaces it; a superseded run jumps nowhere.
// GUI thread only.
class VELORAN_APP_CORE_EXPORT DocumentTextSearcher : public PdfTextSearcherHandle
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

    bool isSearching() const override;
    bool hasMatches() const override;
    std::optional<double> searchProgress() const override;
    std::optional<int> currentIndex() const override;
    const QList<PdfTextMatch>& matches() const override;
    std::optional<PdfSearcherPattern> pattern() const override;

    void setActive(bool active) override;
    bool isActive() const override;

    void startTextSearch(const QString& query) override;
    QCoro::Task<int> goToMatchOfIndex(int index) override;
    QCoro::Task<int> goToNextMatch() override;
    QCoro::Task<int> goToPrevMatch() override;
    void stopTextSearch() override;
    void resetTextSearch() override;

    QList<PdfPageMatch> matchesOnPage(int pageIndex) const override;
    void requestMatchBounds(int pageNumber) override;
    void dispose() override;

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
