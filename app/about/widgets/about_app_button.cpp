#include "app/about/widgets/about_app_button.h"

#include "app/about/widgets/about_app_dialog.h"
#include "app/shortcuts/app_action.h"
#include "app/theme/icon_glyph.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/theme_follower.h"
#include "engine/async.h"

#include <QEvent>

namespace veloran {

namespace {
constexpr char32_t aboutGlyph = 0xE88E;
}

AboutAppButton::AboutAppButton(AboutAppDialogServices services, QWidget* parent)
    : QToolButton(parent)
    , m_services(std::move(services))
    , m_tooltip(new AutoDismissTooltip(this, QString()))
{
    setObjectName(QStringLiteral("aboutAppButton"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setAccessibleName(QStringLiteral("About Veloran"));
    // Made before it joins the app bar: the icon takes its colour once it is there, and again
    // whenever the theme changes.
    followTheme(this, [this](const AppTheme& theme) {
        setIcon(glyphIcon(
            IconGlyph {aboutGlyph, false}, IconFill::outlined, theme.colorScheme.onSurfaceVariant));
    });
    connect(this, &QToolButton::clicked, this,
        [this] { detach(showAboutAppDialog(this, m_services)); });
    refreshTooltip();
}

bool AboutAppButton::event(QEvent* event)
{
    // The hint names the current shortcut: read it whenever the tooltip is about to show.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Show)
        refreshTooltip();
    return QToolButton::event(event);
}

void AboutAppButton::refreshTooltip()
{
    m_tooltip->setMessage(
        KeyboardShortcutsScope::hintFor(this, AppAction::about, QStringLiteral("About Veloran")));
}

} // namespace veloran
