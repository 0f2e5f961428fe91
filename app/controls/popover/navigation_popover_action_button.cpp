/*
 * A tool button with two actions: a click runs config_.onPressed, while a right click or a long
 * press opens a popover through config_.onOpenPopover. A left press starts a timer; if it fires
 * before the release, the popover opens and longPressed_ makes that release count for nothing
 * more. refresh() derives the name, icon and tooltip from config_, and runs on construction, on a
 * new config and on a change of parent.
 */
#include "app/controls/popover/navigation_popover_action_button.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/keyboard_shortcuts_scope.h"
#include "app/controls/auto_dismiss_tooltip.h"
#include "app/theme/app_theme.h"
#include "engine/async.h"

#include <QEvent>
#include <QMouseEvent>

namespace veloran {

QString NavigationPopoverAction::tooltip(const QWidget* context) const
{
    return KeyboardShortcutsScope::hintFor(context, action, label);
}

NavigationPopoverActionButton::NavigationPopoverActionButton(Config config, QWidget* parent)
    : QToolButton(parent)
    , config_(std::move(config))
    , tooltip_(new AutoDismissTooltip(this, {}))
{
    setProperty("iconButton", true);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(buttonSize, buttonSize);
    setIconSize(QSize(24, 24));
    longPress_.setSingleShot(true);
    longPress_.setInterval(longPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] {
        // Set before the popover opens, so the release that follows is swallowed by
        // mouseReleaseEvent(); setDown(false) ends the pressed look while the mouse button is
        // still held.
        longPressed_ = true;
        setDown(false);
        openPopover();
    });
    connect(this, &QToolButton::clicked, this, [this] {
        if (config_.enabled && config_.onPressed)
            detach(config_.onPressed());
    });
    refresh();
}

void NavigationPopoverActionButton::setConfig(Config config)
{
    config_ = std::move(config);
    refresh();
}

// Empty when the button is disabled or has no popover, so callers test the result instead of
// checking config_.enabled themselves.
std::function<void(QWidget*)> NavigationPopoverActionButton::extraAction() const
{
    return config_.enabled ? config_.onOpenPopover : std::function<void(QWidget*)>();
}

QString NavigationPopoverActionButton::tooltipText() const
{
    QString text = config_.action.tooltip(this);
    if (extraAction() && config_.popoverHint)
        text += QLatin1Char('\n') + *config_.popoverHint;
    return text;
}

void NavigationPopoverActionButton::refresh()
{
    setEnabled(config_.enabled);
    setAccessibleName(config_.action.label);
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    setIcon(glyphIcon(config_.action.icon, IconFill::outlined, colors.onSurfaceVariant));
    tooltip_->setMessage(tooltipText());
}

// Drops the old connection first, so moving between parents never leaves two controllers updating
// the tooltip. With no controller in scope the tooltip keeps its last text.
void NavigationPopoverActionButton::followShortcuts()
{
    disconnect(shortcutsChanged_);
    if (KeyboardShortcutsController* shortcuts = KeyboardShortcutsScope::maybeOf(this)) {
        shortcutsChanged_ = connect(shortcuts, &KeyboardShortcutsController::changed, this,
            [this] { tooltip_->setMessage(tooltipText()); });
    }
}

void NavigationPopoverActionButton::openPopover()
{
    if (const auto extra = extraAction())
        extra(this);
}

bool NavigationPopoverActionButton::event(QEvent* event)
{
    // The shortcut scope and the theme are looked up from this widget, so a new parent can change
    // both.
    if (event->type() == QEvent::ParentChange) {
        followShortcuts();
        refresh();
    }
    return QToolButton::event(event);
}

void NavigationPopoverActionButton::mousePressEvent(QMouseEvent* event)
{
    // Clears a flag left over from a long press whose release never arrived here.
    longPressed_ = false;
    if (event->button() == Qt::RightButton) {
        // Kept from the base class; the popover opens on release, and only if the pointer is still
        // over the button.
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && extraAction())
        longPress_.start();
    QToolButton::mousePressEvent(event);
}

void NavigationPopoverActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Stopped before anything else, so a release ahead of the timeout stays an ordinary click.
    longPress_.stop();
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (rect().contains(event->position().toPoint()))
            openPopover();
        return;
    }
    if (longPressed_) {
        // The long press was the gesture; its release is no click.
        longPressed_ = false;
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

} // namespace veloran
