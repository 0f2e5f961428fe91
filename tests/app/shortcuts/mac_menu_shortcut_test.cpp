/*
 * Checks how shortcuts are turned into the key equivalent and modifier names of a macOS menu item,
 * and how a one-shot focus request behaves. The first two tests are tables: one maps single
 * logical keys to key-equivalent strings, the other maps whole shortcuts to a CBOR map holding
 * such a string and an ordered list of modifier names. The last test walks one request object
 * through its states, so its lines depend on their order.
 */
#include "app/shortcuts/focus_request.h"
#include "app/shortcuts/logical_key.h"
#include "app/shortcuts/mac_menu_shortcut.h"

#include <QCborArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace veloran {
namespace {

TEST(MacKeyEquivalent, FunctionKeyCharactersLabelsAndNone)
{
    struct Case
    {
        qint64 key;
        std::optional<QString> equivalent;
    };
    // The expected F keys run upwards from U+F704, so function(n) is 0xF704 + n - 1: function(5)
    // gives 0xF708 and function(24) gives 0xF71B. A character beyond 16 bits, such as 0x1F600,
    // must come back as a surrogate pair. Keys with no equivalent give nullopt, not an empty
    // string.
    const Case cases[] = {
        {LogicalKey::arrowUp, QString(QChar(0xF700))},
        {LogicalKey::arrowDown, QString(QChar(0xF701))},
        {LogicalKey::arrowLeft, QString(QChar(0xF702))},
        {LogicalKey::arrowRight, QString(QChar(0xF703))},
        {LogicalKey::deleteKey, QString(QChar(0xF728))}, {LogicalKey::home, QString(QChar(0xF729))},
        {LogicalKey::end, QString(QChar(0xF72B))}, {LogicalKey::pageUp, QString(QChar(0xF72C))},
        {LogicalKey::pageDown, QString(QChar(0xF72D))},
        {LogicalKey::function(1), QString(QChar(0xF704))},
        {LogicalKey::function(5), QString(QChar(0xF708))},
        {LogicalKey::function(24), QString(QChar(0xF71B))},
        {LogicalKey::space, QStringLiteral(" ")}, {',', QStringLiteral(",")},
        {'q', QStringLiteral("q")}, {'5', QStringLiteral("5")}, {0xE9, QStringLiteral("é")},
        {0x1F600, QString::fromUcs4(U"\U0001F600", 1)}, {LogicalKey::enter, std::nullopt},
        {LogicalKey::numpadEnter, std::nullopt}, {LogicalKey::tab, std::nullopt},
        {LogicalKey::escape, std::nullopt}, {LogicalKey::backspace, std::nullopt},
        {0x100000999, std::nullopt}, {0xA0, std::nullopt}, // no-break space: blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(macKeyEquivalent(c.key), c.equivalent) << std::hex << c.key;
}

TEST(MacMenuShortcutArguments, KeyEquivalentAndOrderedModifiers)
{
    struct Case
    {
        std::optional<AppShortcut> shortcut;
        QString keyEquivalent;
        QStringList modifiers;
    };
    // Arrays compare element by element, so this order is part of the expectation, whatever order
    // the flags were combined in.
    const QStringList all = {QStringLiteral("command"), QStringLiteral("control"),
        QStringLiteral("option"), QStringLiteral("shift")};
    // Enter has no key equivalent, so its modifier is dropped too: meta with Enter gives the same
    // empty string and empty list as no shortcut at all.
    const Case cases[] = {
        {AppShortcut(',', ShortcutModifier::meta), QStringLiteral(","),
            {QStringLiteral("command")}},
        {AppShortcut('s',
             ShortcutModifier::meta | ShortcutModifier::control | ShortcutModifier::alt
                 | ShortcutModifier::shift),
            QStringLiteral("s"), all},
        {AppShortcut(LogicalKey::arrowLeft, ShortcutModifier::control | ShortcutModifier::shift),
            QString(QChar(0xF702)), {QStringLiteral("control"), QStringLiteral("shift")}},
        {AppShortcut(LogicalKey::enter, ShortcutModifier::meta), QString(), {}},
        {std::nullopt, QString(), {}},
    };
    for (const Case& c : cases) {
        const QCborMap arguments = macMenuShortcutArguments(c.shortcut);
        // Both entries are present even when there is no shortcut, and a third one would fail
        // here.
        EXPECT_EQ(arguments.size(), 2);
        EXPECT_EQ(arguments.value(QStringLiteral("keyEquivalent")), QCborValue(c.keyEquivalent));
        EXPECT_EQ(arguments.value(QStringLiteral("modifiers")),
            QCborValue(QCborArray::fromStringList(c.modifiers)));
    }
}

TEST(FocusRequest, ConsumedOnce)
{
    FocusRequest request;
    QSignalSpy changed(&request, &FocusRequest::changed);
    EXPECT_FALSE(request.consume());
    request.request();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(request.pending());
    EXPECT_TRUE(request.consume());
    EXPECT_FALSE(request.consume());
    // Consuming clears the request without emitting the signal, so the count stays at the one from
    // request().
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace veloran
