/*
 * Checks the stack of routes a navigator keeps above its first screen: which route is current, who
 * sees which scope, where the focus goes and when results arrive. A fixture puts the navigator
 * into an active window and records the observer's calls as strings, so that tests can compare
 * whole sequences. A pop acts in two stages: the route below becomes current at once, while the
 * exit is reported only after the transition. Tests therefore check the state directly and wait
 * for exits.
 */
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/theme/theme_controller.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/navigator_observer.h"
#include "app/widgets/route_context.h"
#include "app/widgets/theme_controller_scope.h"
#include "support/memory_preferences_store.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

class RecordingObserver : public NavigatorObserver
{
public:
    // Grows over the whole test and is never cleared, so comparisons cover everything since the
    // fixture was built.
    QStringList events;

    void didPush(Route* route, Route* previous) override
    {
        events << "push " + route->objectName() + " over " + name(previous);
    }
    void didPop(Route* route, Route* previous) override
    {
        events << "pop " + route->objectName() + " to " + name(previous);
    }
    void didFinishExit(Route* route) override { events << "exit " + route->objectName(); }

private:
    static QString name(Route* route) { return route ? route->objectName() : "none"; }
};

// A dialog whose content is a small panel with two line edits.
std::unique_ptr<DialogRoute> makeDialog(const QString& name)
{
    // The name is captured by value, so the builder stays valid even if it runs after makeDialog()
    // has returned.
    auto route = std::make_unique<DialogRoute>([name](DialogRoute*, QWidget* parent) {
        auto* panel = new QWidget(parent);
        panel->setObjectName(name + "-content");
        auto* layout = new QVBoxLayout(panel);
        auto* first = new QLineEdit(panel);
        first->setObjectName(name + "-first");
        auto* second = new QLineEdit(panel);
        second->setObjectName(name + "-second");
        layout->addWidget(first);
        layout->addWidget(second);
        // The fixed size leaves barrier visible around the panel in the 800 x 600 window, which
        // the click tests need.
        panel->setFixedSize(200, 100);
        return panel;
    });
    // Set before the route is pushed, because the observer reads the name when it hears of the
    // push.
    route->setObjectName(name);
    return route;
}

