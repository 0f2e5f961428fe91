/*
 * An icon button that keeps its icon and tooltip in step with its state. The icon is made for one
 * fill and one colour, so refreshIcon() has to build it again when either changes. The tooltip
 * depends on the action and on the shortcuts found from the button's place in the widget tree. A
 * change of the shortcuts themselves is not noticed here: the owner has to call refreshHint().
 */
#include "app/widgets/app_bar_button.h"

#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/keyboard_shortcuts_scope.h"

#include <QEvent>

namespace veloran {

AppBarButton::AppBarButton(
    IconGlyph glyph, const QString& label, std::optional<AppAction> action, QWidget* parent)
    : QToolButton(parent)
    , m_glyph(glyph)
    , m_label(label)
    , m_action(action)
    , m_tooltip(new AutoDismissTooltip(this, label))
{
    setProperty("iconButton", true);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setFixedSize(buttonSize, buttonSize);
    setIconSize(QSize(glyphSize, glyphSize));
    refreshIcon();
    refreshHint();
}

void AppBarButton::setAction(std::optional<AppAction> action)
{
    if (action == m_action)
        return;
    m_action = action;
    refreshHint();
}

void AppBarButton::setFilled(bool filled)
{
    const IconFill fill = filled ? IconFill::filled : IconFill::outlined;
    if (fill == m_fill)
        return;
    m_fill = fill;
    refreshIcon();
}

void AppBarButton::setLeading(bool leading)
{
    m_leading = leading;
    refreshIcon();
}

QString AppBarButton::tooltipText() const
{
    // Without an action there is no shortcut to look up and the label stands alone.
    return m_action ? KeyboardShortcutsScope::hintFor(this, *m_action, m_label) : m_label;
}

void AppBarButton::refreshHint()
{
    m_tooltip->setMessage(tooltipText());
}

void AppBarButton::refreshIcon()
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    setIcon(glyphIcon(m_glyph, m_fill, m_leading ? colors.onSurface : colors.onSurfaceVariant));
}

bool AppBarButton::event(QEvent* event)
{
    switch (event->type()) {
    // A new parent can bring another shortcut scope and another theme, so both hint and icon are
    // read again.
    case QEvent::ParentChange:
        refreshHint();
        refreshIcon();
        break;
    // The colour is fixed inside the icon, so a palette change does not reach it by itself.
    case QEvent::PaletteChange:
        refreshIcon();
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}

} // namespace veloran
