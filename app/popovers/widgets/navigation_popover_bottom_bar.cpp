/*
 * Builds a bar of fixed height whose widgets are centred in a row, and keeps its zoom and paging
 * buttons up to date. One constructor takes finished widgets; the other delegates to it with none,
 * then creates the buttons, connects their callbacks and adds them in two groups. The buttons
 * start disabled. Later changes copy a button's config, alter one field and hand it back through
 * setConfig(), which refreshes the button.
 */
#include "app/popovers/widgets/navigation_popover_bottom_bar.h"

#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/theme/icon_glyph.h"
#include "app/widgets/app_theme.h"
#include "engine/async.h"

#include <QHBoxLayout>
#include <QPainter>

namespace veloran {

namespace {

struct ButtonLook
{
    IconGlyph icon;
    const char* label;
};

// Indexed by NavigationBarButton.
const ButtonLook buttonLooks[] = {
    {IconGlyph {0xE8FF}, "Zoom In"},
    {IconGlyph {0xE900}, "Zoom Out"},
    {IconGlyph {0xE5DC}, "First Page"},
    {IconGlyph {0xF46B, true}, "Previous Page"},
    {IconGlyph {0xF46A, true}, "Next Page"},
    {IconGlyph {0xE5DD, true}, "Last Page"},
};

bool isZoom(NavigationBarButton which)
{
    return which == NavigationBarButton::zoomIn || which == NavigationBarButton::zoomOut;
}

} // namespace

NavigationPopoverBottomBar::NavigationPopoverBottomBar(
    AppActionCallbacks actions, const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent)
    , m_handlers(new AppActionHandlers(this, std::move(actions), true, false))
{
    setObjectName(QStringLiteral("navigationPopoverBottomBar"));
    setFixedHeight(barHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addStretch(1);
    m_row->addStretch(1);
    addChildren(children);
}

NavigationPopoverBottomBar::NavigationPopoverBottomBar(
    NavigationBarButtons buttons, AppActionCallbacks actions, QWidget* parent)
    : NavigationPopoverBottomBar(std::move(actions), {}, parent)
{
    // Moved into the member before the loop, which reads it to decide whether the zoom buttons
    // open a popover.
    m_openZoomPopover = std::move(buttons.openZoomPopover);
    QList<QWidget*> zoomGroup;
    QList<QWidget*> pagingGroup;
    // The position in the array is the NavigationBarButton value, and it also indexes buttonLooks
    // and m_buttons, so all of them must keep the same order.
    for (size_t i = 0; i < buttons.buttons.size(); ++i) {
        const auto which = NavigationBarButton(i);
        NavigationPopoverActionButton::Config config;
        config.action = {buttonLooks[i].icon, QString::fromUtf8(buttonLooks[i].label),
            buttons.buttons[i].action};
        if (isZoom(which)) {
            config.opensPopover = bool(m_openZoomPopover);
            // Set even without a popover callback; the tooltip shows it only while opensPopover
            // holds, so setZoomPopoverAllowed() needs to switch just that flag.
            config.popoverHint = QStringLiteral("Hold or right-click to set the zoom.");
        }
        auto* button = new NavigationPopoverActionButton(std::move(config));
        // An empty callback leaves the click unconnected.
        if (auto onPressed = std::move(buttons.buttons[i].onPressed)) {
            connect(button, &NavigationPopoverActionButton::clicked, this,
                [onPressed = std::move(onPressed)] { detach(onPressed()); });
        }
        // Connected for the paging buttons too, but their configs are built with opensPopover
        // false, so they do not emit it.
        connect(button, &NavigationPopoverActionButton::popoverRequested, this, [this, button] {
            if (m_openZoomPopover)
                m_openZoomPopover(button);
        });
        m_buttons.append(button);
        (isZoom(which) ? zoomGroup : pagingGroup).append(button);
        // The extra widget lands between Previous Page and Next Page. It stays out of m_buttons,
        // whose indexes must match the enum.
        if (which == NavigationBarButton::previousPage && buttons.afterPreviousPage)
            pagingGroup.append(buttons.afterPreviousPage);
    }
    QList<QWidget*> children;
    if (buttons.lead)
        children << buttons.lead << navigationPopoverBarGap(groupGap);
    children << new NavigationPopoverButtonGroup(zoomGroup) << navigationPopoverBarGap(groupGap)
             << new NavigationPopoverButtonGroup(pagingGroup);
    if (buttons.endGap > 0)
        children << navigationPopoverBarGap(buttons.endGap);
    addChildren(children);
}

// Keeps the given order, also over repeated calls. With just the two stretches the count is 2 and
// the first child goes to index 1; the next sees 3 and goes to index 2.
void NavigationPopoverBottomBar::addChildren(const QList<QWidget*>& children)
{
    // Between the two stretches that centre the row.
    for (QWidget* child : children)
        m_row->insertWidget(m_row->count() - 1, child);
}

// Null when the bar was built from finished widgets, because m_buttons is then empty; the setters
// below rely on this.
NavigationPopoverActionButton* NavigationPopoverBottomBar::button(NavigationBarButton which) const
{
    return m_buttons.value(int(which));
}

NavigationPopoverActionButton* NavigationPopoverBottomBar::button(AppAction action) const
{
    for (NavigationPopoverActionButton* b : m_buttons) {
        if (b->config().action.action == action)
            return b;
    }
    return nullptr;
}

void NavigationPopoverBottomBar::setButtonEnabled(NavigationBarButton which, bool enabled)
{
    NavigationPopoverActionButton* b = button(which);
    // An unchanged state returns early, which spares the button a rebuild of its icon and tooltip.
    if (!b || b->config().enabled == enabled)
        return;
    NavigationPopoverActionButton::Config config = b->config();
    config.enabled = enabled;
    b->setConfig(std::move(config));
}

// Allowing has no effect without a callback to open the popover. The buttons' enabled state is
// left alone.
void NavigationPopoverBottomBar::setZoomPopoverAllowed(bool allowed)
{
    for (const NavigationBarButton which :
        {NavigationBarButton::zoomIn, NavigationBarButton::zoomOut}) {
        NavigationPopoverActionButton* b = button(which);
        const bool opens = allowed && m_openZoomPopover;
        if (!b || b->config().opensPopover == opens)
            continue;
        NavigationPopoverActionButton::Config config = b->config();
        config.opensPopover = opens;
        b->setConfig(std::move(config));
    }
}

void NavigationPopoverBottomBar::paintEvent(QPaintEvent*)
{
    // The theme is looked up on each paint, so a repaint is enough to pick up new colours.
    QPainter(this).fillRect(rect(), popoverBackgroundColor(appThemeOf(this)));
}

// Handing a button its own config changes no setting but makes it refresh. setConfig() takes its
// argument by value, so the config is copied before the member is overwritten.
void NavigationPopoverBottomBar::showEvent(QShowEvent* event)
{
    // The buttons are built before the bar is placed under its theme.
    for (NavigationPopoverActionButton* b : m_buttons)
        b->setConfig(b->config());
    QWidget::showEvent(event);
}

NavigationPopoverButtonGroup::NavigationPopoverButtonGroup(
    const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* child : children)
        row->addWidget(child);
    // A fixed width leaves spare room to the bar's outer stretches instead of spreading the
    // buttons apart.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

// The gap has no parent until a layout takes it, so the caller must add it to one or delete it.
QWidget* navigationPopoverBarGap(int width)
{
    auto* spacer = new QWidget;
    spacer->setFixedSize(width, 1);
    return spacer;
}

} // namespace veloran
