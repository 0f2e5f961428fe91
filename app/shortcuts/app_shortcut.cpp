/*
 * Turns key events, Qt key codes and stored JSON into shortcuts, and shortcuts back into JSON and
 * display text. The ways in end in the same pair of logical key and four modifier flags, so a
 * pressed combination can be compared directly with a stored one. Input that names no usable key
 * gives no value instead of an error.
 */
#include "app/shortcuts/app_shortcut.h"

#include "app/shortcuts/logical_key.h"

#include <QKeyEvent>
#include <limits>

namespace veloran {

namespace {

// An empty result means the key has no special name, and keyName() then falls back to its ordinary
// label.
QString specialKeyLabel(qint64 key)
{
    switch (key) {
    case LogicalKey::arrowLeft:
        return QStringLiteral("←");
    case LogicalKey::arrowRight:
        return QStringLiteral("→");
    case LogicalKey::arrowUp:
        return QStringLiteral("↑");
    case LogicalKey::arrowDown:
        return QStringLiteral("↓");
    case LogicalKey::space:
        return QStringLiteral("Space");
    case LogicalKey::escape:
        return QStringLiteral("Esc");
    case LogicalKey::enter:
        return QStringLiteral("Enter");
    case LogicalKey::tab:
        return QStringLiteral("Tab");
    case LogicalKey::backspace:
        return QStringLiteral("Backspace");
    case LogicalKey::deleteKey:
        return QStringLiteral("Delete");
    case LogicalKey::pageUp:
        return QStringLiteral("Page Up");
    case LogicalKey::pageDown:
        return QStringLiteral("Page Down");
    case LogicalKey::home:
        return QStringLiteral("Home");
    case LogicalKey::end:
        return QStringLiteral("End");
    default:
        return {};
    }
}

QString keyName(qint64 key)
{
    if (QString special = specialKeyLabel(key); !special.isEmpty())
        return special;
    const QString label = logicalKeyLabel(key);
    return label.isEmpty() ? QStringLiteral("?") : label.toUpper();
}

// Tests the type before reading, since get<bool>() throws on a number. A 1 or the text "true"
// counts as not set.
bool isTrue(const nlohmann::ordered_json& object, const char* member)
{
    const auto it = object.find(member);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

std::optional<AppShortcut> AppShortcut::fromKeyEvent(const QKeyEvent& event)
{
    // A held key yields a shortcut for its first press only; fromQtKey() does not look at repeats.
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return std::nullopt;
    return fromQtKey(event.key(), event.modifiers());
}

std::optional<AppShortcut> AppShortcut::fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const std::optional<qint64> key = logicalKeyFromQtKey(qtKey);
    if (!key)
        return std::nullopt;
    // Only these four flags are copied. Others, such as Qt's keypad modifier, are dropped and
    // cannot make two equal combinations differ.
    ShortcutModifiers flags;
    flags.setFlag(ShortcutModifier::meta, modifiers.testFlag(Qt::ControlModifier));
    flags.setFlag(ShortcutModifier::control, modifiers.testFlag(Qt::MetaModifier));
    flags.setFlag(ShortcutModifier::alt, modifiers.testFlag(Qt::AltModifier));
    // Shift also counts when the key code itself implies it, so that the press still equals a
    // shortcut stored with shift.
    flags.setFlag(
        ShortcutModifier::shift, modifiers.testFlag(Qt::ShiftModifier) || qtKeyImpliesShift(qtKey));
    return AppShortcut(*key, flags);
}

nlohmann::ordered_json AppShortcut::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Written first, and ordered_json keeps that order: key 113 with meta and shift gives
    // {"key":113,"meta":true,"shift":true}.
    json["key"] = m_key;
    if (meta())
        json["meta"] = true;
    if (control())
        json["control"] = true;
    if (alt())
        json["alt"] = true;
    if (shift())
        json["shift"] = true;
    return json;
}

std::optional<AppShortcut> AppShortcut::fromJson(const nlohmann::ordered_json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto keyIt = value.find("key");
    if (keyIt == value.end())
        return std::nullopt;
    qint64 key = 0;
    // Must come before the signed test, which is true for unsigned numbers too. Parsed text gives
    // unsigned for 113, whereas toJson() stores a signed number, so both branches are needed for a
    // round trip.
    if (keyIt->is_number_unsigned()) {
        // A key identifier is a signed 64-bit value; anything larger is not one.
        const auto unsignedKey = keyIt->get<std::uint64_t>();
        if (unsignedKey > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        key = static_cast<qint64>(unsignedKey);
    } else if (keyIt->is_number_integer()) {
        key = keyIt->get<std::int64_t>();
    } else {
        // Reached by fractions as well: 113.0 is refused, not rounded.
        return std::nullopt;
    }
    ShortcutModifiers modifiers;
    modifiers.setFlag(ShortcutModifier::meta, isTrue(value, "meta"));
    modifiers.setFlag(ShortcutModifier::control, isTrue(value, "control"));
    modifiers.setFlag(ShortcutModifier::alt, isTrue(value, "alt"));
    modifiers.setFlag(ShortcutModifier::shift, isTrue(value, "shift"));
    return AppShortcut(key, modifiers);
}

QString AppShortcut::label() const
{
    // The words and the order of Qt's native key text here (Meta, Ctrl, Alt, Shift), with the
    // desktop's own name for the Meta key.
    QString text;
    // Here control is the Super key and meta the Ctrl key, so with both set the text starts
    // "Super+Ctrl+".
    if (control())
        text += QStringLiteral("Super+");
    if (meta())
        text += QStringLiteral("Ctrl+");
    if (alt())
        text += QStringLiteral("Alt+");
    if (shift())
        text += QStringLiteral("Shift+");
    return text + keyName(m_key);
}

QString AppShortcut::toString() const
{
    return QStringLiteral("AppShortcut(") + label() + QLatin1Char(')');
}

} // namespace veloran
