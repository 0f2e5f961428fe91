#pragma once

#include "app/app_export.h"

#include <QHashFunctions>
#include <QString>
#include <Qt>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QKeyEvent;

namespace veloran {

// One key combination: a logical key (see logical_key.h) and the four modifier flags.
// `meta` is Command, which on this platform is the Ctrl key (Qt::ControlModifier); `control`
// is Qt::MetaModifier, `alt` Option (Qt::AltModifier) and `shift` Shift.
class VELORAN_APP_EXPORT AppShortcut
{
public:
    constexpr explicit AppShortcut(
        qint64 key, bool meta = false, bool control = false, bool alt = false, bool shift = false)
        : m_key(key)
        , m_meta(meta)
        , m_control(control)
        , m_alt(alt)
        , m_shift(shift)
    { }

    constexpr qint64 key() const { return m_key; }
    constexpr bool meta() const { return m_meta; }
    constexpr bool control() const { return m_control; }
    constexpr bool alt() const { return m_alt; }
    constexpr bool shift() const { return m_shift; }

    // A key press (not a release, not an auto-repeat) of a key that is not a lone modifier.
    static std::optional<AppShortcut> fromKeyEvent(const QKeyEvent& event);
    // The combination of a Qt key code and modifier state, whatever the event type.
    static std::optional<AppShortcut> fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

    // {"key": id, then "meta", "control", "alt", "shift" as true, each only when set}.
    nlohmann::ordered_json toJson() const;
    // None unless `value` is an object whose "key" is an integer; a flag is set only by the
    // boolean true.
    static std::optional<AppShortcut> fromJson(const nlohmann::ordered_json& value);

    // "⌃⌥⇧⌘" signs of the held modifiers, in that order, then the key name ("?" when unknown).
    QString label() const;
    QString toString() const;

    constexpr bool operator==(const AppShortcut&) const = default;

private:
    qint64 m_key;
    bool m_meta;
    bool m_control;
    bool m_alt;
    bool m_shift;
};

inline size_t qHash(const AppShortcut& shortcut, size_t seed = 0) noexcept
{
    const int flags = (shortcut.meta() ? 1 : 0) | (shortcut.control() ? 2 : 0)
        | (shortcut.alt() ? 4 : 0) | (shortcut.shift() ? 8 : 0);
    return qHashMulti(seed, shortcut.key(), flags);
}

} // namespace veloran

template<> struct std::hash<veloran::AppShortcut>
{
    size_t operator()(const veloran::AppShortcut& shortcut) const noexcept
    {
        return veloran::qHash(shortcut);
    }
};
