// The user's shortcut overrides as stored in the preferences: read at start-up into the
// shortcuts controller, which every key and menu label asks; then written back and read again
// by the next run.

#include "app/shortcuts/app_action.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "fuzz/fuzz_target.h"
#include "support/memory_preferences_store.h"

using namespace veloran;

namespace {

QList<QList<AppShortcut>> effectiveShortcuts(const KeyboardShortcutsController& controller)
{
    QList<QList<AppShortcut>> all;
    for (const AppAction action : allAppActions())
        all.append(controller.shortcutsFor(action));
    return all;
}

} // namespace

VELORAN_FUZZ_TARGET(shortcut_overrides)
{
    test::MemoryPreferencesStore preferences;
    preferences.setString(
        KeyboardShortcutsController::overridesKey, QString::fromUtf8(fuzz::bytes(data, size)));

    KeyboardShortcutsController controller(
        KeyboardShortcutsController::readInitialOverrides(preferences), &preferences);
    for (const AppAction action : allAppActions()) {
        for (const AppShortcut& shortcut : controller.allShortcutsFor(action)) {
            VELORAN_FUZZ_CHECK(!shortcut.label().isEmpty());
            controller.actionsDispatchedBy(shortcut);
            controller.conflictsFor(action, shortcut);
        }
        controller.suppressedShortcutsFor(action);
        controller.hintFor(action, label(action));
    }

    // Stored again, the overrides read back to the same shortcuts.
    const QList<QList<AppShortcut>> effective = effectiveShortcuts(controller);
    fuzz::await(controller.restoreOverrides(controller.overrides()));
    const KeyboardShortcutsController nextRun(
        KeyboardShortcutsController::readInitialOverrides(preferences), &preferences);
    VELORAN_FUZZ_CHECK(effectiveShortcuts(nextRun) == effective);
}
