#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_shortcut.h"

#include <QCborMap>
#include <QString>
#include <optional>

namespace veloran {

// The one-character key equivalent a macOS menu item uses for the key: the function-key
// characters (U+F700 range) for arrows, Delete, Home, End, paging and F1-F24, " " for Space,
// else the key's single-character label in lower case. None for keys without one (Enter,
// Tab, Escape, Backspace).
VELORAN_APP_CORE_EXPORT std::optional<QString> macKeyEquivalent(qint64 key);

// The arguments of "setSettingsShortcut": {"keyEquivalent": string, "modifiers": [ "command",
// "control", "option", "shift" for the flags set, in this order ]}. An empty key equivalent
// and no modifiers for no shortcut or a key without a key equivalent.
VELORAN_APP_CORE_EXPORT QCborMap macMenuShortcutArguments(
    const std::optional<AppShortcut>& shortcut);

} // namespace veloran
