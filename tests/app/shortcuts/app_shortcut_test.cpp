/*
 * Checks the AppShortcut value type: its label, equality and hash, JSON form, and how it is formed
 * from Qt key events. Each test builds shortcuts from a key number plus modifier flags and
 * compares them with literal expected values, mostly in tables looped over with the failing case
 * printed. One convention runs through all of it: ShortcutModifier::meta is the key labelled Ctrl
 * and ShortcutModifier::control the one labelled Super, which matches Qt's ControlModifier and
 * MetaModifier respectively. The tests share no state and can run in any order.
 */
#include "app/shortcuts/app_shortcut.h"
#include "app/shortcuts/logical_key.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <gtest/gtest.h>

namespace veloran {
namespace {

// Letter keys are identified by their lowercase character, so keyA is 97 and keyQ is 113 in the
// JSON tests, while labels show them in upper case.
constexpr qint64 keyA = 'a';
constexpr qint64 keyQ = 'q';
constexpr qint64 keyS = 's';

TEST(AppShortcut, Labels)
{
    struct Case
    {
        AppShortcut shortcut;
        const char* label;
    };
    // Words come out in the fixed order Super, Ctrl, Alt, Shift, whatever order the flags are
    // combined in. The flag named control gives "Super" and meta gives "Ctrl", so 'a' with control
    // and shift reads "Super+Shift+A". Printable characters are upper-cased, including non-ASCII
    // ones such as 0xE9, which becomes "É".
    const Case cases[] = {
        {AppShortcut(LogicalKey::function(5),
             ShortcutModifier::meta | ShortcutModifier::control | ShortcutModifier::alt
                 | ShortcutModifier::shift),
            "Super+Ctrl+Alt+Shift+F5"},
        {AppShortcut(keyA, ShortcutModifier::control | ShortcutModifier::shift), "Super+Shift+A"},
        {AppShortcut(LogicalKey::arrowUp, ShortcutModifier::meta | ShortcutModifier::shift),
            "Ctrl+Shift+↑"},
        {AppShortcut(',', ShortcutModifier::meta), "Ctrl+,"},
        {AppShortcut(keyQ, ShortcutModifier::meta), "Ctrl+Q"},
        {AppShortcut(LogicalKey::arrowLeft, ShortcutModifier::alt | ShortcutModifier::shift),
            "Alt+Shift+←"},
        {AppShortcut(LogicalKey::arrowRight), "→"},
        {AppShortcut(LogicalKey::arrowDown), "↓"},
        {AppShortcut(LogicalKey::space, ShortcutModifier::shift), "Shift+Space"},
        {AppShortcut(LogicalKey::escape), "Esc"},
        {AppShortcut(LogicalKey::enter), "Enter"},
        {AppShortcut(LogicalKey::tab), "Tab"},
        {AppShortcut(LogicalKey::backspace), "Backspace"},
        {AppShortcut(LogicalKey::deleteKey), "Delete"},
        {AppShortcut(LogicalKey::pageUp), "Page Up"},
        {AppShortcut(LogicalKey::pageDown), "Page Down"},
        {AppShortcut(LogicalKey::home), "Home"},
        {AppShortcut(LogicalKey::end), "End"},
        {AppShortcut(LogicalKey::function(24)), "F24"},
        {AppShortcut(LogicalKey::numpadEnter), "NUMPAD ENTER"},
        {AppShortcut(0xE9), "É"},
        // Identifiers that name no key keep their place but show "?".
        {AppShortcut(0x100000999, ShortcutModifier::meta), "Ctrl+?"},
        {AppShortcut(-5), "?"},
        {AppShortcut(0x1F), "?"},
    };
    // Labels hold arrows and accented letters, so the expected bytes are decoded as UTF-8 before
    // comparing.
    for (const Case& c : cases)
        EXPECT_EQ(c.shortcut.label(), QString::fromUtf8(c.label)) << c.label;
    EXPECT_EQ(AppShortcut(keyQ, ShortcutModifier::meta).toString(),
        QStringLiteral("AppShortcut(Ctrl+Q)"));
}

TEST(AppShortcut, ModifierWordsFollowQtsNativeKeyText)
{
    // Every set of modifiers reads as the desktop's own menus write it, Meta being Super.
    for (unsigned bits = 0; bits < 16; ++bits) {
        const auto modifiers = ShortcutModifiers::fromInt(bits);
        const AppShortcut shortcut('h', modifiers);
        // The expected text is made by Qt itself, with the two names crossed over: meta sets
        // ControlModifier and control sets MetaModifier. A shortcut with meta and shift therefore
        // becomes Qt's Ctrl+Shift+H. Setting them straight across would swap "Ctrl" and "Super" in
        // the expected text.
        Qt::KeyboardModifiers qt;
        qt.setFlag(Qt::ControlModifier, shortcut.meta());
        qt.setFlag(Qt::MetaModifier, shortcut.control());
        qt.setFlag(Qt::AltModifier, shortcut.alt());
        qt.setFlag(Qt::ShiftModifier, shortcut.shift());
        // Qt's text says "Meta+" where the labels say "Super+", so that one word is replaced; the
        // order and the other words are compared as Qt gives them.
        const QString native = QKeySequence(QKeyCombination(qt, Qt::Key_H))
                                   .toString(QKeySequence::NativeText)
                                   .replace(QStringLiteral("Meta+"), QStringLiteral("Super+"));
        EXPECT_EQ(shortcut.label(), native) << bits;
    }
}

TEST(AppShortcut, EqualityTellsEveryFlagApart)
{
    // Each unequal pair differs in one respect: an added flag, one flag swapped for another, or
    // the key. A comparison that skipped any of these would fail here.
    EXPECT_NE(AppShortcut(keyA, ShortcutModifier::meta),
        AppShortcut(keyA, ShortcutModifier::meta | ShortcutModifier::shift));
    EXPECT_NE(
        AppShortcut(keyA, ShortcutModifier::control), AppShortcut(keyA, ShortcutModifier::alt));
    EXPECT_NE(AppShortcut(keyA, ShortcutModifier::meta), AppShortcut(keyQ, ShortcutModifier::meta));
    EXPECT_EQ(AppShortcut(keyA, ShortcutModifier::meta | ShortcutModifier::shift),
        AppShortcut(keyA, ShortcutModifier::meta | ShortcutModifier::shift));
    // Equal shortcuts must hash alike, or lookups in a QHash or QSet would miss them. Nothing is
    // demanded of the hashes of unequal shortcuts.
    EXPECT_EQ(qHash(AppShortcut(keyS, ShortcutModifier::control | ShortcutModifier::shift)),
        qHash(AppShortcut(keyS, ShortcutModifier::control | ShortcutModifier::shift)));
}

TEST(AppShortcut, JsonWritesKeyThenOnlyTheSetFlagsInOrder)
{
    struct Case
    {
        AppShortcut shortcut;
        const char* json;
    };
    // Flags that are off are left out instead of being written as false, so a bare Q is just
    // {"key":113}. Keys without a character lie above 32 bits: F1 is 4294969345, that is
    // 0x100000801, so the number must pass through JSON as a 64-bit integer.
    const Case cases[] = {
        {AppShortcut(keyA, ShortcutModifier::control | ShortcutModifier::shift),
            R"({"key":97,"control":true,"shift":true})"},
        {AppShortcut(keyQ), R"({"key":113})"},
        {AppShortcut(LogicalKey::function(1),
             ShortcutModifier::meta | ShortcutModifier::control | ShortcutModifier::alt
                 | ShortcutModifier::shift),
            R"({"key":4294969345,"meta":true,"control":true,"alt":true,"shift":true})"},
        {AppShortcut(LogicalKey::arrowLeft, ShortcutModifier::meta),
            R"({"key":4294968066,"meta":true})"},
    };
    for (const Case& c : cases) {
        // The dumped text is compared, not the parsed object, so member order counts: key, meta,
        // control, alt, shift. Stored preferences are matched as text in the same way.
        EXPECT_EQ(c.shortcut.toJson().dump(), c.json);
        // Reading back what was written must give the same shortcut, including the keys above 32
        // bits.
        EXPECT_EQ(AppShortcut::fromJson(c.shortcut.toJson()), c.shortcut) << c.json;
    }
}

TEST(AppShortcut, JsonReadsOnlyIntegerKeysAndBooleanTrueFlags)
{
    struct Case
    {
        const char* json;
        std::optional<AppShortcut> expected;
    };
    // The key decides whether there is a shortcut at all, while a flag can only be on or off. A
    // missing or non-integer key gives no shortcut; 113.0 and 1e2 fail too, since the parser types
    // them as floating point although their values are whole. 18446744073709551615 is an integer
    // but exceeds the signed 64-bit range. A flag counts only when it is the boolean true, so
    // "true", 1 and null all leave it off, and unknown members are ignored.
    const Case cases[] = {
        {R"({"key":113,"meta":"true"})", AppShortcut(keyQ)},
        {R"({"key":113,"meta":1,"control":null,"alt":{},"shift":false})", AppShortcut(keyQ)},
        {R"({"shift":true,"key":115,"control":true})",
            AppShortcut(keyS, ShortcutModifier::control | ShortcutModifier::shift)},
        {R"({"key":113,"meta":true,"extra":[1,2]})", AppShortcut(keyQ, ShortcutModifier::meta)},
        {R"({"key":-5})", AppShortcut(-5)},
        {R"({"key":4294969345})", AppShortcut(LogicalKey::function(1))},
        {R"({"key":113.0})", std::nullopt},
        {R"({"key":1e2})", std::nullopt},
        {R"({"key":"113"})", std::nullopt},
        {R"({"key":true})", std::nullopt},
        {R"({"key":null})", std::nullopt},
        {R"({"key":18446744073709551615})", std::nullopt},
        {R"({"meta":true})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([113])", std::nullopt},
        {R"(113)", std::nullopt},
        {R"("⌘Q")", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppShortcut::fromJson(nlohmann::ordered_json::parse(c.json)), c.expected)
            << c.json;
}

TEST(AppShortcut, FromKeyEventMapsQtKeysAndModifiers)
{
    const auto ctrl = Qt::ControlModifier;
    const auto meta = Qt::MetaModifier;
    const auto alt = Qt::AltModifier;
    const auto shift = Qt::ShiftModifier;
    struct Case
    {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::optional<AppShortcut> expected;
    };
    // Several Qt keys need more than a lookup. Backtab is Tab with Shift, and gains the shift flag
    // even when the event carries no modifier. Return and the keypad's Enter stay two different
    // keys, yet a keypad 5 is the same as the 5 of the main row, the keypad modifier being
    // dropped. Insert has no number of its own here and is represented as qtPlane plus Qt's code.
    const Case cases[] = {
        // Command is Ctrl (Qt's ControlModifier); Control is Qt's MetaModifier.
        {Qt::Key_Q, ctrl, AppShortcut(keyQ, ShortcutModifier::meta)},
        {Qt::Key_Q, meta, AppShortcut(keyQ, ShortcutModifier::control)},
        {Qt::Key_A, meta | shift,
            AppShortcut(keyA, ShortcutModifier::control | ShortcutModifier::shift)},
        {Qt::Key_Left, alt | shift,
            AppShortcut(LogicalKey::arrowLeft, ShortcutModifier::alt | ShortcutModifier::shift)},
        {Qt::Key_F5, ctrl | meta | alt | shift,
            AppShortcut(LogicalKey::function(5),
                ShortcutModifier::meta | ShortcutModifier::control | ShortcutModifier::alt
                    | ShortcutModifier::shift)},
        // Shifted punctuation is the unshifted key of the US layout.
        {Qt::Key_Exclam, ctrl | shift,
            AppShortcut('1', ShortcutModifier::meta | ShortcutModifier::shift)},
        {Qt::Key_Less, ctrl | shift,
            AppShortcut(',', ShortcutModifier::meta | ShortcutModifier::shift)},
        {Qt::Key_Plus, ctrl | shift,
            AppShortcut('=', ShortcutModifier::meta | ShortcutModifier::shift)},
        {Qt::Key_Underscore, ctrl | shift,
            AppShortcut('-', ShortcutModifier::meta | ShortcutModifier::shift)},
        {Qt::Key_Equal, ctrl, AppShortcut('=', ShortcutModifier::meta)},
        {Qt::Key_Comma, ctrl, AppShortcut(',', ShortcutModifier::meta)},
        {Qt::Key_Backtab, shift, AppShortcut(LogicalKey::tab, ShortcutModifier::shift)},
        {Qt::Key_Backtab, Qt::NoModifier, AppShortcut(LogicalKey::tab, ShortcutModifier::shift)},
        {Qt::Key_Return, Qt::NoModifier, AppShortcut(LogicalKey::enter)},
        {Qt::Key_Enter, Qt::KeypadModifier, AppShortcut(LogicalKey::numpadEnter)},
        {Qt::Key_5, Qt::KeypadModifier | ctrl, AppShortcut('5', ShortcutModifier::meta)},
        {Qt::Key_Space, shift, AppShortcut(LogicalKey::space, ShortcutModifier::shift)},
        {Qt::Key_Eacute, Qt::NoModifier, AppShortcut(0xE9)},
        {Qt::Key_Insert, Qt::NoModifier, AppShortcut(LogicalKey::qtPlane + Qt::Key_Insert)},
        // Lone modifiers never form a shortcut.
        {Qt::Key_Shift, shift, std::nullopt},
        {Qt::Key_Control, ctrl, std::nullopt},
        {Qt::Key_Meta, meta, std::nullopt},
        {Qt::Key_Alt, alt, std::nullopt},
        {Qt::Key_AltGr, Qt::NoModifier, std::nullopt},
        {Qt::Key_CapsLock, Qt::NoModifier, std::nullopt},
        {Qt::Key_Super_L, Qt::NoModifier, std::nullopt},
        {Qt::Key_unknown, Qt::NoModifier, std::nullopt},
        {0, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        // The event carries no text, so the result can depend only on the key code and the
        // modifiers.
        const QKeyEvent press(QEvent::KeyPress, c.qtKey, c.modifiers);
        EXPECT_EQ(AppShortcut::fromKeyEvent(press), c.expected)
            << "Qt key 0x" << std::hex << c.qtKey;
    }
    // A key carried over in the Qt plane must still have a readable name, unlike the unknown
    // identifiers that show "?".
    EXPECT_NE(AppShortcut(LogicalKey::qtPlane + Qt::Key_Insert).label(), QStringLiteral("?"));
}

TEST(AppShortcut, OnlyFirstPressesFormAShortcut)
{
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
    // The last argument marks the press as an auto-repeat, as sent while a key is held down.
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QString(), true);
    EXPECT_EQ(AppShortcut::fromKeyEvent(release), std::nullopt);
    EXPECT_EQ(AppShortcut::fromKeyEvent(repeat), std::nullopt);
    // The dispatcher still forms repeats through the plain mapping.
    EXPECT_EQ(AppShortcut::fromQtKey(repeat.key(), repeat.modifiers()),
        AppShortcut(keyQ, ShortcutModifier::meta));
}

} // namespace
} // namespace veloran
