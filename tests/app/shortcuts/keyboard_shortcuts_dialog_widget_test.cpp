/*
 * Drives the keyboard shortcuts dialog as a user would, with clicks, key presses and accessibility
 * actions, and checks both what it shows and what reaches the controller. The fixture opens the
 * dialog as an overlay route in a real window, over a controller backed by an in-memory store.
 * Lists are brought up to date by refreshNow, so tests call it after a change and then look their
 * rows and headers up again. Recording and confirmation dialogs appear as further routes on top,
 * found through the navigator's current route. The last tests check the sizes of this dialog and
 * of the About dialog in windows of several sizes.
 */
#include "app/about/widgets/about_app_dialog.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog_rows.h"
#include "app/shortcuts/widgets/shortcut_recorder_dialog.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "engine/async.h"
#include "support/await.h"
#include "support/memory_preferences_store.h"
#include "support/navigator_window.h"
#include "support/wait.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace veloran;
using namespace veloran::test;
using A = AppAction;
using S = AppActionSection;

namespace {

class KeyboardShortcutsDialogTest : public ::testing::Test
{
protected:
    KeyboardShortcutsDialogTest()
        : controller({}, &store)
    {
        // The open sections are remembered outside the dialog, so a section opened by one test
        // would still be open in the next.
        for (S section : allAppActionSections)
            KeyboardShortcutsDialogSessionState::setExpanded(section, false);
        // Attached before the window is shown, so that key presses and the dialog find the
        // controller from the start.
        KeyboardShortcutsScope::attach(&window, &controller);
        // A constructor cannot use ASSERT, which returns a value-less result, so a failure to show
        // is recorded and the test goes on.
        EXPECT_TRUE(screen.show());
    }

    // Returns null when the dialog is not the topmost route, so callers assert the result before
    // using it.
    KeyboardShortcutsDialog* open(QSet<S> expand = {})
    {
        showKeyboardShortcutsDialog(shell, expand);
        return current<KeyboardShortcutsDialog>();
    }

    // Gives the content of the topmost overlay if it has type T. A null result means another kind
    // of route or another dialog is on top, which lets a test check which dialog is showing.
    template<class T> T* current() const
    {
        auto* route = dynamic_cast<OverlayRoute*>(navigator->currentRoute());
        return route ? dynamic_cast<T*>(route->content()) : nullptr;
    }

    // Refreshes at once so that the results can be read on the next line without waiting.
    void type(KeyboardShortcutsDialog* dialog, const QString& text)
    {
        dialog->searchField()->lineEdit()->setText(text);
        dialog->refreshNow();
    }

    // Sends the key to the native window, not to a chosen widget, so it takes the path of real
    // input and whoever has the focus or intercepts keys gets it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    // Keeps the dialog's own section order, so results compare as lists. Sections hidden by a
    // search are left out even if they are open.
    QList<S> expandedListed(KeyboardShortcutsDialog* dialog) const
    {
        QList<S> sections;
        for (S section : dialog->listedSections()) {
            if (dialog->isExpanded(section))
                sections.append(section);
        }
        return sections;
    }

    // Null when the action has no row, as when its section is closed or a search hides it.
    KeyboardShortcutsActionRow* row(KeyboardShortcutsDialog* dialog, A action) const
    {
        for (auto* r : dialog->listContent()->findChildren<KeyboardShortcutsActionRow*>()) {
            if (r->action() == action)
                return r;
        }
        return nullptr;
    }

    // The store comes before the controller, which is given its address, and so is destroyed after
    // it.
    MemoryPreferencesStore store;
    KeyboardShortcutsController controller;
    // After the controller, which its scope refers to.
    test::NavigatorWindow screen {{1000, 800}};
    // Short names for the screen's members. The last two refer to the pointers themselves, so they
    // follow the screen if it changes them.
    QWidget& window = screen.window;
    Navigator*& navigator = screen.navigator;
    QWidget*& shell = screen.shell;
};

TEST_F(KeyboardShortcutsDialogTest, NameSearchOpensMatchingSectionsAndKeepsTheRememberedState)
{
    KeyboardShortcutsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->size(), QSize(760, 680));
    EXPECT_EQ(dialog->listedSections().size(), 6);
    EXPECT_TRUE(expandedListed(dialog).isEmpty());
    // A closed section has no rows at all, not hidden ones, so tests must open a section before
    // looking for its actions.
    EXPECT_TRUE(dialog->listContent()->findChildren<KeyboardShortcutsActionRow*>().isEmpty());

