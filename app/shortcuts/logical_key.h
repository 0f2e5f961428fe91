#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace veloran {

// Logical key identifiers: 64-bit values that name a key independently of the layout and of
// the modifiers held. Printable keys use the Unicode code point of their unshifted character
// (letters in lower case); the other keys live in planes above 0xFFFFFFFF. These identifiers
// are what the stored shortcut overrides contain, so they must never change.
namespace LogicalKey {
inline constexpr qint64 space = 0x20;
inline constexpr qint64 backspace = 0x100000008;
inline constexpr qint64 tab = 0x100000009;
inline constexpr qint64 enter = 0x10000000D;
inline constexpr qint64 escape = 0x10000001B;
inline constexpr qint64 deleteKey = 0x10000007F;
inline constexpr qint64 arrowDown = 0x100000301;
inline constexpr qint64 arrowLeft = 0x100000302;
inline constexpr qint64 arrowRight = 0x100000303;
inline constexpr qint64 arrowUp = 0x100000304;
inline constexpr qint64 end = 0x100000305;
inline constexpr qint64 home = 0x100000306;
inline constexpr qint64 pageDown = 0x100000307;
inline constexpr qint64 pageUp = 0x100000308;
inline constexpr qint64 f1 = 0x100000801;
inline constexpr qint64 f24 = 0x100000818;
inline constexpr qint64 numpadEnter = 0x20000020D;

// Keys Qt reports that have no identifier of their own keep Qt's key code in this plane, so
// they can still be recorded, stored and named.
inline constexpr qint64 qtPlane = 0x1900000000;

// The identifier of F1 to F24.
constexpr qint64 function(int number)
{
    return f1 + number - 1;
}
} // namespace LogicalKey

// The key's own label: its printable character in upper case ("Q", ","), or its name
// ("F5", "Arrow Left"). Empty for an identifier that names no known key.
VELORAN_APP_CORE_EXPORT QString logicalKeyLabel(qint64 key);

// The logical key of a Qt key code, as the US layout's unshifted key (Shift+1 reports '!',
// which is the key "1"). None for keys that never form a shortcut by themselves (modifiers,
// Caps Lock) and for unknown keys. Backtab is Tab; `qtKeyImpliesShift` tells that Shift
// is part of such a key.
VELORAN_APP_CORE_EXPORT std::optional<qint64> logicalKeyFromQtKey(int qtKey);
VELORAN_APP_CORE_EXPORT bool qtKeyImpliesShift(int qtKey);

} // namespace veloran
