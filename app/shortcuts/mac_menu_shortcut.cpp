/*
 * Turns a shortcut into the key string and modifier names that a macOS menu item takes. Keys with
 * a dedicated AppKit character are matched first, and the rest go through their logicalKeyLabel().
 */
#include "app/shortcuts/mac_menu_shortcut.h"

#include "app/shortcuts/logical_key.h"

#include <QCborArray>

namespace veloran {

namespace {

// These private-use characters are AppKit's function-key codes; Delete here is forward delete, not
// Backspace.
std::optional<char16_t> functionKeyCharacter(qint64 key)
{
    switch (key) {
    case LogicalKey::arrowUp:
        return u'\uF700';
    case LogicalKey::arrowDown:
        return u'\uF701';
    case LogicalKey::arrowLeft:
        return u'\uF702';
    case LogicalKey::arrowRight:
        return u'\uF703';
    case LogicalKey::deleteKey:
        return u'\uF728';
    case LogicalKey::home:
        return u'\uF729';
    case LogicalKey::end:
        return u'\uF72B';
    case LogicalKey::pageUp:
        return u'\uF72C';
    case LogicalKey::pageDown:
        return u'\uF72D';
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> macKeyEquivalent(qint64 key)
{
    if (const std::optional<char16_t> character = functionKeyCharacter(key))
        return QString(QChar(*character));
    // Relies on both ranges being contiguous: F5 gives 0xF704 + 4 = 0xF708.
    if (key >= LogicalKey::f1 && key <= LogicalKey::f24)
        return QString(QChar(static_cast<char16_t>(0xF704 + (key - LogicalKey::f1))));
    // Handled before the label test below, which rejects blank labels.
    if (key == LogicalKey::space)
        return QStringLiteral(" ");
    const QString label = logicalKeyLabel(key);
    // Counts code points, so a character stored as a surrogate pair still passes, while names such
    // as "Enter" do not.
    if (label.toUcs4().size() != 1 || label.trimmed().isEmpty())
        return std::nullopt;
    return label.toLower();
}

QCborMap macMenuShortcutArguments(const std::optional<AppShortcut>& shortcut)
{
    const std::optional<QString> keyEquivalent
        = shortcut ? macKeyEquivalent(shortcut->key()) : std::nullopt;
    QCborArray modifiers;
    // Modifiers are left out when the key has no equivalent, so they are never sent without a key.
    if (keyEquivalent) {
        if (shortcut->meta())
            modifiers.append(QStringLiteral("command"));
        if (shortcut->control())
            modifiers.append(QStringLiteral("control"));
        if (shortcut->alt())
            modifiers.append(QStringLiteral("option"));
        if (shortcut->shift())
            modifiers.append(QStringLiteral("shift"));
    }
    QCborMap arguments;
    arguments.insert(QStringLiteral("keyEquivalent"), keyEquivalent.value_or(QString()));
    arguments.insert(QStringLiteral("modifiers"), modifiers);
    return arguments;
}

} // namespace veloran
