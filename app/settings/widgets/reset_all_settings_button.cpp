/*
 * Shows a tool button that resets all settings once the user confirms. A click and the keyboard
 * action both lead to confirmAndReset(), which starts a detached coroutine that shows the dialog
 * and then runs the reset. Changes in the settings or the theme lead to refresh(), which redraws
 * the icon, updates the tooltip and decides whether button and action are enabled.
 */
#include "app/settings/widgets/reset_all_settings_button.h"

#include "app/settings/widgets/settings_resetter_scope.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/theme/icon_glyph.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/confirmation_dialog.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/settings_change_follower.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/theme_follower.h"
#include "engine/async.h"

#include <QPointer>

namespace veloran {

namespace {

constexpr char32_t resetGlyph = 0xE8BA;

// The button may be destroyed while the dialog is open, so it is held by a QPointer and tested
// again after the wait. The snack host is looked up beforehand and guarded in the same way.
QCoro::Task<> confirmAndResetAll(QPointer<QWidget> button)
{
    QPointer<SnackMessageHost> snacks = SnackMessageHost::maybeOf(button);
    const bool confirmed = co_await showConfirmationDialog(button,
        {QStringLiteral("Reset all settings?"),
            QStringLiteral("Every setting will go back to its default value. Dark Mode "
                           "will follow your system's appearance again."),
            QStringLiteral("Reset")});
    if (!confirmed || !button)
        co_return;
    // The controllers are looked up only after the answer, so none of them is held across the
    // dialog.
    std::optional<SettingsResetter> resetter = maybeSettingsResetterOf(button);
    if (!resetter)
        co_return;
    // A pending group "Undo" would no longer make sense.
    if (snacks)
        snacks->hideCurrentMessage();
    co_await resetter->resetAll();
}

} // namespace

ResetAllSettingsButton::ResetAllSettingsButton(QWidget* parent)
    : QToolButton(parent)
    , m_handlers(new AppActionHandlers(
          this, {{AppAction::resetAllSettings, [this] { confirmAndReset(); }}}, false, false))
{
    setObjectName(QStringLiteral("resetAllSettingsButton"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    new AutoDismissTooltip(this, QStringLiteral("Reset All Settings"));
    connect(this, &QToolButton::clicked, this, &ResetAllSettingsButton::confirmAndReset);
    auto* follower = new SettingsChangeFollower(this);
    connect(follower, &SettingsChangeFollower::changed, this, [this] { refresh(); });
    connect(follower, &SettingsChangeFollower::lookedUp, this, [this] { refresh(); });
    // The signals are connected first, so that anything emitted during the look-up already reaches
    // refresh().
    follower->lookUp();
    followTheme(this, [this](const AppTheme&) { refresh(); });
}

void ResetAllSettingsButton::confirmAndReset()
{
    if (isEnabled())
        detach(confirmAndResetAll(QPointer<QWidget>(this)));
}

void ResetAllSettingsButton::refresh()
{
    const AppTheme& theme = appThemeOf(this);
    setIcon(glyphIcon(IconGlyph {resetGlyph, layoutDirection() == Qt::RightToLeft},
        IconFill::outlined, theme.colorScheme.onSurfaceVariant, theme.disabledColor()));
    const QString tooltip = KeyboardShortcutsScope::hintFor(
        this, AppAction::resetAllSettings, QStringLiteral("Reset All Settings"));
    setAccessibleName(tooltip);
    if (auto* tip = findChild<AutoDismissTooltip*>())
        tip->setMessage(tooltip);
    // Without a complete set of controllers there is no resetter, and the button is disabled just
    // as when everything is at its defaults.
    const std::optional<SettingsResetter> resetter = maybeSettingsResetterOf(this);
    const bool enabled = resetter && !resetter->isEverythingAtFactoryDefaults();
    setEnabled(enabled);
    m_handlers->setEnabled(enabled);
}

} // namespace veloran
