#pragma once

#include "app/app_export.h"
#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/popovers/widgets/navigation_popover_bottom_bar.h"
#include "app/reader/pdf_page_distribution.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;

namespace veloran {

// The three distributions with their icons, labels and actions, in the selector's order.
VELORAN_APP_EXPORT const QList<std::pair<PdfPageDistribution, NavigationPopoverAction>>&
pdfDistributionChoices();

// A segmented button with one segment per distribution; the selected one is filled (no check
// mark). Choosing a segment emits distributionChosen(); the owner decides what is selected.
class VELORAN_APP_EXPORT PdfDistributionSelector : public QWidget
{
    Q_OBJECT

public:
    static constexpr int segmentWidth = layoutSelectorSegmentWidth;
    static constexpr int segmentHeight = layoutSelectorSegmentHeight;

    explicit PdfDistributionSelector(QWidget* parent = nullptr);

    void setSelected(PdfPageDistribution distribution);
    PdfPageDistribution selected() const { return m_selected; }
    QAbstractButton* segment(PdfPageDistribution distribution) const;
    // The segment's tooltip: its label and the action's first shortcut.
    QString hint(PdfPageDistribution distribution) const;
    // Reads the shortcut hints again.
    void refreshHints();

signals:
    void distributionChosen(PdfPageDistribution distribution);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyTheme();

    QButtonGroup* m_group;
    QList<class AutoDismissTooltip*> m_tooltips;
    QMetaObject::Connection m_shortcutsChanged;
    PdfPageDistribution m_selected = PdfPageDistribution::verticalSingle;
};

} // namespace veloran
