/*
 * Checks, with a table of cases, the function that turns a menu key equivalent and a list of
 * modifier names into a QKeySequence. Input that does not name one usable key must give an empty
 * sequence, not a sequence of modifiers alone.
 */
#include "host/channels/menu_key_equivalent.h"

#include <gtest/gtest.h>

using namespace veloran;

namespace {

// Builds a string from one code point, as the private-use characters for arrows and function keys
// cannot be read in a literal.
QString ch(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

TEST(MenuKeyEquivalent, MapsCharactersAndModifiers)
{
    struct Case
    {
        QString keyEquivalent;
        QStringList modifiers;
        QKeySequence expected;
    };
    // Function keys are consecutive from U+F704 for F1: U+F71B is 0x17, or 23, further on and
    // gives F24. "command" becomes CTRL and "control" becomes META, so the two must not be
    // swapped. Modifier names are case-sensitive, which is why "Command" is ignored beside
    // "command".
    const Case cases[] = {
        {",", {"command"}, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"s", {"command", "control", "option", "shift"},
            QKeySequence(Qt::CTRL | Qt::META | Qt::ALT | Qt::SHIFT | Qt::Key_S)},
        {"s", {"control"}, QKeySequence(Qt::META | Qt::Key_S)},
        {"s", {"option"}, QKeySequence(Qt::ALT | Qt::Key_S)}, {"9", {}, QKeySequence(Qt::Key_9)},
        // An upper-case letter is the shifted key, as in any menu key equivalent.
        {"S", {"command"}, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {" ", {"command"}, QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {"é", {"command"}, QKeySequence(Qt::CTRL | Qt::Key_Eacute)},
        {ch(0xF700), {"command"}, QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {ch(0xF701), {}, QKeySequence(Qt::Key_Down)},
        {ch(0xF702), {"option", "shift"}, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left)},
        {ch(0xF703), {"command"}, QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {ch(0xF704), {}, QKeySequence(Qt::Key_F1)},
        {ch(0xF708), {"command"}, QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {ch(0xF71B), {}, QKeySequence(Qt::Key_F24)},
        {ch(0xF728), {"command"}, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {ch(0xF729), {}, QKeySequence(Qt::Key_Home)}, {ch(0xF72B), {}, QKeySequence(Qt::Key_End)},
        {ch(0xF72C), {"command"}, QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {ch(0xF72D), {}, QKeySequence(Qt::Key_PageDown)},
        // Unknown modifier names are ignored.
        {",", {"command", "hyper", "Command", ""}, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        // No key: no shortcut, whatever the modifiers.
        {"", {}, QKeySequence()}, {"", {"command", "shift"}, QKeySequence()},
        // Not one usable key.
        {"ab", {"command"}, QKeySequence()}, {"\r", {"command"}, QKeySequence()},
        {"\t", {}, QKeySequence()},
        {ch(0xF727), {"command"}, QKeySequence()}, // a function key outside the mapping
    };
    for (const Case& c : cases) {
        // The message also gives the first UTF-16 unit in hex, since private-use and control
        // characters are not legible in a log. An empty key prints 0, because front() must not be
        // called on an empty string.
        EXPECT_EQ(keySequenceForMenuKeyEquivalent(c.keyEquivalent, c.modifiers), c.expected)
            << "key " << c.keyEquivalent.toStdString() << " (U+"
            << QString::number(
                   c.keyEquivalent.isEmpty() ? 0 : c.keyEquivalent.front().unicode(), 16)
                   .toStdString()
            << ") modifiers " << c.modifiers.join(',').toStdString();
    }
}
