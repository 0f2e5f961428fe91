// The dispatcher driven by real key events sent to a real window, as the platform sends them.
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/logical_key.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/widgets/route_context.h"
#include "engine/async.h"
#include "support/await.h"
#include "support/memory_preferences_store.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// QtGui exports this function without a public header, so it is declared here, inside Qt's
// namespace macros in case Qt was built with a namespace. Handing the key to the window rather
// than to a widget lets Qt's shortcut handling and focus choose the receiver, as with a typed key.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
    const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace veloran {
namespace {

using A = AppAction;
using test::awaitTask;
constexpr auto cmd = Qt::ControlModifier; // Command is the Ctrl key here
constexpr auto ctl = Qt::MetaModifier; // Control
constexpr auto opt = Qt::AltModifier;
constexpr auto shf = Qt::ShiftModifier;

// A focusable widget that records the key events that reach it.
class KeyRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    // An entry here means that the dispatcher let the press through to the focused widget; an
    // empty list means that it was taken.
    QList<int> presses;
    int releases = 0;

protected:
    // The base class is not called, so the event stays accepted and does not travel on to the
    // parent widgets.
    void keyPressEvent(QKeyEvent* event) override { presses.append(event->key()); }
    void keyReleaseEvent(QKeyEvent*) override { ++releases; }
};

// Routes as a navigator keeps them: the last pushed is the current one.
class TestNavigator
{
public:
    class Route : public RouteContext
    {
    public:
        Route(TestNavigator* navigator, QWidget* widget)
            : m_navigator(navigator)
            , m_widget(widget)
        {
            // Ties the route to its widget, so the dispatcher can find from a handler's host which
            // route it sits on.
            RouteContextScope::attach(widget, this);
        }
        // Needs at least one route on the stack, as back() on an empty vector is undefined. The
        // test keeps the content route there to the end.
        bool isCurrentRoute() const override { return m_navigator->m_stack.back() == this; }

    private:
        TestNavigator* m_navigator;
        QWidget* m_widget;
    };

    void push(QWidget* widget)
    {
        // The stack holds plain pointers in display order while m_owned holds the objects, so that
        // order and lifetime stay separate.
        m_stack.push_back(std::make_unique<Route>(this, widget).release());
        m_owned.emplace_back(m_stack.back());
    }
    // Takes the route off the top but does not destroy it: it lives in m_owned until the navigator
    // goes, so a widget deleted after its pop can still refer to it.
    void pop() { m_stack.pop_back(); }

private:
    std::vector<Route*> m_stack;
    std::vector<std::unique_ptr<Route>> m_owned;
};

class AppActionDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder sits inside content, next to the pages that tests add later, and has the
        // focus at the start. Keys that no handler takes are therefore expected there.
        window.resize(480, 360);
        auto* layout = new QVBoxLayout(&window);
        content = new QWidget(&window);
        layout->addWidget(content);
        new QVBoxLayout(content);
        recorder = new KeyRecorder(content);
        recorder->setFocusPolicy(Qt::StrongFocus);
        content->layout()->addWidget(recorder);
        dispatcher = new AppActionDispatcher(&controller, &window);
        window.show();
        window.activateWindow();
        // Only an active window has a focus widget that receives keys. Without both waits the
        // first key of a test could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        recorder->setFocus();
        ASSERT_TRUE(test::waitFor([this] { return recorder->hasFocus(); }));
    }

    void press(
        int key, Qt::KeyboardModifiers modifiers, const QString& text = {}, bool repeat = false)
    {
        // Modifiers and text are passed separately, as a platform delivers them: a combination may
        // or may not carry a letter. The repeat flag marks the events of a held key.
        qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, key, modifiers, text, repeat, 1);
        // Runs whatever the key has queued, so that a test can check the result right after the
        // call.
        QCoreApplication::processEvents();
    }
    void release(int key, Qt::KeyboardModifiers modifiers, const QString& text = {})
    {
        qt_handleKeyEvent(
            window.windowHandle(), QEvent::KeyRelease, key, modifiers, text, false, 1);
        QCoreApplication::processEvents();
    }
    void click(int key, Qt::KeyboardModifiers modifiers, const QString& text = {})
    {
        press(key, modifiers, text);
        release(key, modifiers, text);
    }

    // A page with handlers that count their runs.
    AppActionHandlers* addHandlers(
        QWidget* host, QList<AppAction> actions, bool enabled = true, bool whenHidden = false)
    {
        AppActionCallbacks callbacks;
        // Each callback notes its host along with its action, so with several registrations for
        // one action a test can see which page answered. The host pointer is only compared, never
        // followed, and may outlive its widget.
        for (const AppAction action : actions)
            callbacks[action] = [this, host, action] { runs.append({host, action}); };
        return new AppActionHandlers(host, std::move(callbacks), enabled, whenHidden);
    }
    QWidget* addPage()
    {
        auto* page = new QWidget(content);
        new QVBoxLayout(page);
        content->layout()->addWidget(page);
        // A child added to a parent that is already visible stays hidden until it is shown, and
        // hidden hosts do not answer by default.
        page->show();
        return page;
    }

    struct Run
    {
        QWidget* host;
        AppAction action;
        bool operator==(const Run&) const = default;
    };

    // The controller is given the store and the dispatcher the controller, so they are declared in
    // that order; the window, which holds the widgets, is destroyed before them.
    test::MemoryPreferencesStore store;
    KeyboardShortcutsController controller {{}, &store};
    QWidget window;
    QWidget* content = nullptr;
    KeyRecorder* recorder = nullptr;
    AppActionDispatcher* dispatcher = nullptr;
    QList<Run> runs;
};

