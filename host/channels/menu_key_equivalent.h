#pragma once

#include "host/host_export.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

namespace veloran {

// Turns a menu key equivalent as the application sends it ("keyEquivalent" plus
// "modifiers" drawn from "command", "control", "option", "shift") into a key sequence.
// Modifiers map as everywhere else in the app: command = Ctrl, control = Meta,
// option = Alt, shift = Shift; unknown modifier names are ignored.
// The character is a printable key (lower case; an upper-case letter implies Shift, as a
// menu key equivalent does), " " for Space, or one of the function-key characters:
// U+F700-U+F703 arrows, U+F704-U+F71B F1-F24, U+F728 forward Delete, U+F729 Home,
// U+F72B End, U+F72C Page Up, U+F72D Page Down. An empty or unusable key equivalent gives
// the empty sequence, i.e. no shortcut.
VELORAN_HOST_EXPORT QKeySequence keySequenceForMenuKeyEquivalent(
    const QString& keyEquivalent, const QStringList& modifiers);

} // namespace veloran
