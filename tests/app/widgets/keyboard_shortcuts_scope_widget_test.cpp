/*
 * Checks how widgets find the shortcuts controller attached to one of their ancestors, and how
 * hints for actions are built from it. One test looks from below an attached scope, the other from
 * a tree without one, where the strict lookup throws and the lenient ones fall back.
 */
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "support/memory_preferences_store.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace veloran {
namespace {

TEST(KeyboardShortcutsScope, DescendantsFindTheController)
{
    test::MemoryPreferencesStore store;
    // The empty list leaves home without a key, so its hint below is the bare label. Quit is not
    // overridden and keeps Ctrl+Q.
    KeyboardShortcutsController controller({{AppAction::home, {}}}, &store);
    QWidget root;
    KeyboardShortcutsScope::attach(&root, &controller);
    // Stack children are declared after their parents and so destroyed first; a parent would
    // otherwise delete them.
    QWidget middle(&root);
    QWidget leaf(&middle);

    EXPECT_EQ(KeyboardShortcutsScope::of(&leaf), &controller);
    EXPECT_EQ(KeyboardShortcutsScope::maybeOf(&leaf), &controller);
    EXPECT_EQ(KeyboardShortcutsScope::of(&root), &controller);
    EXPECT_EQ(KeyboardShortcutsScope::hintFor(&leaf, AppAction::quit, QStringLiteral("Quit")),
        QStringLiteral("Quit (Ctrl+Q)"));
    EXPECT_EQ(KeyboardShortcutsScope::hintFor(&leaf, AppAction::home, QStringLiteral("Home")),
        QStringLiteral("Home"));
}

TEST(KeyboardShortcutsScope, WithoutAScopeOfFailsAndTheOthersDoNot)
{
    QWidget outside;
    QWidget child(&outside);
    try {
        KeyboardShortcutsScope::of(&child);
        // Reached only when the call above does not throw.
        ADD_FAILURE() << "of() found a controller";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
            "KeyboardShortcutsScope.of() called with a context that does not contain a "
            "KeyboardShortcutsScope.\nThis usually happens when the widget requesting the "
            "controller is not a descendant of the KeyboardShortcutsScope installed in main.");
    }
    EXPECT_EQ(KeyboardShortcutsScope::maybeOf(&child), nullptr);
    EXPECT_EQ(KeyboardShortcutsScope::hintFor(&child, AppAction::quit, QStringLiteral("Quit")),
        QStringLiteral("Quit"));
}

} // namespace
} // namespace veloran
