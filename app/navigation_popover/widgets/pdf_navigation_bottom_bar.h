#pragma once

#include "app/app_export.h"
#include "app/navigation_popover/pdf_navigation_popover_config.h"
#include "app/reader/pdf_navigation_rules.h"
#include "app/shortcuts/widgets/app_action_handlers.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLineEdit;

namespace veloran {

class NavigationPopoverActionButton;
class NavigationPopoverBottomBar;
class PdfDistributionSelector;

// The bottom bar of a document's navigation popover: the distribution selector, Zoom In and
// Zoom Out (which also open the zoom popover), and First Page, Previous Page, the current-page
// field, Next Page and Last Page. Every page move goes through the holder's one-at-a-time
// navigation: while one runs, the paging buttons and the field are disabled and the paging keys
// are not answered. The field takes digits only and is never rewritten while it has focus.
class VELORAN_APP_EXPORT PdfNavigationBottomBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pageFieldWidth = 56;

    explicit PdfNavigationBottomBar(PdfNavigationPopoverConfig config, QWidget* parent = nullptr);
    ~PdfNavigationBottomBar() override;

    PdfPagingState pagingState() const;
    const ValueNotifier<PdfPageDistribution>& distribution() const { return *m_distribution; }
    // The keys the bar answers now.
    AppActionCallbacks actions();

    PdfDistributionSelector* selector() const { return m_selector; }
    NavigationPopoverActionButton* button(AppAction action) const;
    QLineEdit* pageField() const { return m_pageField; }
    NavigationPopoverBottomBar* bar() const { return m_bar; }

    void handleDistributionChanged(PdfPageDistribution distribution);
    void handlePageFieldSubmitted(const QString& text);
    // Unless the user is typing in it, the field shows the current page ("1" without one).
    void syncPageFieldFromController();
    // Writes only a text that differs, so the caret is not disturbed needlessly.
    void setPageFieldText(const QString& text);

signals:
    // The user picked a page distribution (by a click or a key).
    void pageDistributionChosen(PdfPageDistribution distribution);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyTheme();
    void handleControllerChanged();
    void refresh();
    void openZoomPopover(QWidget* anchor);
    // Runs `step` through the holder's one-at-a-time navigation, then syncs the field.
    std::function<QCoro::Task<>()> serialized(PdfNavigationPopoverConfig::Step step);
    QWidget* buildPageField();

    PdfNavigationPopoverConfig m_config;
    // Shared with a zoom popover that may outlive the bar by its closing transition.
    std::shared_ptr<ValueNotifier<PdfPageDistribution>> m_distribution;
    PdfDistributionSelector* m_selector = nullptr;
    QLineEdit* m_pageField = nullptr;
    NavigationPopoverBottomBar* m_bar = nullptr;
    std::optional<PdfPagingState> m_shown;
};

} // namespace veloran
