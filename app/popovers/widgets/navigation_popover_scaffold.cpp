/*
 * Builds a tabbed panel: a row of checkable tool buttons above a stack of pages, with an optional
 * bar at the bottom. The button group, the button list and the stack share one numbering, the
 * tab's place in the list, and the stack's current index is the only record of which tab is
 * chosen. A click and a call from code both end in setCurrentIndex, which pictures the old page,
 * switches, pictures the new one and lays a transition of the two over the live pages.
 */
#include "app/popovers/widgets/navigation_popover_scaffold.h"

#include "app/popovers/widgets/tab_page_transition.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/icon_glyph_painter.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace veloran {

// With the default adjustment of -8 the bottom is 12 + (-8 / 2) = 8. The integer division rounds
// towards zero, so -7 would give 12 - 3 = 9.
QMargins navigationPopoverTabPadding(int verticalDensityAdjustment)
{
    return QMargins(16, 16, 16, 12 + verticalDensityAdjustment / 2);
}

QWidget* NavigationPopoverScaffold::build(Options options, const Wrapper& wrapper, QWidget* parent)
{
    auto* scaffold = new NavigationPopoverScaffold(std::move(options), parent);
    if (!wrapper)
        return scaffold;
    // The wrapper may return the scaffold itself, another widget around it, or null. Only another
    // widget still needs `parent`, since the scaffold was created with it; null falls back to the
    // bare scaffold.
    QWidget* wrapped = wrapper(scaffold, parent);
    if (wrapped && wrapped != scaffold)
        wrapped->setParent(parent);
    return wrapped ? wrapped : scaffold;
}

// Only the tab list is moved out of `options`; the bottom bar and the initial index are still read
// from it further down.
NavigationPopoverScaffold::NavigationPopoverScaffold(Options options, QWidget* parent)
    : QWidget(parent)
    , m_tabs(std::move(options.tabs))
    , m_group(new QButtonGroup(this))
    , m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("navigationPopoverScaffold"));
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tabBar = new QWidget(this);
    tabBar->setObjectName(QStringLiteral("navigationPopoverTabs"));
    // The transparent 3px border reserves the place of the checked tab's underline, so choosing a
    // tab changes a colour and not the button's size. The colours are written with their alpha
    // because the hover colour is only 8% opaque.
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
    m_group->setExclusive(true);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const NavigationPopoverTab& tab = m_tabs.at(i);
        auto* button = new QToolButton(tabBar);
        // A single & in a button's text marks a mnemonic and is not drawn, so "Q&A" has to be set
        // as "Q&&A".
        button->setText(QString(tab.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setAccessibleName(tab.label);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setFont(typeScaleFont(TypeScale::titleSmall, button->font()));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::TabFocus);
        // The tab's index serves as the button's id, so idClicked delivers a page index directly.
        m_group->addButton(button, i);
        tabRow->addWidget(button);
        m_tabButtons.append(button);
        // The page has no parent until the stack adopts it in addWidget. A tab without a body
        // still gets an empty page, which keeps page i the page of tab i.
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(navigationPopoverTabPadding());
        if (tab.body)
            pageLayout->addWidget(tab.body);
        m_pages->addWidget(page);
    }
    // idClicked follows clicks and not setChecked, so a change made in code does not emit
    // tabTapped. A click on the tab already chosen emits tabTapped alone, since setCurrentIndex
    // returns early.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        setCurrentIndex(index);
        emit tabTapped(index);
    });
    column->addWidget(tabBar);
    column->addWidget(m_pages, 1);
    if (options.bottomBar)
        column->addWidget(options.bottomBar);

    // With three tabs an initial index of 7 becomes 2, and -1 becomes 0. Without tabs `last` is 0,
    // which keeps the bounds in order.
    const int last = qMax(0, int(m_tabs.size()) - 1);
    const int first = qBound(0, options.initialIndex, last);
    if (!m_tabButtons.isEmpty())
        m_tabButtons.at(first)->setChecked(true);
    m_pages->setCurrentIndex(first);
    refreshTabStop();
    refreshTabIcons();
}

void NavigationPopoverScaffold::refreshTabStop()
{
    // The tabs are one stop of the Tab key, on the chosen tab; the arrows move between them
    // (as between the buttons of any exclusive group) and choose as they go.
    for (int i = 0; i < m_tabButtons.size(); ++i)
        m_tabButtons.at(i)->setFocusPolicy(i == currentIndex() ? Qt::TabFocus : Qt::NoFocus);
}

int NavigationPopoverScaffold::currentIndex() const
{
    return m_pages->currentIndex();
}

// The QPointer turns null by itself when a finished slide deletes itself.
TabPageTransition* NavigationPopoverScaffold::transition() const
{
    return m_transition;
}

int NavigationPopoverScaffold::count() const
{
    return int(m_tabs.size());
}

void NavigationPopoverScaffold::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    const int previous = currentIndex();
    // A slide needs pages that are on screen and have a size. The leaving page must be pictured
    // now, while it is still the current one.
    const bool slide = m_pages->isVisible() && !m_pages->size().isEmpty();
    const QPixmap leaving = slide ? pagePicture(m_pages->currentWidget()) : QPixmap();
    m_tabButtons.at(index)->setChecked(true);
    m_pages->setCurrentIndex(index);
    refreshTabStop();
    if (slide) {
        // The chosen page is live at once; the slide is only painted over it.
        delete m_transition;
        // Going from tab 0 to tab 2 counts as forward, from 2 to 1 as backward.
        m_transition = new TabPageTransition(
            leaving, pagePicture(m_pages->currentWidget()), index > previous, m_pages, this);
    }
    refreshTabIcons();
    emit currentIndexChanged(index);
}

// The colour is part of the icon, so the style sheet's checked state cannot change it; the icons
// are rebuilt instead.
void NavigationPopoverScaffold::refreshTabIcons()
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        const bool selected = i == currentIndex();
        m_tabButtons.at(i)->setIcon(
            glyphIcon(m_tabs.at(i).icon, selected ? IconFill::filled : IconFill::outlined,
                selected ? colors.primary : colors.onSurfaceVariant));
    }
}

// At a pixel ratio of 2 a page of 600 × 400 gets a picture of 1200 × 800 pixels that still draws
// as 600 × 400. Only the page's children are rendered, so the popover's colour is filled in first;
// otherwise the live page would show through the slide.
QPixmap NavigationPopoverScaffold::pagePicture(QWidget* page) const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(page->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(popoverBackgroundColor(appThemeOf(this)));
    page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

void NavigationPopoverScaffold::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), popoverBackgroundColor(appThemeOf(this)));
}

} // namespace veloran
