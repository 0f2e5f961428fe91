/*
 * Builds a tabbed popover page: a row of tab buttons, a stack with one page per tab, and an
 * optional bottom bar. Tab i, button id i and page i share the same index, and the stack's current
 * index is the one record of the selection. A click goes through the button group to
 * setCurrentIndex(), which switches the page, recolours the icons and emits currentIndexChanged.
 */
#include "app/controls/popover/navigation_popover_scaffold.h"

#include "app/theme/app_theme.h"
#include "app/theme/typography.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace veloran {

// Only the bottom edge follows the density, by half the adjustment in integer division: 4 gives
// 14, 5 also gives 14, and -4 gives 10.
QMargins navigationPopoverTabPadding(int verticalDensityAdjustment)
{
    return QMargins(16, 16, 16, 12 + verticalDensityAdjustment / 2);
}

// Returns the widget to insert in the popover: the scaffold itself, or what the wrapper made of
// it. A wrapped widget is given the same parent the scaffold would have had.
QWidget* NavigationPopoverScaffold::build(Options options, const Wrapper& wrapper, QWidget* parent)
{
    auto* scaffold = new NavigationPopoverScaffold(std::move(options), parent);
    if (!wrapper)
        return scaffold;
    QWidget* wrapped = wrapper(scaffold, parent);
    if (wrapped && wrapped != scaffold)
        wrapped->setParent(parent);
    // A wrapper that returns null falls back to the bare scaffold.
    return wrapped ? wrapped : scaffold;
}

// Only onTabTap and tabs are moved out of options, so bottomBar and initialIndex can still be read
// further down.
NavigationPopoverScaffold::NavigationPopoverScaffold(Options options, QWidget* parent)
    : QWidget(parent)
    , onTabTap_(std::move(options.onTabTap))
    , tabs_(std::move(options.tabs))
    , group_(new QButtonGroup(this))
    , pages_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("navigationPopoverScaffold"));
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tabBar = new QWidget(this);
    tabBar->setObjectName(QStringLiteral("navigationPopoverTabs"));
    tabBar->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-bottom: 3px solid transparent;"
                       " background: transparent; color: %1; padding: 6px 0px 3px 0px; }"
                       "QToolButton:hover { background: %3; }"
                       "QToolButton:checked { color: %2; border-bottom-color: %2; }")
            .arg(colors.onSurfaceVariant.name(QColor::HexArgb),
                colors.primary.name(QColor::HexArgb),
                withOpacity(colors.onSurface, 0.08).name(QColor::HexArgb)));
    auto* tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    group_->setExclusive(true);
    for (int i = 0; i < tabs_.size(); ++i) {
        const NavigationPopoverTab& tab = tabs_.at(i);
        auto* button = new QToolButton(tabBar);
        // Qt reads a single & in button text as a mnemonic marker, so "A & B" is passed as "A &&
        // B" to show as written. The accessible name takes the label unchanged.
        button->setText(QString(tab.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setAccessibleName(tab.label);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setFont(typeScaleFont(TypeScale::titleSmall, button->font()));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::TabFocus);
        group_->addButton(button, i);
        tabRow->addWidget(button);
        tabButtons_.append(button);
        // The page is added even when the tab has no body; skipping it would shift the indexes of
        // the pages after it.
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(navigationPopoverTabPadding());
        if (tab.body)
            pageLayout->addWidget(tab.body);
        pages_->addWidget(page);
    }
    // A click on the tab already shown changes nothing in setCurrentIndex(), yet onTabTap_ still
    // hears of it.
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
        setCurrentIndex(index);
        if (onTabTap_)
            onTabTap_(index);
    });
    column->addWidget(tabBar);
    column->addWidget(pages_, 1);
    if (options.bottomBar)
        column->addWidget(options.bottomBar);

    // Clamps the initial index: with 3 tabs, 7 becomes 2 and -1 becomes 0. With no tabs both
    // values are 0 and no button is checked.
    const int last = qMax(0, int(tabs_.size()) - 1);
    const int first = qBound(0, options.initialIndex, last);
    if (!tabButtons_.isEmpty())
        tabButtons_.at(first)->setChecked(true);
    // Set on the stack directly, so the initial selection emits no currentIndexChanged.
    pages_->setCurrentIndex(first);
    refreshTabIcons();
}

int NavigationPopoverScaffold::currentIndex() const
{
    return pages_->currentIndex();
}

int NavigationPopoverScaffold::count() const
{
    return int(tabs_.size());
}

// Ignores an index that is out of range or already current. Checking a button from code does not
// emit idClicked, so onTabTap_ runs for clicks alone.
void NavigationPopoverScaffold::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    tabButtons_.at(index)->setChecked(true);
    pages_->setCurrentIndex(index);
    // Has to follow the page change, since the icons take their selected state from
    // currentIndex().
    refreshTabIcons();
    emit currentIndexChanged(index);
}

void NavigationPopoverScaffold::refreshTabIcons()
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    for (int i = 0; i < tabButtons_.size(); ++i) {
        const bool selected = i == currentIndex();
        tabButtons_.at(i)->setIcon(
            glyphIcon(tabs_.at(i).icon, selected ? IconFill::filled : IconFill::outlined,
                selected ? colors.primary : colors.onSurfaceVariant));
    }
}

void NavigationPopoverScaffold::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), popoverBackgroundColor(appThemeOf(this)));
}

} // namespace veloran
