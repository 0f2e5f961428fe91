#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/app_shortcut.h"
#include "app/shortcuts/shortcut_overrides.h"
#include "app/shortcuts/shortcut_update_notice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PreferencesStore;

// Owns the user's shortcut overrides and everything derived from them: effective shortcuts,
// conflicts, the actions a combination dispatches, hints and update notices.
//
// Only differences from the defaults are stored. An action without an override uses its
// replaceable defaults less those another overlapping action was given by the user; an action
// with an override uses that list less the shortcuts another overlapping action has built in.
// Built-in (locked) shortcuts always stay with their action and are never stored.
//
// Changes update the state and emit `changed()` synchronously, then write the preferences;
// the returned task fails (std::runtime_error) when that write fails, with the change kept.
class VELORAN_APP_CORE_EXPORT KeyboardShortcutsController : public QObject
{
    Q_OBJECT

public:
    static inline const QString overridesKey = QStringLiteral("settings.keyboardShortcuts");
    static inline const QString notifiedKey = QStringLiteral("settings.keyboardShortcuts.notified");

    // The stored overrides, cleaned; unreadable parts are skipped, never reported.
    static ShortcutOverrides readInitialOverrides(const PreferencesStore& preferences);

    // `preferences` is not owned and must outlive the controller.
    KeyboardShortcutsController(const ShortcutOverrides& overrides, PreferencesStore* preferences,
        QObject* parent = nullptr);
    ~KeyboardShortcutsController() override;

    // The effective replaceable shortcuts.
    QList<AppShortcut> shortcutsFor(AppAction action) const;
    // The effective replaceable shortcuts followed by the built-in ones.
    QList<AppShortcut> allShortcutsFor(AppAction action) const;
    // Most specific section first; viewer-handled shortcuts dispatch nothing.
    QList<AppAction> actionsDispatchedBy(const AppShortcut& shortcut) const;
    // Other actions of an overlapping section that have the shortcut.
    QList<AppAction> conflictsFor(AppAction action, const AppShortcut& shortcut) const;
    // The override's shortcuts that another overlapping action has built in.
    QList<AppShortcut> suppressedShortcutsFor(AppAction action) const;
    bool isCustomized(AppAction action) const;
    bool isAtFactoryDefaults() const;
    ShortcutOverrides overrides() const;
    // "text (Ctrl+Q)" with the first effective shortcut, or the text alone when there is none.
    QString hintFor(AppAction action, const QString& text) const;

    QCoro::Task<> setShortcuts(AppAction action, QList<AppShortcut> shortcuts);
    // Takes `shortcut` from the other actions it conflicts with and gives it to `action`, in
    // place of `replaced` or at the end; one notice and one write for all of it.
    QCoro::Task<> assignShortcut(
        AppAction action, AppShortcut shortcut, std::optional<AppShortcut> replaced);
    QCoro::Task<> resetAction(AppAction action);
    QCoro::Task<> resetToFactoryDefaults();
    // Replaces every override; lists equal to the defaults are dropped.
    QCoro::Task<> restoreOverrides(ShortcutOverrides overrides);

    // The notices not taken before; remembers the current ones under `notifiedKey`.
    QList<ShortcutUpdateNotice> takeNewUpdateNotices();

signals:
    void changed();

private:
    struct ShortcutIndex;

    const ShortcutIndex& index() const;
    QList<AppShortcut> computeShortcutsFor(AppAction action) const;
    std::optional<AppAction> customizedOwner(AppAction action, const AppShortcut& shortcut) const;
    void takeBackFactoryShortcuts(AppAction action);
    // Changes the override without telling anyone; answers whether anything changed.
    bool applyShortcuts(AppAction action, const QList<AppShortcut>& shortcuts);
    QList<ShortcutUpdateNotice> updateNotices() const;
    void notify();
    QCoro::Task<> save();

    PreferencesStore* m_preferences;
    ShortcutOverrides m_overrides;
    mutable std::unique_ptr<ShortcutIndex> m_index;
};

} // namespace veloran