TEST_F(AppActionDispatcherTest, RunsTheHandlerAndKeepsTheKeyFromTheFocusedWidget)
{
    QWidget* page = addPage();
    addHandlers(page, {A::quit, A::toggleDarkMode});

    // Press and release together: the press runs the action and is withheld, while the release
    // still reaches the recorder.
    click(Qt::Key_Q, cmd);
    EXPECT_EQ(runs, (QList<Run> {{page, A::quit}}));
    EXPECT_TRUE(recorder->presses.isEmpty());
    // Releases are never handled, also after their press ran an action.
    EXPECT_EQ(recorder->releases, 1);

    // No action for the combination, or no handler for its action: the widget gets the key.
    click(Qt::Key_J, cmd);
    // Control+H belongs to home by default, but this page registered only quit and toggleDarkMode,
    // so having an action is not enough to take the key.
    click(Qt::Key_H, ctl);
    EXPECT_EQ(recorder->presses, (QList<int> {Qt::Key_J, Qt::Key_H}));
    EXPECT_EQ(runs.size(), 1);
}

TEST_F(AppActionDispatcherTest, FollowsTheControllersCurrentShortcuts)
{
    QWidget* page = addPage();
    addHandlers(page, {A::home});
    // ShortcutModifier::control corresponds to ctl in the key events, which is Qt::MetaModifier,
    // and ShortcutModifier::meta to cmd. The new list replaces the default, so Control+H now goes
    // to the widget and Control+J runs home.
    awaitTask(controller.setShortcuts(A::home, {AppShortcut('j', ShortcutModifier::control)}));
    click(Qt::Key_H, ctl);
    click(Qt::Key_J, ctl);
    EXPECT_EQ(runs, (QList<Run> {{page, A::home}}));
    EXPECT_EQ(recorder->presses, QList<int> {Qt::Key_H});
}

TEST(AppActionDispatcherRule, ReservedForText)
{
    struct Case
    {
        AppShortcut shortcut;
        bool reserved;
    };
    // Modifiers alone do not decide. Navigation and deletion keys are reserved even with Command,
    // backspace even with all four modifiers. Keys without Command or Control are reserved too, F5
    // included. With Command, the editing letters A, Y and Z are reserved while F, T, the comma
    // and F5 are not, and adding Control frees a letter, as in Command+Control+H.
    const Case cases[] = {
        {AppShortcut(LogicalKey::arrowLeft, ShortcutModifier::meta), true},
        {AppShortcut(LogicalKey::arrowLeft, ShortcutModifier::alt | ShortcutModifier::shift), true},
        {AppShortcut(LogicalKey::backspace,
             ShortcutModifier::meta | ShortcutModifier::control | ShortcutModifier::alt
                 | ShortcutModifier::shift),
            true},
        {AppShortcut(LogicalKey::pageDown, ShortcutModifier::meta), true},
        {AppShortcut(LogicalKey::space), true},
        {AppShortcut('h'), true},
        {AppShortcut('x', ShortcutModifier::alt | ShortcutModifier::shift), true},
        {AppShortcut(LogicalKey::function(5)), true},
        {AppShortcut('n', ShortcutModifier::control), false},
        {AppShortcut('h', ShortcutModifier::control), false},
        {AppShortcut('h', ShortcutModifier::control | ShortcutModifier::shift), false},
        {AppShortcut('a', ShortcutModifier::control | ShortcutModifier::shift), false},
        {AppShortcut('a', ShortcutModifier::meta), true},
        {AppShortcut('z', ShortcutModifier::meta | ShortcutModifier::shift), true},
        {AppShortcut('y', ShortcutModifier::meta), true},
        {AppShortcut('l', ShortcutModifier::control), false},
        {AppShortcut('s', ShortcutModifier::control | ShortcutModifier::shift), false},
        {AppShortcut('h', ShortcutModifier::meta | ShortcutModifier::control), false},
        {AppShortcut('f', ShortcutModifier::meta), false},
        {AppShortcut('t', ShortcutModifier::meta), false},
        {AppShortcut(',', ShortcutModifier::meta), false},
        {AppShortcut(LogicalKey::function(5), ShortcutModifier::meta), false},
    };
    // The rule is a static function of the shortcut alone, so it needs neither a window nor focus;
    // the label tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(AppActionDispatcher::isReservedForText(c.shortcut), c.reserved)
            << c.shortcut.label().toStdString();
}