    // Opened by hand, so it is remembered; the search below must neither show it nor forget it.
    dialog->setExpanded(S::general, true);
    dialog->refreshNow();
    type(dialog, QStringLiteral("zoom"));
    EXPECT_EQ(
        dialog->listedActions(), (QList<A> {A::zoomIn, A::zoomOut, A::webZoomIn, A::webZoomOut}));
    // General has no name containing "zoom" and drops out, while both viewers open although nobody
    // opened them.
    EXPECT_EQ(expandedListed(dialog), (QList<S> {S::pdfViewer, S::webViewer}));
    EXPECT_EQ(dialog->searchField()->counterText(), QStringLiteral("4"));

    type(dialog, QString());
    // Emptying the search returns to the remembered state: the viewers close again and General is
    // open.
    EXPECT_EQ(expandedListed(dialog), QList<S> {S::general});

    type(dialog, QStringLiteral("no such action"));
    EXPECT_EQ(dialog->emptyText(), QStringLiteral("No shortcut name matches your search."));
}

// The rows report what the user does with them: a section header opens and closes its
// section, and a chip's remove button drops that shortcut from the action.
TEST_F(KeyboardShortcutsDialogTest, HeadersToggleTheirSectionAndChipsRemoveTheirShortcut)
{
    KeyboardShortcutsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // Looked up anew at each use, so no header pointer is held across a refresh.
    const auto header = [&](S section) -> KeyboardShortcutsSectionHeader* {
        for (auto* h : dialog->listContent()->findChildren<KeyboardShortcutsSectionHeader*>()) {
            if (h->section() == section)
                return h;
        }
        return nullptr;
    };
    ASSERT_TRUE(header(S::pdfViewer));
    QTest::mouseClick(header(S::pdfViewer), Qt::LeftButton);
    dialog->refreshNow();
    EXPECT_EQ(expandedListed(dialog), QList<S> {S::pdfViewer});
    // The keyboard must work as the mouse does: Space on a focused header closes the section just
    // opened.
    header(S::pdfViewer)->setFocus();
    QTest::keyClick(header(S::pdfViewer), Qt::Key_Space);
    dialog->refreshNow();
    EXPECT_TRUE(expandedListed(dialog).isEmpty());

    QTest::mouseClick(header(S::general), Qt::LeftButton);
    dialog->refreshNow();
    KeyboardShortcutChip* chip = nullptr;
    KeyboardShortcutsActionRow* owner = nullptr;
    // Takes the first replaceable chip in the section, together with its row, so the test depends
    // on no particular action. Built-in chips are passed over.
    for (auto* r : dialog->listContent()->findChildren<KeyboardShortcutsActionRow*>()) {
        for (auto* c : r->findChildren<KeyboardShortcutChip*>()) {
            if (!chip && c->kind() == KeyboardShortcutChip::Kind::replaceable) {
                chip = c;
                owner = r;
            }
        }
    }
    ASSERT_TRUE(chip && chip->deleteButton());
    // The action, its list and the shortcut are copied before the click, because the change may
    // replace the row and the chip.
    const A action = owner->action();
    const QList<AppShortcut> before = controller.shortcutsFor(action);
    const AppShortcut removed = chip->shortcut();
    ASSERT_TRUE(before.contains(removed));
    chip->deleteButton()->click();
    // The removal goes through an asynchronous change, so its effect is waited for. The size check
    // then shows that only one shortcut went.
    ASSERT_TRUE(test::waitFor([&] { return !controller.shortcutsFor(action).contains(removed); }));
    EXPECT_EQ(controller.shortcutsFor(action).size(), before.size() - 1);
}

