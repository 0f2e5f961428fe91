#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/widgets/app_action_handlers.h"

#include <QList>
#include <QSize>
#include <QWidget>
#include <array>
#include <functional>
#include <qcoro/qcorotask.h>

class QHBoxLayout;

namespace veloran {

class NavigationPopoverActionButton;

// A document's bar holds a layout selector of three segments; a web page's bar keeps an empty
// place of the same size, so the buttons of both bars line up.
inline constexpr int layoutSelectorSegmentWidth = 48;
inline constexpr int layoutSelectorSegmentHeight = 40;
inline constexpr int layoutSelectorSegmentCount = 3;
inline constexpr QSize layoutSelectorSize()
{
    return {layoutSelectorSegmentWidth * layoutSelectorSegmentCount, layoutSelectorSegmentHeight};
}

// The zoom and paging buttons of a navigation popover's bar, in the order the bar shows them.
enum class NavigationBarButton { zoomIn, zoomOut, firstPage, previousPage, nextPage, lastPage };

// What the zoom and paging buttons of a bar do.
struct NavigationBarButtons
{
    struct Button
    {
        AppAction action;
        std::function<QCoro::Task<>()> onPressed;
    };

    // The leftmost widget (the distribution selector, or a place of its size).
    QWidget* lead = nullptr;
    // Indexed by NavigationBarButton.
    std::array<Button, 6> buttons;
    // A long press or right click on Zoom In or Zoom Out, while allowed.
    std::function<void(QWidget* anchor)> openZoomPopover;
    // Between Previous Page and Next Page (the document's page field).
    QWidget* afterPreviousPage = nullptr;
    // After the paging group.
    int endGap = 0;
};

// The bottom bar of a navigation popover: 64 high, its children in one centred row. It answers
// `actions` from the keyboard while its popover's route is the current one.
class VELORAN_APP_EXPORT NavigationPopoverBottomBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 64;
    static constexpr int groupGap = 32;

    NavigationPopoverBottomBar(
        AppActionCallbacks actions, const QList<QWidget*>& children, QWidget* parent = nullptr);
    // The bar both navigation popovers show: the lead, 32, Zoom In and Zoom Out, 32, and First,
    // Previous, Next and Last Page, all disabled until told otherwise.
    NavigationPopoverBottomBar(
        NavigationBarButtons buttons, AppActionCallbacks actions, QWidget* parent = nullptr);

    AppActionHandlers* handlers() const { return m_handlers; }

    // The bar's zoom and paging buttons (none for the bar of plain children).
    NavigationPopoverActionButton* button(NavigationBarButton which) const;
    NavigationPopoverActionButton* button(AppAction action) const;
    const QList<NavigationPopoverActionButton*>& buttons() const { return m_buttons; }
    void setButtonEnabled(NavigationBarButton which, bool enabled);
    void setZoomPopoverAllowed(bool allowed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void addChildren(const QList<QWidget*>& children);

    AppActionHandlers* m_handlers;
    QHBoxLayout* m_row;
    QList<NavigationPopoverActionButton*> m_buttons;
    std::function<void(QWidget*)> m_openZoomPopover;
};

// A tight row of popover buttons, 4 apart.
class VELORAN_APP_EXPORT NavigationPopoverButtonGroup : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spacing = 4;

    explicit NavigationPopoverButtonGroup(
        const QList<QWidget*>& children, QWidget* parent = nullptr);
};

// An empty space of `width` between a bar's groups.
VELORAN_APP_EXPORT QWidget* navigationPopoverBarGap(int width);

} // namespace veloran
