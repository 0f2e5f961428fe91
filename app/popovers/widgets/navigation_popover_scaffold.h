#pragma once

#include "app/app_export.h"
#include "app/theme/icon_glyph.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QPixmap;
class QStackedWidget;
class QToolButton;

namespace veloran {

class TabPageTransition;

// One tab of a navigation popover: its icon above its label, and the page shown while selected.
struct NavigationPopoverTab
{
    IconGlyph icon;
    QString label;
    QWidget* body = nullptr; // reparented into the scaffold
};

// Vertical size adjustment of the compact desktop density the theme uses.
inline constexpr int navigationPopoverDensityAdjustment = -8;

// The padding of every tab page: 16 left, top and right, and 12 plus half the density's
// vertical adjustment at the bottom.
VELORAN_APP_EXPORT QMargins navigationPopoverTabPadding(
    int verticalDensityAdjustment = navigationPopoverDensityAdjustment);

// The frame shared by the document and web navigation popovers: a 660 × 520 panel (less only
// when the window cannot hold it) with a tab bar on top, the selected tab's page and a bottom
// bar. The scaffold is its own tab controller.
class VELORAN_APP_EXPORT NavigationPopoverScaffold : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 660;
    static constexpr int panelHeight = 520;

    struct Options
    {
        // In display order; at least one.
        QList<NavigationPopoverTab> tabs;
        QWidget* bottomBar = nullptr;
        // Clamped into the tabs.
        int initialIndex = 0;
    };
    // Wraps the finished scaffold (for example to bind keys that select tabs); what it returns,
    // made a child of `parent`, is what the panel shows.
    using Wrapper = std::function<QWidget*(NavigationPopoverScaffold* scaffold, QWidget* parent)>;

    // The scaffold as `wrapper` returns it; the scaffold itself without a wrapper.
    static QWidget* build(Options options, const Wrapper& wrapper, QWidget* parent);

    explicit NavigationPopoverScaffold(Options options, QWidget* parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    int count() const;
    QList<QToolButton*> tabButtons() const { return m_tabButtons; }
    // The slide between two pages while it runs, else null.
    TabPageTransition* transition() const;

    QSize sizeHint() const override { return {panelWidth, panelHeight}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    void currentIndexChanged(int index);
    // The user tapped the tab at `index`, and it is now selected.
    void tabTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTabStop();
    void refreshTabIcons();
    QPixmap pagePicture(QWidget* page) const;

    QList<NavigationPopoverTab> m_tabs;
    QList<QToolButton*> m_tabButtons;
    QButtonGroup* m_group;
    QStackedWidget* m_pages;
    QPointer<TabPageTransition> m_transition;
};

} // namespace veloran