class NavigatorTest : public ::testing::Test
{
protected:
    NavigatorTest()
        : shortcuts(ShortcutOverrides(), &store)
        , theme(&store, ThemeMode::system)
    {
        // This scope sits on the window above the navigator, while the theme scope below sits on
        // the first screen. The scope test relies on that difference.
        KeyboardShortcutsScope::attach(&window, &shortcuts);
        navigator = new Navigator(&window);
        auto* screen = new QWidget;
        screen->setObjectName("shell");
        shellField = new QLineEdit(screen);
        ThemeControllerScope::attach(screen, &theme);
        navigator->setFirstScreen(screen);
        navigator->firstRoute()->setObjectName("first");
        // Added after the first screen is in place, so the recording starts with the test's own
        // pushes.
        navigator->addObserver(&observer);
        window.resize(800, 600);
        navigator->resize(800, 600);
        window.show();
        // Without an active window no widget has the application's focus, and the focus checks
        // would fail.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    ~NavigatorTest() override
    {
        // The observer is destroyed before the window that owns the navigator, so it has to be
        // taken off first. The pointer is null when a test has already deleted the navigator.
        if (navigator)
            navigator->removeObserver(&observer);
    }

    OverlayRoute* push(const QString& name) { return navigator->push(makeDialog(name)); }

    // The count is the total since the start of the test, not the number of new exits: after one
    // exit has been seen, waiting for another means passing 2.
    bool waitForExits(int count)
    {
        return test::waitFor([&] { return observer.events.filter("exit ").size() >= count; });
    }

    // The controllers keep to this order because both take the store's address. The window follows
    // them, so the widgets are gone before the controllers are destroyed.
    test::MemoryPreferencesStore store;
    KeyboardShortcutsController shortcuts;
    ThemeController theme;
    QWidget window;
    Navigator* navigator;
    QLineEdit* shellField;
    RecordingObserver observer;
};

TEST_F(NavigatorTest, ADialogSeesTheScopesAboveTheNavigatorOnly)
{
    OverlayRoute* dialog = push("dialog");
    QWidget* content = dialog->content();
    ASSERT_NE(content, nullptr);

    EXPECT_EQ(KeyboardShortcutsScope::maybeOf(content), &shortcuts);
    EXPECT_EQ(Navigator::maybeOf(content), navigator);
    // The dialog lives beside the first screen, not below it, so a lookup through its ancestors
    // misses the theme scope.
    EXPECT_THROW(ThemeControllerScope::of(content), std::logic_error);
    // The first screen sees both.
    EXPECT_EQ(&ThemeControllerScope::of(shellField), &theme);
    EXPECT_EQ(KeyboardShortcutsScope::maybeOf(shellField), &shortcuts);
}

TEST_F(NavigatorTest, OnlyTheRouteOnTopIsCurrentForActionHandlers)
{
    RouteContext* shellRoute = RouteContextScope::find(shellField);
    ASSERT_NE(shellRoute, nullptr);
    EXPECT_TRUE(shellRoute->isCurrentRoute());

    OverlayRoute* dialog = push("dialog");
    RouteContext* dialogRoute = RouteContextScope::find(dialog->content());
    EXPECT_EQ(dialogRoute, static_cast<RouteContext*>(dialog));
    EXPECT_FALSE(shellRoute->isCurrentRoute());
    EXPECT_TRUE(dialogRoute->isCurrentRoute());

    // No wait follows: the change of the current route must not depend on the exit transition.
    navigator->pop();
    EXPECT_TRUE(shellRoute->isCurrentRoute());
    EXPECT_FALSE(dialog->isCurrentRoute()) << "an exiting route is no longer current";
}

TEST_F(NavigatorTest, ObserversHearPushPopAndFinishedExitInOrder)
{
    push("a");
    push("b");
    // The result is passed although nobody waits for it here; the return value says whether a
    // route was popped.
    EXPECT_TRUE(navigator->pop(42));
    EXPECT_EQ(observer.events, (QStringList {"push a over first", "push b over a", "pop b to a"}))
        << "the exit finishes after the transition";
    ASSERT_TRUE(waitForExits(1));
    // Only "a" is left above the first screen, so one more exit brings the total to 2.
    navigator->popUntilFirst();
    ASSERT_TRUE(waitForExits(2));
    EXPECT_EQ(observer.events,
        (QStringList {"push a over first", "push b over a", "pop b to a", "exit b",
            "pop a to first", "exit a"}));
    EXPECT_FALSE(navigator->pop()) << "the first screen never pops";
    EXPECT_EQ(navigator->routes().size(), 1);
    // The layer may hide a little after the last exit is reported, so this is waited for.
    EXPECT_TRUE(test::waitFor([&] { return !navigator->overlayLayer()->isVisible(); }));
}

TEST_F(NavigatorTest, EscapeAndBarrierClicksCloseOnlyTheTopRoute)
{
    OverlayRoute* a = push("a");
    OverlayRoute* b = push("b");
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), "b-first") << "a new route takes the focus";

    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_EQ(navigator->currentRoute(), a);
    EXPECT_FALSE(b->isActive());

    // A click on the content does nothing; one on the barrier beside it pops.
    QWidget* aContainer = a->widget();
    QTest::mouseClick(a->content(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(navigator->currentRoute(), a);
    // The same numbers as above, but counted from the container's corner, where the panel does not
    // reach.
    QTest::mouseClick(aContainer, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(navigator->currentRoute(), navigator->firstRoute());
    ASSERT_TRUE(waitForExits(2));
    EXPECT_EQ(observer.events.filter("pop "), (QStringList {"pop b to a", "pop a to first"}));
}

TEST_F(NavigatorTest, EscapeFirstLeavesASearchFieldThenClosesItsDialog)
{
    AppSearchField* field = nullptr;
    auto route = std::make_unique<DialogRoute>([&](DialogRoute*, QWidget* parent) {
        field = new AppSearchField({}, parent);
        return field;
    });
    OverlayRoute* dialog = navigator->push(std::move(route));
    ASSERT_TRUE(field->lineEdit()->hasFocus());

    // The focused widget is asked for again before each key press, because the first Escape moves
    // the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    EXPECT_TRUE(dialog->isActive()) << "the first Escape only leaves the field";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isActive());
}

TEST_F(NavigatorTest, RoutesCanRefuseAUserPopAndCompleteWithTheirResult)
{
    // Refuses to be popped until the flag is set, standing for a screen that wants to keep the
    // user.
    class StubbornRoute : public DialogRoute
    {
    public:
        StubbornRoute()
            : DialogRoute([](DialogRoute*, QWidget* p) { return new QWidget(p); })
        { }
        bool allow = false;
        bool willPop() override { return allow; }
    };
    auto owned = std::make_unique<StubbornRoute>();
    // Taken before the move below empties the owning pointer.
    StubbornRoute* route = owned.get();
    // A starting value no pop delivers, so a route that never completed differs from one that
    // completed without a result.
    QVariant result = "not completed";
    QObject::connect(route, &Route::completed, [&](const QVariant& value) { result = value; });
    navigator->push(std::move(owned));

    // Escape asks the route as maybePop() does, so both are refused while the flag is false.
    QTest::keyClick(route->widget(), Qt::Key_Escape);
    EXPECT_FALSE(navigator->maybePop());
    EXPECT_EQ(navigator->currentRoute(), route);
    route->allow = true;
    EXPECT_TRUE(navigator->maybePop(7));
    // Checked without a wait: the completed signal has to arrive during the pop itself.
    EXPECT_EQ(result, QVariant(7));
}

TEST_F(NavigatorTest, TabStaysInsideTheRouteAndFocusReturnsOnPop)
{
    // Gives the focus a place in the shell to which the pop can return it.
    shellField->setFocus();
    OverlayRoute* dialog = push("d");
    QWidget* first = dialog->content()->findChild<QWidget*>("d-first");
    QWidget* second = dialog->content()->findChild<QWidget*>("d-second");
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    // The second field is the last one, so Tab has to wrap round to the first.
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first) << "Tab never reaches the shell below";

    navigator->pop();
    EXPECT_EQ(QApplication::focusWidget(), shellField);
}

TEST_F(NavigatorTest, PushAndWaitCompletesWithTheResultOrNothingWhenTheNavigatorGoes)
{
    std::optional<QVariant> answer;
    navigator->pushAndWait(makeDialog("x")).then([&](QVariant value) { answer = value; });
    EXPECT_FALSE(answer);
    navigator->pop(QStringLiteral("done"));
    EXPECT_FALSE(answer) << "the waiter resumes from the event loop";
    ASSERT_TRUE(test::waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QVariant(QStringLiteral("done")));

    std::optional<QVariant> orphan;
    // This dialog is still open when the navigator is deleted. The waiter must then resume with an
    // invalid QVariant instead of waiting for ever.
    navigator->pushAndWait(makeDialog("y")).then([&](QVariant value) { orphan = value; });
    // Done here because the fixture's destructor skips it once the pointer is null.
    navigator->removeObserver(&observer);
    delete navigator;
    navigator = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return orphan.has_value(); }));
    EXPECT_FALSE(orphan->isValid());
}

} // namespace
