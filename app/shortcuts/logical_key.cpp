/*
 * Translates Qt key codes into the stored key identifiers, and identifiers into display labels.
 * Both directions try small tables first or next to a range check, and fall back to Qt's own code,
 * shifted into qtPlane, for special keys without an identifier. Printable characters need no table
 * entry, as their identifier is the code point itself.
 */
#include "app/shortcuts/logical_key.h"

#include <QChar>
#include <QKeySequence>

namespace veloran {

namespace {

struct NamedKey
{
    qint64 key;
    const char* label;
};

// Space is absent because its identifier 0x20 counts as printable, so its label is the blank
// itself.
constexpr NamedKey namedKeys[] = {
    {LogicalKey::backspace, "Backspace"},
    {LogicalKey::tab, "Tab"},
    {LogicalKey::enter, "Enter"},
    {LogicalKey::escape, "Escape"},
    {LogicalKey::deleteKey, "Delete"},
    {LogicalKey::arrowDown, "Arrow Down"},
    {LogicalKey::arrowLeft, "Arrow Left"},
    {LogicalKey::arrowRight, "Arrow Right"},
    {LogicalKey::arrowUp, "Arrow Up"},
    {LogicalKey::end, "End"},
    {LogicalKey::home, "Home"},
    {LogicalKey::pageDown, "Page Down"},
    {LogicalKey::pageUp, "Page Up"},
    {LogicalKey::numpadEnter, "Numpad Enter"},
};

struct QtKeyMapping
{
    int qtKey;
    qint64 key;
};

// Tab and Backtab share one identifier, while Return and the keypad's Enter stay distinct.
constexpr QtKeyMapping qtNamedKeys[] = {
    {Qt::Key_Space, LogicalKey::space},
    {Qt::Key_Backspace, LogicalKey::backspace},
    {Qt::Key_Tab, LogicalKey::tab},
    {Qt::Key_Backtab, LogicalKey::tab},
    {Qt::Key_Return, LogicalKey::enter},
    {Qt::Key_Enter, LogicalKey::numpadEnter},
    {Qt::Key_Escape, LogicalKey::escape},
    {Qt::Key_Delete, LogicalKey::deleteKey},
    {Qt::Key_Down, LogicalKey::arrowDown},
    {Qt::Key_Left, LogicalKey::arrowLeft},
    {Qt::Key_Right, LogicalKey::arrowRight},
    {Qt::Key_Up, LogicalKey::arrowUp},
    {Qt::Key_End, LogicalKey::end},
    {Qt::Key_Home, LogicalKey::home},
    {Qt::Key_PageDown, LogicalKey::pageDown},
    {Qt::Key_PageUp, LogicalKey::pageUp},
};

// Keys that never form a shortcut by themselves.
constexpr int modifierQtKeys[] = {
    Qt::Key_Shift,
    Qt::Key_Control,
    Qt::Key_Meta,
    Qt::Key_Alt,
    Qt::Key_AltGr,
    Qt::Key_CapsLock,
    Qt::Key_Super_L,
    Qt::Key_Super_R,
    Qt::Key_Hyper_L,
    Qt::Key_Hyper_R,
    Qt::Key_Mode_switch,
};

// Shifted punctuation of the US layout and the key that types it unshifted.
constexpr std::pair<char, char> usShiftedPunctuation[] = {
    {'!', '1'},
    {'@', '2'},
    {'#', '3'},
    {'$', '4'},
    {'%', '5'},
    {'^', '6'},
    {'&', '7'},
    {'*', '8'},
    {'(', '9'},
    {')', '0'},
    {'_', '-'},
    {'+', '='},
    {'{', '['},
    {'}', ']'},
    {'|', '\\'},
    {':', ';'},
    {'"', '\''},
    {'<', ','},
    {'>', '.'},
    {'?', '/'},
    {'~', '`'},
};

constexpr qint64 unicodeMax = 0x10FFFF;
// Qt's codes for non-character keys start here; smaller codes are characters.
constexpr int firstQtSpecialKey = 0x01000000;

bool isPrintableCodePoint(qint64 codePoint)
{
    // The range test has to come before the narrowing cast: numpadEnter, 0x20000020D, would
    // otherwise be cut to U+020D, a printable letter.
    if (codePoint < 0x20 || codePoint > unicodeMax)
        return false;
    const auto ucs4 = static_cast<char32_t>(codePoint);
    if (QChar::isSurrogate(ucs4))
        return false;
    const QChar::Category category = QChar::category(ucs4);
    return category != QChar::Other_Control && category != QChar::Other_NotAssigned;
}

} // namespace

QString logicalKeyLabel(qint64 key)
{
    if (isPrintableCodePoint(key)) {
        const auto ucs4 = static_cast<char32_t>(key);
        // Upper-casing can lengthen the text: the label of U+00DF is "SS".
        return QString::fromUcs4(&ucs4, 1).toUpper();
    }
    for (const NamedKey& named : namedKeys) {
        if (named.key == key)
            return QString::fromLatin1(named.label);
    }
    // 0x100000805 is four above f1, which gives "F5".
    if (key >= LogicalKey::f1 && key <= LogicalKey::f24)
        return QStringLiteral("F%1").arg(key - LogicalKey::f1 + 1);
    // Negative for identifiers below the plane, which then fail the range test. The upper bound
    // also keeps the cast to int within range.
    const qint64 qtKey = key - LogicalKey::qtPlane;
    if (qtKey >= firstQtSpecialKey && qtKey < Qt::Key_unknown)
        return QKeySequence(static_cast<int>(qtKey)).toString(QKeySequence::PortableText);
    return {};
}

// The order of the tests matters. Modifiers, named keys and F1 to F24 also lie in Qt's special
// range, so they must be handled before the qtPlane fallback, which would otherwise give them a
// second identifier.
std::optional<qint64> logicalKeyFromQtKey(int qtKey)
{
    if (qtKey <= 0 || qtKey >= Qt::Key_unknown)
        return std::nullopt;
    for (const int modifier : modifierQtKeys) {
        if (modifier == qtKey)
            return std::nullopt;
    }
    for (const QtKeyMapping& mapping : qtNamedKeys) {
        if (mapping.qtKey == qtKey)
            return mapping.key;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return LogicalKey::function(qtKey - Qt::Key_F1 + 1);
    // Insert, 0x01000006 in Qt, becomes 0x1901000006, and logicalKeyLabel() subtracts the plane
    // again.
    if (qtKey >= firstQtSpecialKey)
        return LogicalKey::qtPlane + qtKey;
    // Below the special range Qt key codes are Unicode code points, letters in upper case.
    for (const auto& [shifted, unshifted] : usShiftedPunctuation) {
        if (qtKey == shifted)
            return unshifted;
    }
    if (!isPrintableCodePoint(qtKey))
        return std::nullopt;
    // Qt reports the Q key as 0x51, which is stored as 0x71.
    return static_cast<qint64>(QChar::toLower(static_cast<char32_t>(qtKey)));
}

bool qtKeyImpliesShift(int qtKey)
{
    // Shifted punctuation such as '!' gives false, although it too is mapped to its unshifted key.
    return qtKey == Qt::Key_Backtab;
}

} // namespace veloran