TEST_F(AppActionDispatcherTest, FocusedTextFieldKeepsTheKeysItTypesAndEditsWith)
{
    // Plain, Option and function-key combinations only run when given to an action.
    awaitTask(controller.setShortcuts(A::scales, {AppShortcut('h')}));
    awaitTask(controller.setShortcuts(
        A::rootCycles, {AppShortcut('x', ShortcutModifier::alt | ShortcutModifier::shift)}));
    awaitTask(controller.setShortcuts(A::series, {AppShortcut(LogicalKey::function(5))}));
    // Command+Z is what a field undoes with. Giving it to an action checks that the field still
    // wins while it is being edited.
    awaitTask(
        controller.setShortcuts(A::equivalentIcs, {AppShortcut('z', ShortcutModifier::meta)}));
    awaitTask(controller.setShortcuts(
        A::sketch, {AppShortcut('h', ShortcutModifier::meta | ShortcutModifier::control)}));

    QWidget* page = addPage();
    // Every action in the table below has a handler, so a missing run can only come from the focus
    // rule and not from a missing registration.
    addHandlers(page,
        {A::pdfSearchField, A::pdfMagnifyingGlass, A::pdfNavigation, A::back, A::collapseMenu,
            A::toggleDarkMode, A::settings, A::quit, A::nextPage, A::support, A::handbook,
            A::scales, A::rootCycles, A::series, A::equivalentIcs, A::sketch, A::home, A::orvanta});
    auto* field = new QLineEdit(page);
    page->layout()->addWidget(field);
    field->show();

    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        AppAction action;
        // False means that an editable field keeps the key. Outside such a field the same key must
        // still run its action.
        bool runsWhileEditing;
    };
    const Case cases[] = {
        {Qt::Key_F, cmd, A::pdfSearchField, true},
        {Qt::Key_L, ctl, A::pdfMagnifyingGlass, true},
        {Qt::Key_T, cmd, A::toggleDarkMode, true},
        {Qt::Key_Comma, cmd, A::settings, true},
        {Qt::Key_Q, cmd, A::quit, true},
        {Qt::Key_S, ctl | shf, A::support, true},
        {Qt::Key_H, ctl | cmd, A::sketch, true},
        {Qt::Key_N, ctl, A::pdfNavigation, true},
        {Qt::Key_H, ctl | shf, A::handbook, true},
        {Qt::Key_H, ctl, A::home, true},
        {Qt::Key_Left, cmd, A::back, false},
        {Qt::Key_Left, opt | shf, A::collapseMenu, false},
        {Qt::Key_Down, cmd, A::nextPage, false},
        {Qt::Key_Z, cmd, A::equivalentIcs, false},
        {Qt::Key_H, Qt::NoModifier, A::scales, false},
        {Qt::Key_X, opt | shf, A::rootCycles, false},
        {Qt::Key_F5, Qt::NoModifier, A::series, false},
    };

    struct Focus
    {
        const char* name;
        QWidget* widget;
        // A read-only field does not count as editing: nothing can be typed there, so the
        // shortcuts stay available.
        bool editing;
    };
    auto* readOnly = new QLineEdit(page);
    readOnly->setReadOnly(true);
    page->layout()->addWidget(readOnly);
    readOnly->show();
    const Focus focuses[] = {
        {"editable field", field, true},
        {"read-only field", readOnly, false},
        {"plain widget", recorder, false},
    };
    for (const Focus& focus : focuses) {
        focus.widget->setFocus();
        ASSERT_TRUE(test::waitFor([&] { return focus.widget->hasFocus(); }));
        for (const Case& c : cases) {
            runs.clear();
            click(c.key, c.modifiers);
            // Command+Left, for example, does nothing for the editable field but runs back from
            // the read-only field and from the recorder; Command+F runs from all three.
            const bool expectRun = !focus.editing || c.runsWhileEditing;
            const QList<Run> expected = expectRun ? QList<Run> {{page, c.action}} : QList<Run> {};
            EXPECT_EQ(runs, expected) << focus.name << ": " << toString(c.action).toStdString();
        }
    }

    // Super combinations carry their letter as text: it reaches no field, digits-only or not.
    auto* digits = new QLineEdit(page);
    // Accepts only digits, so a field that refuses a letter by itself is covered as well as one
    // that would insert it.
    digits->setValidator(new QIntValidator(0, 9999, digits));
    page->layout()->addWidget(digits);
    digits->show();
    for (QLineEdit* edit : {field, digits}) {
        edit->clear();
        edit->setFocus();
        ASSERT_TRUE(test::waitFor([&] { return edit->hasFocus(); }));
        runs.clear();
        // Text is passed along here, unlike in the table above. The action must run and the letter
        // must still not be inserted.
        click(Qt::Key_H, ctl, QStringLiteral("h"));
        click(Qt::Key_A, ctl | shf, QStringLiteral("A"));
        EXPECT_EQ(runs, (QList<Run> {{page, A::home}, {page, A::orvanta}}));
        EXPECT_TRUE(edit->text().isEmpty()) << edit->text().toStdString();
    }

    // What a field does with the keys it keeps, while the viewer actions are registered.
    addHandlers(page, {A::selectAllText, A::copyText, A::scroll});
    field->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return field->hasFocus(); }));
    field->clear();
    runs.clear();
    // These have no Command or Control, so they belong to the field even though it has handlers
    // registered around it.
    click(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    click(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    click(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(field->text(), QStringLiteral("a b"));
    // cmd is Qt's Ctrl, so the line edit treats this as its own select all; the selection proves
    // that the key got there and not only that no action ran.
    click(Qt::Key_A, cmd);
    EXPECT_EQ(field->selectedText(), QStringLiteral("a b"));
    // The same keys ran collapseMenu from the other two widgets. Here they only move the
    // selection, and Right then ends it.
    click(Qt::Key_Left, opt | shf);
    click(Qt::Key_Right, Qt::NoModifier);
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(AppActionDispatcherTest, OnlyTheCurrentRouteAnswers)
{
    TestNavigator navigator;
    // The content becomes the bottom route, so the shell's handlers belong to it and fall silent
    // when something is pushed above.
    navigator.push(content);
    QWidget* shell = addPage();
    addHandlers(shell, {A::toggleDarkMode, A::pdfSearchField, A::settingsSearchField});

    // A dialog on the overlay layer above the content, with its own search field action.
    auto dialog = std::make_unique<QWidget>(&window);
    // The dialog is a child of the window and not of content, so its handlers lie on its own route
    // and not on the shell's.
    dialog->setGeometry(40, 40, 200, 120);
    dialog->show();
    navigator.push(dialog.get());
    addHandlers(dialog.get(), {A::aboutLibrariesSearchField});

    // Command+F serves more than one action. The current route settles which: the dialog answers
    // with aboutLibrariesSearchField, and the shell answers the same keys with pdfSearchField at
    // the end.
    click(Qt::Key_F, cmd);
    EXPECT_EQ(runs, (QList<Run> {{dialog.get(), A::aboutLibrariesSearchField}}));
    // The shell is not on the current route: nothing runs, and the key is not handled.
    click(Qt::Key_T, cmd);
    EXPECT_EQ(runs.size(), 1);
    // The recorder still has the focus, so a key that no route takes arrives there.
    EXPECT_EQ(recorder->presses, QList<int> {Qt::Key_T});

    // A route without handlers of its own (as a zoom popover) silences the routes below it.
    auto popover = std::make_unique<QWidget>(&window);
    popover->show();
    navigator.push(popover.get());
    // The dialog has a handler for these keys but is no longer on top. The search does not
    // continue to lower routes, so the count stays at 1.
    click(Qt::Key_F, cmd);
    EXPECT_EQ(runs.size(), 1);

    // Routes are popped from the top down, and each before its widget is deleted, so a deleted
    // widget is never the current route.
    navigator.pop();
    popover.reset();
    navigator.pop();
    dialog.reset();
    click(Qt::Key_F, cmd);
    click(Qt::Key_T, cmd);
    // mid(1) skips the dialog's run from the start. With the content route current again the
    // shell's handlers answer without being registered anew.
    EXPECT_EQ(runs.mid(1), (QList<Run> {{shell, A::pdfSearchField}, {shell, A::toggleDarkMode}}));
}

TEST_F(AppActionDispatcherTest, KeyRepeatRunsOnlyRepeatableActionsAndSwallowsTheRest)
{
    QWidget* page = addPage();
    addHandlers(page, {A::nextPage, A::support});

    press(Qt::Key_Down, cmd);
    // nextPage may repeat: one press and three repeats give four runs. support may not: its first
    // press runs it and its three repeats are dropped.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Down, cmd, {}, true);
    release(Qt::Key_Down, cmd);
    press(Qt::Key_S, ctl | shf);
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_S, ctl | shf, {}, true);
    release(Qt::Key_S, ctl | shf);

    EXPECT_EQ(runs,
        (QList<Run> {{page, A::nextPage}, {page, A::nextPage}, {page, A::nextPage},
            {page, A::nextPage}, {page, A::support}}));
    // The dropped repeats of support are swallowed as well. Passed on, they would reach the
    // focused widget as keys of a shortcut that has already run.
    EXPECT_TRUE(recorder->presses.isEmpty());
    EXPECT_EQ(recorder->releases, 2);
}

TEST_F(AppActionDispatcherTest, NewestLiveRegistrationAnswers)
{
    // The stack shows one of its pages at a time, which gives a mounted host that is hidden next
    // to one that is visible.
    auto* stack = new QStackedWidget(content);
    content->layout()->addWidget(stack);
    auto* shown = new QWidget;
    auto* hidden = new QWidget;
    stack->addWidget(shown);
    stack->addWidget(hidden);
    stack->setCurrentWidget(shown);
    stack->show();
    QWidget* older = addPage();

    // Registration order is older, shown, hidden, and the search runs from the newest back. Each
    // step below takes the front candidate out by another means.
    addHandlers(older, {A::home});
    addHandlers(shown, {A::home});
    AppActionHandlers* hiddenHandlers = addHandlers(hidden, {A::home});
    ASSERT_TRUE(shown->isVisible());
    ASSERT_FALSE(hidden->isVisible());

    // The newest registration is hidden and does not answer while hidden; the next one does.
    click(Qt::Key_H, ctl);
    // takeLast() also removes the entry, so the next check cannot pass on an old run.
    EXPECT_EQ(runs.takeLast(), (Run {shown, A::home}));

    // With this flag visibility no longer matters, so the newest registration answers although its
    // page is still hidden.
    hiddenHandlers->setWhenHidden(true);
    click(Qt::Key_H, ctl);
    EXPECT_EQ(runs.takeLast(), (Run {hidden, A::home}));

    // Disabling outweighs the flag set above, and the next older registration takes over.
    hiddenHandlers->setEnabled(false);
    click(Qt::Key_H, ctl);
    EXPECT_EQ(runs.takeLast(), (Run {shown, A::home}));

    // Changing the map keeps the registration's place; unmounting removes it.
    hiddenHandlers->setEnabled(true);
    // The new map has no home, so the registration stays live but is passed over for this key.
    hiddenHandlers->setActions({{A::about, [] {}}});
    click(Qt::Key_H, ctl);
    EXPECT_EQ(runs.takeLast(), (Run {shown, A::home}));
    // Deleting the host takes its registration along. The hidden page has only about by now, so
    // older answers even if the stack brings that page forward.
    delete shown;
    click(Qt::Key_H, ctl);
    EXPECT_EQ(runs.takeLast(), (Run {older, A::home}));
}

TEST_F(AppActionDispatcherTest, RegistersWhenTheHostIsPlacedUnderTheDispatcher)
{
    QWidget* first = addPage();
    // Built apart from the window, like a page assembled before it is inserted.
    auto* detached = new QWidget;
    auto* inner = new QWidget(detached);
    new QVBoxLayout(detached);
    detached->layout()->addWidget(inner);
    // inner gets its handlers before first does, but is not under a dispatcher yet. If
    // construction order counted, first would win below.
    addHandlers(inner, {A::home});
    addHandlers(first, {A::home});

    // The newest mounted registration answers: the subtree placed in the window last.
    content->layout()->addWidget(detached);
    detached->show();
    click(Qt::Key_H, ctl);
    EXPECT_EQ(runs.takeLast(), (Run {inner, A::home}));

    // A handler outside every dispatcher never answers.
    QWidget elsewhere;
    // Enabled and allowed to answer while hidden, so neither state can explain the silence; what
    // is missing is a dispatcher above it.
    addHandlers(&elsewhere, {A::about}, true, true);
    click(Qt::Key_I, ctl);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(recorder->presses, QList<int> {Qt::Key_I});
}

TEST_F(AppActionDispatcherTest, CallbackFailuresGoToTheUncaughtErrorHandler)
{
    QStringList errors;
    // The handler is global and this one writes to a local list. The previous one is put back
    // straight after the key, before the ASSERT below can leave the test early.
    const UncaughtErrorHandler previous
        = setUncaughtErrorHandler([&errors](const QString& error, const QString&) {
              errors.append(error);
              return true;
          });
    QWidget* page = addPage();
    new AppActionHandlers(
        page, {{A::home, [] { throw std::runtime_error("home failed"); }}}, true, false);
    click(Qt::Key_H, ctl);
    setUncaughtErrorHandler(previous);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("home failed"))) << errors[0].toStdString();
    // A callback that throws still counts as having handled its key, so the press is not passed
    // on.
    EXPECT_TRUE(recorder->presses.isEmpty());
}

