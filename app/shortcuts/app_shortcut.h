#pragma once

#include "app/app_core_export.h"

#include <QFlags>
#include <QHashFunctions>
#include <QString>
#include <Qt>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QKeyEvent;

namespace veloran {

// The modifiers of a shortcut. `meta` is Command, which on this platform is the Ctrl key
// (Qt::ControlModifier); `control` is Qt::MetaModifier, `alt` Option (Qt::AltModifier) and
// `shift` Shift.
enum class ShortcutModifier : unsigned { meta = 1, control = 2, alt = 4, shift = 8 };
Q_DECLARE_FLAGS(ShortcutModifiers, ShortcutModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShortcutModifiers)

// One key combination: a logical key (see logical_key.h) and its modifiers.
class VELORAN_APP_CORE_EXPORT AppShortcut
{
public:
    constexpr explicit AppShortcut(qint64 key, ShortcutModifiers modifiers = {})
        : m_key(key)
        , m_modifiers(modifiers)
    { }

    constexpr qint64 key() const { return m_key; }
    constexpr ShortcutModifiers modifiers() const { return m_modifiers; }
    constexpr bool meta() const { return m_modifiers.testFlag(ShortcutModifier::meta); }
    constexpr bool control() const { return m_modifiers.testFlag(ShortcutModifier::control); }
    constexpr bool alt() const { return m_modifiers.testFlag(ShortcutModifier::alt); }
    constexpr bool shift() const { return m_modifiers.testFlag(ShortcutModifier::shift); }

    // A key press (not a release, not an auto-repeat) of a key that is not a lone modifier.
    static std::optional<AppShortcut> fromKeyEvent(const QKeyEvent& event);
    // The combination of a Qt key code and modifier state, whatever the event type.
    static std::optional<AppShortcut> fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

    // {"key": id, then "meta", "control", "alt", "shift" as true, each only when set}.
    nlohmann::ordered_json toJson() const;
    // None unless `value` is an object whose "key" is an integer; a flag is set only by the
    // boolean true.
    static std::optional<AppShortcut> fromJson(const nlohmann::ordered_json& value);

    // The held modifiers as "Super+", "Ctrl+", "Alt+", "Shift+", in that order, then the key
    // name ("?" when unknown): "Ctrl+Shift+↑".
    QString label() const;
    QString toString() const;

    constexpr bool operator==(const AppShortcut& other) const
    {
        return m_key == other.m_key && m_modifiers == other.m_modifiers;
    }

private:
    qint64 m_key;
    ShortcutModifiers m_modifiers;
};

inline size_t qHash(const AppShortcut& shortcut, size_t seed = 0) noexcept
{
    return qHashMulti(seed, shortcut.key(), shortcut.modifiers().toInt());
}

} // namespace veloran

template<> struct std::hash<veloran::AppShortcut>
{
    size_t operator()(const veloran::AppShortcut& shortcut) const noexcept
    {
        return veloran::qHash(shortcut);
    }
};
