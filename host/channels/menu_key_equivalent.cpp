/*
 * Translates a one-character menu shortcut and a list of modifier names into a Qt key sequence.
 * The character is tried first as a function key, then as a space, and last as a printable
 * character filtered by its Unicode category. The modifier names are folded into flags on their
 * own, and both halves are joined at the end. No state is kept between calls.
 */
#include "host/channels/menu_key_equivalent.h"

#include <QChar>
#include <optional>

namespace veloran {

namespace {

std::optional<Qt::Key> functionKey(char32_t character)
{
    // Both numberings run without gaps here, so an offset is enough: 0xF704 gives F1, 0xF708 is
    // offset 4 and gives F5, 0xF71B is offset 23 and gives F24.
    if (character >= 0xF704 && character <= 0xF71B)
        return static_cast<Qt::Key>(Qt::Key_F1 + static_cast<int>(character - 0xF704));
    switch (character) {
    case 0xF700:
        return Qt::Key_Up;
    case 0xF701:
        return Qt::Key_Down;
    case 0xF702:
        return Qt::Key_Left;
    case 0xF703:
        return Qt::Key_Right;
    case 0xF728:
        return Qt::Key_Delete;
    case 0xF729:
        return Qt::Key_Home;
    case 0xF72B:
        return Qt::Key_End;
    case 0xF72C:
        return Qt::Key_PageUp;
    case 0xF72D:
        return Qt::Key_PageDown;
    default:
        return std::nullopt;
    }
}

Qt::KeyboardModifiers modifierFlags(const QStringList& modifiers)
{
    // The flags are ORed together, so neither the order of the names nor a duplicate matters.
    Qt::KeyboardModifiers flags;
    for (const QString& name : modifiers) {
        if (name == QLatin1String("command"))
            flags |= Qt::ControlModifier;
        else if (name == QLatin1String("control"))
            flags |= Qt::MetaModifier;
        else if (name == QLatin1String("option"))
            flags |= Qt::AltModifier;
        else if (name == QLatin1String("shift"))
            flags |= Qt::ShiftModifier;
    }
    return flags;
}

} // namespace

QKeySequence keySequenceForMenuKeyEquivalent(
    const QString& keyEquivalent, const QStringList& modifiers)
{
    // Counted in UCS-4 so that a character stored as a surrogate pair still counts as one.
    const QList<uint> characters = keyEquivalent.toUcs4();
    if (characters.size() != 1)
        return {};
    const char32_t character = characters.front();
    Qt::KeyboardModifiers flags = modifierFlags(modifiers);

    int key = 0;
    // Function keys come first because their characters are private-use ones, which the category
    // check below refuses. Space has its own branch for the same reason: isSpace would refuse it.
    if (const std::optional<Qt::Key> function = functionKey(character)) {
        key = *function;
    } else if (character == U' ') {
        key = Qt::Key_Space;
    } else {
        // Private-use characters are function keys this mapping does not know; control
        // characters and blanks name no printable key.
        const QChar::Category category = QChar::category(character);
        if (category == QChar::Other_PrivateUse || category == QChar::Other_Control
            || category == QChar::Other_Format || category == QChar::Other_Surrogate
            || category == QChar::Other_NotAssigned || QChar::isSpace(character)) {
            return {};
        }
        // "A" with "command" becomes Ctrl+Shift+A, while "a" becomes Ctrl+A. An upper-case
        // character without a lower-case form adds no Shift.
        if (QChar::isUpper(character) && QChar::toLower(character) != character)
            flags |= Qt::ShiftModifier;
        // Qt names printable keys by their upper-case character.
        key = static_cast<int>(QChar::toUpper(character));
    }
    return QKeySequence(QKeyCombination(flags, static_cast<Qt::Key>(key)));
}

} // namespace veloran