// An action without shortcuts reads "None" on the line of its label: both baselines meet.
TEST_F(KeyboardShortcutsDialogTest, NoneSitsOnItsLabelsBaseline)
{
    KeyboardShortcutsDialog* dialog = open({S::pdfViewer, S::settings});
    ASSERT_TRUE(dialog);
    // Three actions without a default shortcut, so their rows show "None" in place of chips.
    for (A action : {A::pdfSearchTab, A::pdfThumbnailsTab, A::resetAllSettings}) {
        KeyboardShortcutsActionRow* r = row(dialog, action);
        ASSERT_TRUE(r);
        auto* name = r->findChild<QWidget*>(QStringLiteral("actionLabel"));
        auto* none = r->findChild<QLabel*>(QStringLiteral("none"));
        ASSERT_TRUE(name && none);
        ASSERT_TRUE(name->isVisible() && none->isVisible());
        // The label's first line starts at its top; "None" is centred in its own box.
        const int nameBaseline = name->mapTo(r, QPoint()).y() + QFontMetrics(name->font()).ascent();
        const QFontMetrics noneMetrics(none->font());
        // For example, a box 24 high with text 16 high and an ascent of 12 has its baseline (24 -
        // 16) / 2 + 12 = 16 below its top.
        const int noneBaseline = none->mapTo(r, QPoint()).y()
            + (none->height() - noneMetrics.height()) / 2 + noneMetrics.ascent();
        // One pixel is allowed because the halved height is rounded to whole pixels.
        EXPECT_LE(std::abs(noneBaseline - nameBaseline), 1)
            << label(action).toStdString() << ": " << noneBaseline << " against " << nameBaseline;
    }
}

// A screen reader hears a header as a button that opens or closes its section, and whether
// the section is open now; its press toggles the section.
TEST_F(KeyboardShortcutsDialogTest, HeadersTellScreenReadersWhetherTheirSectionIsOpen)
{
    KeyboardShortcutsDialog* dialog = open({S::general});
    ASSERT_TRUE(dialog);
    const auto header = [&](S section) -> KeyboardShortcutsSectionHeader* {
        for (auto* h : dialog->listContent()->findChildren<KeyboardShortcutsSectionHeader*>()) {
            if (h->section() == section)
                return h;
        }
        return nullptr;
    };
    struct Case
    {
        S section;
        bool expanded;
    };
    // One open and one closed section, so that a state that never changes cannot pass.
    for (const Case& c : {Case {S::general, true}, Case {S::pdfViewer, false}}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(header(c.section));
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), label(c.section));
        EXPECT_TRUE(iface->state().expandable);
        // The two flags must be opposites: a header marked neither expanded nor collapsed would
        // leave its state unspoken.
        EXPECT_EQ(bool(iface->state().expanded), c.expanded);
        EXPECT_EQ(bool(iface->state().collapsed), !c.expanded);
    }

    QAccessibleInterface* pdf = QAccessible::queryAccessibleInterface(header(S::pdfViewer));
    ASSERT_TRUE(pdf && pdf->actionInterface());
    // Goes through the accessibility interface as a screen reader would, with no mouse or key
    // event involved.
    pdf->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    dialog->refreshNow();
    EXPECT_EQ(expandedListed(dialog), (QList<S> {S::general, S::pdfViewer}));
    // Queried again after the refresh, since the earlier interface may belong to a header that has
    // been replaced.
    pdf = QAccessible::queryAccessibleInterface(header(S::pdfViewer));
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->state().expanded);
    EXPECT_FALSE(pdf->state().collapsed);
}

