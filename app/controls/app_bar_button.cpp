/*
 * Builds a flat, fixed-size icon button. Its icon is drawn from a glyph, a fill and a theme
 * colour; its tooltip comes from the shortcuts scope when the button has an action and is the
 * plain label otherwise. Both are looked up from the button itself, so event() redoes them when
 * the parent changes, and the icon alone when the palette changes.
 */
#include "app/controls/app_bar_button.h"

#include "app/controls/auto_dismiss_tooltip.h"
#include "app/shortcuts/keyboard_shortcuts_scope.h"
#include "app/theme/app_theme.h"

#include <QEvent>

namespace veloran {

AppBarButton::AppBarButton(
    IconGlyph glyph, const QString& label, std::optional<AppAction> action, QWidget* parent)
    : QToolButton(parent)
    , glyph_(glyph)
    , label_(label)
    , action_(action)
    , tooltip_(new AutoDismissTooltip(this, label))
{
    setProperty("iconButton", true);
    setAutoRaise(true);
    // Tab reaches the button but a click does not focus it, so a click leaves the focus where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setFixedSize(buttonSize, buttonSize);
    setIconSize(QSize(glyphSize, glyphSize));
    refreshIcon();
    refreshHint();
}

void AppBarButton::setFilled(bool filled)
{
    const IconFill fill = filled ? IconFill::filled : IconFill::outlined;
    if (fill == fill_)
        return;
    fill_ = fill;
    refreshIcon();
}

void AppBarButton::setLeading(bool leading)
{
    leading_ = leading;
    refreshIcon();
}

QString AppBarButton::tooltipText() const
{
    return action_ ? KeyboardShortcutsScope::hintFor(this, *action_, label_) : label_;
}

void AppBarButton::refreshHint()
{
    tooltip_->setMessage(tooltipText());
}

void AppBarButton::refreshIcon()
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    setIcon(glyphIcon(glyph_, fill_, leading_ ? colors.onSurface : colors.onSurfaceVariant));
}

bool AppBarButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Both lookups start at this widget, so what the constructor found may not hold under a
        // new parent.
        refreshHint();
        refreshIcon();
        break;
    case QEvent::PaletteChange:
        refreshIcon();
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}

} // namespace veloran
