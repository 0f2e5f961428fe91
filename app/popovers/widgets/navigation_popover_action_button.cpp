/*
 * Turns the mouse gestures on a tool button into either a normal click or a request for a popover.
 * A left press starts a timer and the release stops it; m_longPressed carries the outcome from the
 * timeout to the release, so that one hold does not also click. The look is derived from m_config
 * by refresh(), which runs again on a new config or a new parent.
 */
#include "app/popovers/widgets/navigation_popover_action_button.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/keyboard_shortcuts_scope.h"

#include <QEvent>
#include <QMouseEvent>

namespace veloran {

QString NavigationPopoverAction::tooltip(const QWidget* context) const
{
    return KeyboardShortcutsScope::hintFor(context, action, label);
}

NavigationPopoverActionButton::NavigationPopoverActionButton(Config config, QWidget* parent)
    : QToolButton(parent)
    , m_config(std::move(config))
    , m_tooltip(new AutoDismissTooltip(this, {}))
{
    setProperty("iconButton", true);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(buttonSize, buttonSize);
    setIconSize(QSize(24, 24));
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        // Releases the button visually, as the hold is over as a click.
        setDown(false);
        openPopover();
    });
    refresh();
}

void NavigationPopoverActionButton::setConfig(Config config)
{
    m_config = std::move(config);
    refresh();
}

bool NavigationPopoverActionButton::opensPopoverNow() const
{
    return m_config.enabled && m_config.opensPopover;
}

QString NavigationPopoverActionButton::tooltipText() const
{
    QString text = m_config.action.tooltip(this);
    if (opensPopoverNow() && m_config.popoverHint)
        text += QLatin1Char('\n') + *m_config.popoverHint;
    return text;
}

void NavigationPopoverActionButton::refresh()
{
    setEnabled(m_config.enabled);
    setAccessibleName(m_config.action.label);
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    setIcon(glyphIcon(m_config.action.icon, IconFill::outlined, colors.onSurfaceVariant));
    m_tooltip->setMessage(tooltipText());
}

// The controller may differ under a new parent, so the old connection is dropped first;
// disconnecting an empty one is harmless.
void NavigationPopoverActionButton::followShortcuts()
{
    disconnect(m_shortcutsChanged);
    if (KeyboardShortcutsController* shortcuts = KeyboardShortcutsScope::maybeOf(this)) {
        m_shortcutsChanged = connect(shortcuts, &KeyboardShortcutsController::changed, this,
            [this] { m_tooltip->setMessage(tooltipText()); });
    }
}

void NavigationPopoverActionButton::openPopover()
{
    // Checked again because setConfig() may have disabled the button or its popover during the
    // hold.
    if (opensPopoverNow())
        emit popoverRequested();
}

bool NavigationPopoverActionButton::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange) {
        followShortcuts();
        refresh();
    }
    return QToolButton::event(event);
}

void NavigationPopoverActionButton::mousePressEvent(QMouseEvent* event)
{
    // Cleared on each press, so a long press whose release never arrived here cannot swallow the
    // next click.
    m_longPressed = false;
    // Handled here because the base class ignores right presses; accepting makes the matching
    // release come to this button.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && opensPopoverNow())
        m_longPress.start();
    QToolButton::mousePressEvent(event);
}

void NavigationPopoverActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release before the 500 ms are up cancels the hold and goes on as an ordinary click.
    m_longPress.stop();
    if (event->button() == Qt::RightButton) {
        event->accept();
        // Dragging off the button before letting go cancels the right click.
        if (rect().contains(event->position().toPoint()))
            openPopover();
        return;
    }
    if (m_longPressed) {
        // The long press was the gesture; its release is no click.
        m_longPressed = false;
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

} // namespace veloran