TEST_F(KeyboardShortcutsDialogTest, SearchByShortcut)
{
    KeyboardShortcutsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    dialog->searchByShortcutButton()->click();
    dialog->refreshNow();
    EXPECT_TRUE(dialog->isWaitingForKeys());
    EXPECT_EQ(dialog->searchField()->options().hintText, QStringLiteral("Waiting for keys…"));

    // While waiting, the dialog takes the press as the combination to search for instead of acting
    // on it as Ctrl+F.
    press(Qt::Key_F, Qt::ControlModifier);
    dialog->refreshNow();
    EXPECT_FALSE(dialog->isWaitingForKeys());
    EXPECT_EQ(dialog->searchField()->text(), AppShortcut('f', ShortcutModifier::meta).label());
    // The four sections match the four actions that share Ctrl+F by default, here in the dialog's
    // order instead of the dispatch order.
    EXPECT_EQ(
        dialog->listedSections(), (QList<S> {S::pdfViewer, S::webViewer, S::settings, S::about}));
    EXPECT_EQ(dialog->listedActions().size(), 4);
    // Counts the highlighted chips over all rows: with four actions listed, four means one each,
    // and other chips of the same rows stay plain.
    int highlighted = 0;
    for (auto* chip : dialog->listContent()->findChildren<KeyboardShortcutChip*>())
        highlighted += chip->isHighlighted() ? 1 : 0;
    EXPECT_EQ(highlighted, 4);

    // Clear waits again; Shift+Escape is a combination like any other, unused here.
    dialog->searchField()->clearButton()->click();
    EXPECT_TRUE(dialog->isWaitingForKeys());
    press(Qt::Key_Escape, Qt::ShiftModifier);
    dialog->refreshNow();
    // The modifier makes the difference: with Shift, Escape is searched for, while Escape alone is
    // the way out.
    EXPECT_EQ(dialog->searchedShortcut(), AppShortcut(0x10000001B, ShortcutModifier::shift));
    EXPECT_EQ(dialog->emptyText(),
        AppShortcut(0x10000001B, ShortcutModifier::shift).label()
            + QStringLiteral(" is not used by any action."));

    // Escape alone while waiting leaves shortcut mode, and the dialog stays.
    dialog->searchField()->clearButton()->click();
    press(Qt::Key_Escape);
    // Leaves the mode altogether, not just the waiting, and the dialog beneath must not take the
    // same Escape as a request to close.
    EXPECT_FALSE(dialog->isSearchingByShortcut());
    EXPECT_EQ(current<KeyboardShortcutsDialog>(), dialog);
}

TEST_F(KeyboardShortcutsDialogTest, ReassigningTakesTheShortcutFromTheOtherAction)
{
    KeyboardShortcutsDialog* dialog = open({S::general});
    ASSERT_TRUE(dialog);
    // At the factory defaults there is nothing to reset.
    EXPECT_FALSE(dialog->resetAllButton()->isEnabled());
    KeyboardShortcutsActionRow* home = row(dialog, A::home);
    ASSERT_TRUE(home && home->addButton());
    home->addButton()->click();
    auto* recorder = current<ShortcutRecorderDialog>();
    ASSERT_TRUE(recorder);
    // Ctrl+T is Toggle Dark Mode's default, so the recorder offers "Reassign" to show that another
    // action will lose it.
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(recorder->saveButton()->text(), QStringLiteral("Reassign"));
    recorder->saveButton()->click();
    ASSERT_TRUE(waitFor([this] {
        return controller.shortcutsFor(A::home).contains(AppShortcut('t', ShortcutModifier::meta));
    }));
    EXPECT_TRUE(controller.shortcutsFor(A::toggleDarkMode).isEmpty());
    // The user agreed to the loss in the recorder, so it must not come back later as a notice.
    EXPECT_TRUE(controller.takeNewUpdateNotices().isEmpty());
}

