#pragma once

#include "app/app_export.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/controls/pdf_navigation/pdf_search_result_rows.h"
#include "app/theme/text_style.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QKeyEvent;
class QProgressBar;

namespace veloran {

class AppSearchField;
class FocusRequest;
class HighlightedText;
class PdfSearchResultList;
struct SearchSnippet;

// What a measured row height depends on: heights are kept while these stay equal.
struct PdfSearchItemLayout
{
    int width = 0;
    QFont font;
    QFont headerFont;
    TextStyle highlightStyle;

    bool measuresLike(const PdfSearchItemLayout& other) const;
};

// The snippet a result row shows: its context around the match, cleaned for display.
VELORAN_APP_EXPORT SearchSnippet searchResultSnippet(const PdfTextMatch& result);

// The search screen of one searcher: progress strip, search field and the matches under
// "Page N" headers. Drives the searcher; the searcher outlives it (closing the popover keeps
// the search).
class VELORAN_APP_EXPORT LoadedPdfSearchTab : public QWidget
{
    Q_OBJECT

public:
    LoadedPdfSearchTab(PdfTextSearcherRef searcher, FocusRequest* focusRequest, QWidget* parent);
    ~LoadedPdfSearchTab() override;

    const PdfTextSearcherRef& searcher() const { return searcher_; }
    AppSearchField* field() const { return field_; }
    QProgressBar* progressBar() const { return progress_; }
    PdfSearchResultList* list() const { return list_; }
    const PdfSearchResultRows& rows() const { return rows_; }

    // Escape closes the popover; other keys are left to it.
    static bool handleSearchFieldKeyEvent(QWidget* context, QKeyEvent* event);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void searchTextUpdated(const QString& text);
    void searchResultUpdated();
    void handleFocusRequest();
    void refresh();
    void applyRefresh();
    QCoro::Task<> goToNextMatch();
    QCoro::Task<> goToPreviousMatch();
    QCoro::Task<> tapResult(PdfTextMatch result);
    void conditionScrollPosition();
    void scrollToItem(int row);
    void measurePass();
    PdfSearchItemLayout currentItemLayout() const;
    double measureItem(int row);
    QWidget* makeRow(int row, QWidget* parent);
    std::optional<int> shownCurrentIndex() const;

    PdfTextSearcherRef searcher_;
    QPointer<FocusRequest> focusRequest_;
    QProgressBar* progress_;
    AppSearchField* field_;
    PdfSearchResultList* list_;
    HighlightedText* measurer_;
    QString searchedText_;
    PdfSearchResultRows rows_;
    std::optional<PdfSearchItemLayout> itemLayout_;
    bool measuringScheduled_ = false;
    bool refreshQueued_ = false;
};

} // namespace veloran
