#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/app_action_section.h"
#include "app/shortcuts/app_shortcut.h"

#include <QList>
#include <QString>
#include <optional>

namespace veloran {

class KeyboardShortcutsController;

// What the Keyboard Shortcuts dialog's search field asks for.
struct ShortcutSearch
{
    // The field's text, matched against the actions' names outside shortcut mode.
    QString text;
    // Shortcut mode: the field takes a key combination instead of a name.
    bool byShortcut = false;
    // The combination typed in shortcut mode, once there is one.
    std::optional<AppShortcut> shortcut;
};

// One section's actions that a search keeps, in their order.
struct ShortcutListSection
{
    AppActionSection section;
    QList<AppAction> actions;

    bool operator==(const ShortcutListSection&) const = default;
};

// The sections and actions listed for `search`, in the dialog's order, sections without a kept
// action left out. A typed combination keeps the actions it is bound to, built-in ones included;
// shortcut mode keeps everything until a combination is typed; otherwise an action stays when
// the text occurs in its name, accents and case aside (blank text keeps everything).
VELORAN_APP_CORE_EXPORT QList<ShortcutListSection> filteredShortcutList(
    const KeyboardShortcutsController& controller, const ShortcutSearch& search);

} // namespace veloran