TEST_F(KeyboardShortcutsDialogTest, ResetAllAfterConfirmation)
{
    // Done before opening, so the dialog starts out with a customized Home, whose row offers a
    // restore button.
    awaitTask(controller.setShortcuts(A::home, {}));
    KeyboardShortcutsDialog* dialog = open({S::general});
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(row(dialog, A::home) && row(dialog, A::home)->restoreButton());
    EXPECT_TRUE(dialog->resetAllButton()->isEnabled());
    dialog->resetAllButton()->click();
    // The confirmation is a route of its own on top of the shortcuts dialog, so it is reached
    // through the navigator.
    auto* route = dynamic_cast<OverlayRoute*>(navigator->currentRoute());
    ASSERT_TRUE(route && route->content());
    route->content()->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    ASSERT_TRUE(waitFor([this] { return controller.isAtFactoryDefaults(); }));
    dialog->refreshNow();
    EXPECT_FALSE(dialog->resetAllButton()->isEnabled());
    // The row is looked up again after the refresh; at its defaults it has no restore button at
    // all.
    EXPECT_FALSE(row(dialog, A::home)->restoreButton());
}

TEST_F(KeyboardShortcutsDialogTest, FillsASmallWindow)
{
    window.resize(800, 500);
    navigator->resize(800, 500);
    KeyboardShortcutsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // The dialog takes the whole window here, without margins.
    EXPECT_EQ(dialog->size(), QSize(800, 500));
}

// Both large dialogs place themselves by one rule, and the shortcuts dialog's header buttons
// stay inside every window.
TEST_F(KeyboardShortcutsDialogTest, SharesTheAboutDialogsPlacementAndKeepsInsideTheWindow)
{
    struct Case
    {
        QSize window;
        QSize dialog;
    };
    // The sizes fit one rule: the window less 80 in width and 48 in height, capped at 760 by 680.
    // So 640x700 gives 560x652, while 1000x800 would give 920x752 and is capped. The pairs 600x600
    // and 599x800 sit on either side of the width at which the dialog fills the window; 800x500
    // fills it because of its height.
    const Case cases[] = {
        {{1000, 800}, {760, 680}},
        {{640, 700}, {560, 652}}, // 760 wide would cut Close and Reset off
        {{700, 640}, {620, 592}},
        {{600, 600}, {520, 552}},
        {{599, 800}, {599, 800}},
        {{800, 500}, {800, 500}},
    };
    // Closing is waited for, so the next dialog opens over the first route alone.
    const auto closeAll = [this] {
        navigator->popUntilFirst();
        return waitFor([this] { return navigator->routes().size() == 1; });
    };
    for (const Case& c : cases) {
        const std::string name
            = std::to_string(c.window.width()) + "x" + std::to_string(c.window.height());
        window.resize(c.window);
        navigator->resize(c.window);
        KeyboardShortcutsDialog* dialog = open();
        ASSERT_TRUE(dialog) << name;
        EXPECT_EQ(dialog->size(), c.dialog) << name;
        // Copied now, because the dialog is closed before the About dialog is measured against it.
        const QRect shortcutsRect = dialog->geometry();
        for (QToolButton* button : dialog->findChildren<QToolButton*>()) {
            if (!button->isVisible())
                continue;
            // Mapped into the navigator's coordinates, so the button's whole rectangle is compared
            // with the visible area, not just its corner.
            const QRect inWindow(button->mapTo(navigator, QPoint(0, 0)), button->size());
            EXPECT_TRUE(navigator->rect().contains(inWindow))
                << name << " " << button->accessibleName().toStdString();
        }
        ASSERT_TRUE(closeAll()) << name;

        // The task is left to run on its own, since awaiting it here would hold up the checks on
        // the open dialog.
        detach(showAboutAppDialog(shell));
        auto* about = current<AboutAppDialog>();
        ASSERT_TRUE(about) << name;
        EXPECT_EQ(about->geometry(), shortcutsRect) << name;
        // Full screen is expected just where the dialog's size equals the window's, as in the last
        // two cases.
        EXPECT_EQ(about->isFullScreen(), c.dialog == c.window) << name;
        ASSERT_TRUE(closeAll()) << name;
        // The About dialog keeps its own record of being open, which is waited for besides the
        // routes so that the next case starts afresh.
        ASSERT_TRUE(waitFor([] { return !isAboutAppDialogOpen(); })) << name;
    }
}

} // namespace
