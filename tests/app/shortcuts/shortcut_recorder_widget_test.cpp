/*
 * Drives the shortcut recorder dialog with simulated key presses and checks its verdict, its save
 * button and the value it answers with. The fixture attaches a controller with factory shortcuts
 * to a window, opens the recorder through the same function for all tests, and collects the
 * outcome in two shared fields. A table covers the messages for accepted and refused combinations;
 * the other tests cover saving with Enter, lone modifiers and cancelling.
 */
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/shortcuts/widgets/shortcut_recorder_dialog.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "support/await.h"
#include "support/memory_preferences_store.h"
#include "support/navigator_window.h"
#include "support/wait.h"

#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace veloran;
using namespace veloran::test;
using A = AppAction;

namespace {

class ShortcutRecorderTest : public ::testing::Test
{
protected:
    ShortcutRecorderTest()
        : controller({}, &store)
    {
        KeyboardShortcutsScope::attach(&w.window, &controller);
        w.window.activateWindow();
        EXPECT_TRUE(w.show());
    }

    // Opens the recorder for `action`; the result lands in `result` when it closes.
    ShortcutRecorderDialog* open(AppAction action, std::optional<AppShortcut> replaced = {})
    {
        // Both fields are cleared first because the table test opens many recorders on one
        // fixture, and an old outcome would look like a new one.
        closed = false;
        result.reset();
        // The replaced shortcut is the one being edited. Without it the recording counts as an
        // additional shortcut for the action.
        showShortcutRecorderDialog(w.shell, &controller, action, replaced)
            .then([this](std::optional<AppShortcut> value) {
                closed = true;
                result = value;
            });
        auto* route = dynamic_cast<OverlayRoute*>(w.navigator->currentRoute());
        return route ? dynamic_cast<ShortcutRecorderDialog*>(route->content()) : nullptr;
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the native window handle instead of the dialog, so the key takes the route of
        // real input, where shortcuts and focus decide who receives it.
        QTest::keyClick(w.window.windowHandle(), key, modifiers);
    }

    // The controller is constructed with the address of this store, so the store has to be
    // declared above it. The window comes later still and is destroyed before both.
    MemoryPreferencesStore store;
    KeyboardShortcutsController controller;
    test::NavigatorWindow w;
    bool closed = false;
    // Empty both while the dialog is open and after a cancel; `closed` tells the two apart.
    std::optional<AppShortcut> result;
};

TEST_F(ShortcutRecorderTest, VerdictOfEachRecordedCombination)
{
    // A note, not a refusal: the combinations that show it can still be saved.
    const QString textNote = QStringLiteral("It will not work while a text field has the focus.");
    struct Case
    {
        const char* name;
        AppAction action;
        std::optional<AppShortcut> replaced;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString message;
        bool canSave;
        QString button;
    };
    // Qt's ControlModifier is recorded as ShortcutModifier::meta. Ctrl+T therefore gets three
    // verdicts: for Home it is taken from Toggle Dark Mode and can be saved, for Toggle Dark Mode
    // itself it is refused as a duplicate, and when it is the very shortcut being replaced it is
    // accepted with no message. "Reassign" appears whenever another action owns the keys, even if
    // saving is not allowed.
    const Case cases[] = {
        {"built-in elsewhere", A::home, {}, Qt::Key_Q, Qt::ControlModifier,
            "Used by Quit Application, where it cannot be changed.", false, "Reassign"},
        {"taken from another action", A::home, {}, Qt::Key_T, Qt::ControlModifier,
            "Used by Toggle Dark Mode: it will be removed from there.", true, "Reassign"},
        {"no modifier", A::home, {}, Qt::Key_Q, Qt::NoModifier,
            "Hold at least one of Ctrl, Super or Alt with the key.", false, "Save"},
        {"function key alone", A::home, {}, Qt::Key_F5, Qt::NoModifier, textNote, true, "Save"},
        {"shift tab", A::home, {}, Qt::Key_Tab, Qt::ShiftModifier,
            "Tab, Enter and Escape cannot be used in shortcuts.", false, "Save"},
        {"escape with shift", A::home, {}, Qt::Key_Escape, Qt::ShiftModifier,
            "Tab, Enter and Escape cannot be used in shortcuts.", false, "Save"},
        {"option shift letter", A::home, {}, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier,
            textNote, true, "Save"},
        {"own shortcut elsewhere in the list", A::toggleDarkMode, {}, Qt::Key_T,
            Qt::ControlModifier, "Toggle Dark Mode already has this shortcut.", false, "Save"},
        {"the chip's own shortcut", A::toggleDarkMode, AppShortcut('t', ShortcutModifier::meta),
            Qt::Key_T, Qt::ControlModifier, "", true, "Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutRecorderDialog* dialog = open(c.action, c.replaced);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->recordedText(), QStringLiteral("Waiting for keys…"));
        EXPECT_FALSE(dialog->saveButton()->isEnabled());
        press(c.key, c.modifiers);
        EXPECT_EQ(dialog->messageText(), c.message);
        EXPECT_EQ(dialog->saveButton()->isEnabled(), c.canSave);
        EXPECT_EQ(dialog->saveButton()->text(), c.button);
        // Nothing the recorder took ran an action or closed it.
        EXPECT_FALSE(closed);
        // Escape without modifiers cancels, whatever was recorded before, while Shift+Escape in
        // the table is taken as a recording and refused.
        press(Qt::Key_Escape);
        // The continuation must have run before the next case opens a recorder, since both write
        // to the same fields.
        EXPECT_TRUE(waitFor([this] { return closed; }));
        EXPECT_FALSE(result);
    }
}

TEST_F(ShortcutRecorderTest, EnterSavesOnlyASavableCombination)
{
    ShortcutRecorderDialog* dialog = open(A::home);
    ASSERT_TRUE(dialog);
    // Enter with nothing valid recorded is itself recorded, and refused.
    press(Qt::Key_Return);
    EXPECT_EQ(dialog->recordedText(), AppShortcut(0x10000000D).label());
    EXPECT_FALSE(closed);
    // This replaces the refused Return. Now that a valid combination is recorded, the next Return
    // saves it instead of being recorded.
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(dialog->recordedText(),
        AppShortcut('k', ShortcutModifier::meta | ShortcutModifier::alt).label());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return closed; }));
    // The answer is the combination held before Return was pressed, with Ctrl given as meta.
    EXPECT_EQ(result, AppShortcut('k', ShortcutModifier::meta | ShortcutModifier::alt));
}

TEST_F(ShortcutRecorderTest, LoneModifiersRecordNothingAndCancelAnswersNone)
{
    ShortcutRecorderDialog* dialog = open(A::home);
    ASSERT_TRUE(dialog);
    // The modifier flag is passed along with the modifier key itself, as if it were held down, and
    // still no combination comes of it.
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(dialog->recorded());
    dialog->cancelButton()->click();
    ASSERT_TRUE(waitFor([this] { return closed; }));
    EXPECT_FALSE(result);
}

} // namespace