TEST_F(AppActionDispatcherTest, HandlerMayUnmountItselfFromItsCallback)
{
    QPointer<QWidget> dialog = addPage();
    // The callback deletes the host of its own handlers while the dispatcher is still inside the
    // call, so nothing of that registration may be used after it returns. The QPointer turns null
    // on the deletion, which the test reads.
    new AppActionHandlers(dialog, {{A::home, [&dialog] { delete dialog.data(); }}}, true, false);
    QWidget* page = addPage();
    addHandlers(page, {A::about});
    click(Qt::Key_H, ctl);
    EXPECT_TRUE(dialog.isNull());
    click(Qt::Key_H, ctl);
    click(Qt::Key_I, ctl);
    EXPECT_EQ(runs, (QList<Run> {{page, A::about}}));
    EXPECT_EQ(recorder->presses, QList<int> {Qt::Key_H});
}

TEST_F(AppActionDispatcherTest, MenuShortcutOfTheSameKeysRunsOnlyWhenNoHandlerAnswers)
{
    int menuRuns = 0;
    auto* menuItem = new QAction(QStringLiteral("Settings…"), &window);
    // Qt::CTRL with the comma is the same combination that cmd sends, so the menu item and the
    // settings handler compete for one key.
    menuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(menuItem, &QAction::triggered, &window, [&menuRuns] { ++menuRuns; });
    window.addAction(menuItem);

    QWidget* page = addPage();
    AppActionHandlers* handlers = addHandlers(page, {A::settings});
    // The handler is asked before Qt's own shortcut handling fires the action; the reverse, or
    // both running, would show in menuRuns.
    click(Qt::Key_Comma, cmd);
    EXPECT_EQ(runs.size(), 1);
    EXPECT_EQ(menuRuns, 0);

    // Once the handler is disabled the dispatcher leaves the key alone, and the action's shortcut
    // gets it.
    handlers->setEnabled(false);
    click(Qt::Key_Comma, cmd);
    EXPECT_EQ(runs.size(), 1);
    EXPECT_EQ(menuRuns, 1);
}

TEST_F(AppActionDispatcherTest, OpenNativePopupTakesTheKeys)
{
    QWidget* page = addPage();
    addHandlers(page, {A::toggleDarkMode});
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Item"));
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    // The popup opens asynchronously on some platforms, and a key sent before it is active would
    // still go to the page.
    ASSERT_TRUE(test::waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    press(Qt::Key_T, cmd);
    EXPECT_TRUE(runs.isEmpty());
    menu.close();
    ASSERT_TRUE(test::waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    press(Qt::Key_T, cmd);
    // Exactly one run: the press made while the menu was open was not kept back for later.
    EXPECT_EQ(runs.size(), 1);
}

} // namespace
} // namespace veloran
