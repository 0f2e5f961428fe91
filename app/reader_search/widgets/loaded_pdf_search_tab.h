#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/reader/pdf_search_result_rows.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/theme/text_style.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QProgressBar;

namespace veloran {

class AppSearchField;
class FocusRequest;
class PdfSearchResultList;
class PopoverSearchPanel;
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

    const PdfTextSearcherRef& searcher() const { return m_searcher; }
    AppSearchField* field() const;
    QProgressBar* progressBar() const;
    PdfSearchResultList* list() const { return m_list; }
    const PdfSearchResultRows& rows() const { return m_rows; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void searchTextUpdated(const QString& text);
    void searchResultUpdated();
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

    PdfTextSearcherRef m_searcher;
    PopoverSearchPanel* m_panel;
    PdfSearchResultList* m_list;
    QString m_searchedText;
    PdfSearchResultRows m_rows;
    std::optional<PdfSearchItemLayout> m_itemLayout;
    CoalescedCall m_measureCall {this, [this] { measurePass(); }};
    CoalescedCall m_refreshCall {this, [this] { applyRefresh(); }};
};

} // namespace veloran
