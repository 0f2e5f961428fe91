/*
 * Drives the tabbed navigation popover in a real top-level window and checks what a user sees and
 * sets off: tab selection and its slide, the panel's size, button tooltips, long press and
 * right-click, and which route a shortcut reaches. Where a popover is needed, a test hands the
 * fixture's open a builder for the content, then reads the widgets back through QPointers or by
 * searching the window. Input goes either straight to a widget or through the window handle; only
 * the second way also tests who receives it. Long presses, slides and closing take event-loop
 * time, so those checks wait.
 */
#include "app/popovers/widgets/anchored_popover.h"
#include "app/popovers/widgets/anchored_popover_frame.h"
#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/popovers/widgets/navigation_popover_bottom_bar.h"
#include "app/popovers/widgets/navigation_popover_scaffold.h"
#include "app/popovers/widgets/tab_page_transition.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/zoom/widgets/zoom_popover_body.h"
#include "popover_test_support.h"
#include "support/memory_preferences_store.h"
#include "support/wait.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace veloran;
using test::FakeZoomTarget;
using test::PopoverWindow;

namespace {

const IconGlyph searchGlyph {0xE8B6};
const IconGlyph zoomInGlyph {0xE8FF};

// Every call makes three new labels without a parent, so no two scaffolds are ever handed the same
// page widgets.
QList<NavigationPopoverTab> threeTabs()
{
    return {{searchGlyph, "Search", new QLabel("search page")},
        {IconGlyph {0xE241}, "Table of Content", new QLabel("outline page")},
        {IconGlyph {0xE8F0}, "Thumbnails", new QLabel("thumbnails page")}};
}

// The window as the root application builds it: shortcuts and the dispatcher above the
// navigator.
class NavigationPopoverTest : public ::testing::Test
{
protected:
    // The scope is attached before any popover exists, so widgets built later under the window can
    // find the shortcuts. The anchor moves from the place PopoverWindow gave it to the top of the
    // window; with its size of 40 x 40 its lower edge is then at y = 48, which leaves the space
    // below it to the popover.
    explicit NavigationPopoverTest(QSize size = {1000, 800})
        : shortcuts(ShortcutOverrides(), &store)
        , w(Brightness::light, size)
    {
        KeyboardShortcutsScope::attach(&w.window, &shortcuts);
        dispatcher = std::make_unique<AppActionDispatcher>(&shortcuts, &w.window);
        w.anchor->move(480, 8);
    }

    // A destructor's body runs before the members are destroyed, so popovers still open here are
    // popped while the dispatcher, the shortcuts and the window all exist.
    ~NavigationPopoverTest() override { w.navigator->popUntilFirst(); }

    // Opens a navigation popover below the app-bar anchor with what `build` makes.
    std::shared_ptr<bool> open(std::function<QWidget*(QWidget*)> build)
    {
        PdfNavigationPopoverRequest request;
        request.context = w.anchor;
        request.direction = AnchoredPopoverSide::bottom;
        request.backgroundColor = popoverBackgroundColor(w.theme);
        request.borderColor = popoverBorderColor(w.theme);
        request.bodyBuilder = std::move(build);
        // The flag is shared rather than a local or a member because the continuation may run
        // after the test that opened the popover has ended; its own copy keeps the bool alive
        // until then.
        auto closed = std::make_shared<bool>(false);
        showPdfNavigationPopover(std::move(request)).then([closed](const QVariant&) {
            *closed = true;
        });
        // By this point `build` has run: tests read the widgets it made directly after open,
        // without waiting.
        return closed;
    }

    // The order of these members matters. The controller is given the address of the store, and
    // the dispatcher the addresses of the controller and the window, so each is declared after
    // what it points to and is destroyed before it.
    test::MemoryPreferencesStore store;
    KeyboardShortcutsController shortcuts;
    PopoverWindow w;
    std::unique_ptr<AppActionDispatcher> dispatcher;
};

TEST_F(NavigationPopoverTest, InitialIndexIsClampedAndTapsSelectTabs)
{
    struct Case
    {
        int initialIndex;
        int selected;
    };
    // An index outside the three tabs goes to the nearest one: -1 selects tab 0 and 7 selects tab
    // 2.
    for (const Case c : {Case {-1, 0}, Case {0, 0}, Case {1, 1}, Case {2, 2}, Case {7, 2}}) {
        SCOPED_TRACE(c.initialIndex);
        QList<int> tapped;
        NavigationPopoverScaffold scaffold({threeTabs(), nullptr, c.initialIndex});
        QObject::connect(
            &scaffold, &NavigationPopoverScaffold::tabTapped, [&](int index) { tapped << index; });
        EXPECT_EQ(scaffold.currentIndex(), c.selected);
        EXPECT_TRUE(scaffold.tabButtons().at(c.selected)->isChecked());
        // For the case that starts at tab 1 this taps the tab already selected. The signal is
        // still expected, so tabTapped reports taps and not changes of the index.
        QTest::mouseClick(scaffold.tabButtons().at(1), Qt::LeftButton);
        EXPECT_EQ(scaffold.currentIndex(), 1);
        EXPECT_EQ(tapped, QList<int> {1});
        // A change made by code must leave the list as it was; a listener that sets the index in
        // answer to a tap would otherwise hear itself.
        scaffold.setCurrentIndex(0);
        EXPECT_EQ(tapped, QList<int> {1}) << "only taps are told";
    }
    // Only the bottom margin depends on the argument: 12 with 0, 8 with the default. The other
    // three stay 16.
    EXPECT_EQ(navigationPopoverTabPadding(), QMargins(16, 16, 16, 8));
    EXPECT_EQ(navigationPopoverTabPadding(0), QMargins(16, 16, 16, 12));
}

TEST_F(NavigationPopoverTest, TheWrapperGetsTheScaffoldAndIsWhatThePanelShows)
{
    // Filled from inside the wrapper callback. As a QPointer it also turns null if the scaffold is
    // deleted, so the later check proves that it was made and still lives.
    QPointer<NavigationPopoverScaffold> seen;
    open([&](QWidget* parent) {
        // The scaffold is made first and passed to the callback; what the callback returns becomes
        // the popover's body. The wrapper has to place the scaffold itself, here in a layout
        // without margins, so both end up at the full 660 x 520.
        return NavigationPopoverScaffold::build(
            {threeTabs(), nullptr, 0},
            [&](NavigationPopoverScaffold* scaffold, QWidget* p) {
                seen = scaffold;
                auto* wrapper = new QWidget(p);
                wrapper->setObjectName("wrapper");
                auto* layout = new QVBoxLayout(wrapper);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(scaffold);
                return wrapper;
            },
            parent);
    });
    auto* frame = w.window.findChild<AnchoredPopoverFrame*>();
    ASSERT_TRUE(frame && seen);
    EXPECT_EQ(frame->body()->objectName(), "wrapper");
    EXPECT_EQ(frame->body()->size(), QSize(660, 520));
    EXPECT_EQ(seen->size(), QSize(660, 520));
}

// The same fixture in a window of 512 x 512, too small in both directions for the 660 x 520 body.
class SmallWindowNavigationPopoverTest : public NavigationPopoverTest
{
protected:
    SmallWindowNavigationPopoverTest()
        : NavigationPopoverTest({512, 512})
    { }
};

TEST_F(SmallWindowNavigationPopoverTest, TheScaffoldShrinksInsideAWindowThatCannotHoldIt)
{
    open([](QWidget* parent) {
        return new NavigationPopoverScaffold({threeTabs(), nullptr, 0}, parent);
    });
    auto* frame = w.window.findChild<AnchoredPopoverFrame*>();
    ASSERT_TRUE(frame);
    // Below the anchor, shortened to the room there, 12 from the window's edges.
    EXPECT_EQ(frame->placement().side, AnchoredPopoverSide::bottom);
    // Across, 512 less 12 on either side leaves 488. Downwards, the frame starts at the anchor's
    // lower edge, y = 48, and ends at 500, 12 above the window's edge: 452 in all, of which the
    // body gets 440.
    EXPECT_EQ(frame->body()->size(), QSize(488, 440));
    EXPECT_EQ(frame->geometry(), QRect(12, 48, 488, 452));
}

TEST_F(NavigationPopoverTest, ButtonTooltipsNameTheShortcutAndThePopoverHint)
{
    const bool noPopover = false;
    const bool somePopover = true;
    const QString hint = "Hold or right-click to set the zoom.";
    struct Case
    {
        const char* name;
        AppAction action;
        QString label;
        bool enabled;
        bool opensPopover;
        QString tooltip;
    };
    // The hint text is passed in every case, and shows only when the button is both enabled and
    // opens a popover. The shortcut stays in the tooltip of a disabled button, and an action
    // without one gets no empty brackets. The key names are the defaults, since the store holds no
    // overrides.
    const Case cases[] = {
        {"enabled, with a popover", AppAction::zoomIn, "Zoom In", true, somePopover,
            "Zoom In (Ctrl+=)\n" + hint},
        {"disabled: no hint line", AppAction::zoomIn, "Zoom In", false, somePopover,
            "Zoom In (Ctrl+=)"},
        {"without a popover: no hint line", AppAction::zoomOut, "Zoom Out", true, noPopover,
            "Zoom Out (Ctrl+-)"},
        {"an action without a shortcut", AppAction::pdfSearchTab, "Search", true, noPopover,
            "Search"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parented beneath the window that carries the shortcuts scope, and deleted at the end of
        // each round so that no button stays on the screen for the next case.
        auto* button = new NavigationPopoverActionButton(
            {{zoomInGlyph, c.label, c.action}, c.enabled, c.opensPopover, hint},
            w.navigator->firstScreen());
        EXPECT_EQ(button->toolTip(), c.tooltip);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        delete button;
    }
}

TEST_F(NavigationPopoverTest, LongPressOrRightClickOpensTheZoomPopoverOnTheButton)
{
    FakeZoomTarget target;
    int pressed = 0;
    QPointer<NavigationPopoverActionButton> button;
    // Returns a builder for open. `enabled` is captured by value because it is a parameter of this
    // lambda and is gone when the builder runs; the counters and pointers belong to the test and
    // are captured by reference.
    auto makeButton = [&](bool enabled) {
        return [&, enabled](QWidget* parent) -> QWidget* {
            button = new NavigationPopoverActionButton({{zoomInGlyph, "Zoom In", AppAction::zoomIn},
                enabled, true, QString("Hold or right-click to set the zoom.")});
            QObject::connect(
                button, &NavigationPopoverActionButton::clicked, button, [&] { ++pressed; });
            QObject::connect(button, &NavigationPopoverActionButton::popoverRequested, button,
                [&] { showZoomPopover(button, &target); });
            return new NavigationPopoverScaffold(
                {threeTabs(), new NavigationPopoverBottomBar({}, {button.data()}), 0}, parent);
        };
    };
    const auto zoomBodyOpen = [&] { return w.window.findChild<ZoomPopoverBody*>() != nullptr; };
    // With both popovers open the window holds two frames, so the zoom popover's is told by the
    // ZoomPopoverBody within its body. The button's rectangle is mapped to window coordinates to
    // be comparable with the anchor rectangle.
    const auto zoomAnchoredOnButton = [&] {
        const auto frames = w.window.findChildren<AnchoredPopoverFrame*>();
        for (AnchoredPopoverFrame* frame : frames) {
            if (frame->body()->findChild<ZoomPopoverBody*>()) {
                return frame->anchorRect()
                    == QRectF(button->mapTo(&w.window, QPoint(0, 0)), QSizeF(button->size()));
            }
        }
        return false;
    };

    open(makeButton(true));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(zoomBodyOpen());

    // Remembered before the zoom popover opens. It must not be the button itself, or the
    // comparison after Escape could not tell a restored focus from one left on the button.
    QWidget* focusBefore = QApplication::focusWidget();
    ASSERT_NE(focusBefore, nullptr);
    ASSERT_NE(focusBefore, button.data());
    QTest::mouseClick(button, Qt::RightButton);
    ASSERT_TRUE(test::waitFor(zoomBodyOpen));
    EXPECT_TRUE(zoomAnchoredOnButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return !zoomBodyOpen(); }));
    EXPECT_EQ(QApplication::focusWidget(), focusBefore)
        << "the focus is back where it was, not on the button";

    // Pressed without a release: the wait below runs the event loop, which lets the long-press
    // time pass while the button is held.
    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(test::waitFor(zoomBodyOpen)) << "held down";
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1) << "the release of a long press is no click";
    EXPECT_TRUE(zoomAnchoredOnButton());
    w.navigator->popUntilFirst();
    // Waits until the first popover's widgets are really deleted, so that the searches after the
    // next open cannot find them and `button` can only point to the new one.
    ASSERT_TRUE(test::waitFor([&] { return !zoomBodyOpen() && !button; }));

    // A disabled button must ignore all three ways in: click, right-click and hold.
    open(makeButton(false));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::RightButton);
    QTest::mousePress(button, Qt::LeftButton);
    // Success here means running into the timeout. Twice the long-press time is waited, so a hold
    // that did count would have opened the popover by then.
    EXPECT_FALSE(test::waitFor(zoomBodyOpen, NavigationPopoverActionButton::longPressMs * 2));
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

// The bar of both navigation popovers: lead, zoom group, paging group with the page field after
// Previous Page; each button stays disabled until enabled, then runs its own step, and the zoom
// buttons open the zoom popover only while that is allowed.
TEST_F(NavigationPopoverTest, TheZoomAndPagingBarPlacesItsButtonsAndEnablesEachAsTold)
{
    // In the order of NavigationBarButton, because the loops below use the same index for both.
    // The check against bar->button(actions[i]) fails if the two drift apart.
    const AppAction actions[] = {AppAction::zoomIn, AppAction::zoomOut, AppAction::firstPage,
        AppAction::previousPage, AppAction::nextPage, AppAction::lastPage};
    QList<AppAction> pressed;
    int zoomPopovers = 0;
    QPointer<NavigationPopoverBottomBar> bar;
    QPointer<QLabel> lead;
    QPointer<QLabel> field;
    open([&](QWidget* parent) -> QWidget* {
        NavigationBarButtons buttons;
        lead = new QLabel("lead");
        field = new QLabel("page");
        buttons.lead = lead;
        buttons.afterPreviousPage = field;
        for (size_t i = 0; i < std::size(actions); ++i) {
            // The action is copied into the callback, since `i` has moved on by the time a button
            // is clicked; `pressed` is the test's own list, captured by reference.
            buttons.buttons[i] = {actions[i], [&pressed, action = actions[i]] {
                                      pressed << action;
                                      return readyTask();
                                  }};
        }
        buttons.openZoomPopover = [&](QWidget*) { ++zoomPopovers; };
        bar = new NavigationPopoverBottomBar(std::move(buttons), {});
        return new NavigationPopoverScaffold({threeTabs(), bar.data(), 0}, parent);
    });
    ASSERT_TRUE(bar);
    // The positions compared below mean something only once the bar has been laid out and shown.
    ASSERT_TRUE(test::waitFor([&] { return bar->isVisible(); }));

    const auto x = [&](QWidget* widget) { return widget->mapTo(bar, QPoint(0, 0)).x(); };
    const QList<QWidget*> order {lead, bar->button(NavigationBarButton::zoomIn),
        bar->button(NavigationBarButton::zoomOut), bar->button(NavigationBarButton::firstPage),
        bar->button(NavigationBarButton::previousPage), field,
        bar->button(NavigationBarButton::nextPage), bar->button(NavigationBarButton::lastPage)};
    // Each widget must start strictly to the right of the one before it, which covers the lead and
    // the page field as well as the six buttons.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        EXPECT_LT(x(order[i]), x(order[i + 1])) << "at " << i;
    QStringList labels;
    for (NavigationPopoverActionButton* button : bar->buttons())
        labels << button->config().action.label;
    EXPECT_EQ(labels,
        QStringList(
            {"Zoom In", "Zoom Out", "First Page", "Previous Page", "Next Page", "Last Page"}));

    // A button is clicked once while disabled and once after being enabled. Earlier buttons stay
    // enabled, so the empty list after the first click also shows that enabling one did not enable
    // the next.
    for (size_t i = 0; i < std::size(actions); ++i) {
        const auto which = NavigationBarButton(i);
        NavigationPopoverActionButton* button = bar->button(which);
        ASSERT_EQ(button, bar->button(actions[i]));
        EXPECT_FALSE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(pressed.isEmpty());
        bar->setButtonEnabled(which, true);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(pressed, QList<AppAction> {actions[i]});
        // Emptied so that the next round's check for no press starts from nothing.
        pressed.clear();
    }

    // Both zoom buttons were enabled by the loop above, so from here on only the permission
    // decides whether a right-click opens the popover. The count stays at 1 while it is withdrawn,
    // and the other zoom button raises it to 2 once it is back.
    NavigationPopoverActionButton* zoomIn = bar->button(NavigationBarButton::zoomIn);
    QTest::mouseClick(zoomIn, Qt::RightButton);
    EXPECT_EQ(zoomPopovers, 1);
    bar->setZoomPopoverAllowed(false);
    QTest::mouseClick(zoomIn, Qt::RightButton);
    EXPECT_EQ(zoomPopovers, 1) << "not allowed";
    bar->setZoomPopoverAllowed(true);
    QTest::mouseClick(bar->button(NavigationBarButton::zoomOut), Qt::RightButton);
    EXPECT_EQ(zoomPopovers, 2);
}

// The same shortcut is pressed three times: with the navigation popover on top, with the zoom
// popover above it, and after that one has closed. Only the first and the last may run the bar's
// action, so the count goes 1, 1, 2.
TEST_F(NavigationPopoverTest, BottomBarActionsAnswerOnlyWhileItsRouteIsCurrent)
{
    FakeZoomTarget target;
    int distributed = 0;
    QPointer<QWidget> bar;
    open([&](QWidget* parent) -> QWidget* {
        auto* bottomBar = new NavigationPopoverBottomBar(
            {{AppAction::verticalSinglePage, [&] { ++distributed; }}}, {});
        bar = bottomBar;
        return new NavigationPopoverScaffold({threeTabs(), bottomBar, 0}, parent);
    });
    ASSERT_TRUE(bar);
    const auto pressShortcut = [&] {
        // Through the window, where the dispatcher sees every key first.
        QTest::keyClick(w.window.windowHandle(), Qt::Key_1, Qt::ControlModifier);
        QCoreApplication::processEvents();
    };
    pressShortcut();
    EXPECT_EQ(distributed, 1);

    // The zoom popover has no actions of its own: above the bar, nothing answers.
    showZoomPopover(bar, &target);
    ASSERT_TRUE(test::waitFor([&] { return w.window.findChild<ZoomPopoverBody*>(); }));
    pressShortcut();
    EXPECT_EQ(distributed, 1);
    // No wait follows: the bar must answer again as soon as the zoom popover's route is popped,
    // even if its widgets are still around.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    pressShortcut();
    EXPECT_EQ(distributed, 2);
}

} // namespace

// A tab change slides the pages, and the chosen page takes clicks from its first moment: a
// click through the window during the slide reaches it.
TEST_F(NavigationPopoverTest, TabChangesSlideWithoutLosingAClick)
{
    int clicks = 0;
    // QPointers, because the builder fills them and because the popover, not the test, decides how
    // long the widgets live.
    QPointer<NavigationPopoverScaffold> scaffold;
    QPointer<QPushButton> go;
    open([&](QWidget* parent) {
        go = new QPushButton("Go");
        QObject::connect(go, &QPushButton::clicked, [&clicks] { ++clicks; });
        scaffold = new NavigationPopoverScaffold(
            {{{searchGlyph, "Search", new QLabel("search page")},
                 {IconGlyph {0xE241}, "Table of Content", go.data()}},
                nullptr, 0},
            parent);
        return scaffold;
    });
    ASSERT_TRUE(test::waitFor([&] { return scaffold && scaffold->isVisible(); }));
    EXPECT_EQ(scaffold->transition(), nullptr) << "no slide when the popover opens";
    QWindow* window = w.window.windowHandle();
    // Sends the click to the window at the widget's centre, so Qt looks up what lies there. A
    // click sent to the widget directly would arrive even if the sliding picture covered it.
    const auto clickThroughWindow = [&](QWidget* widget) {
        QTest::mouseClick(
            window, Qt::LeftButton, {}, widget->mapTo(&w.window, widget->rect().center()));
    };

    clickThroughWindow(scaffold->tabButtons().at(1));
    ASSERT_EQ(scaffold->currentIndex(), 1);
    // Held in a QPointer to notice when the transition deletes itself or is deleted; the test
    // waits for that further down.
    QPointer<TabPageTransition> slide = scaffold->transition();
    ASSERT_TRUE(slide) << "the pages slide";
    EXPECT_LT(slide->progress(), 1.0);
    // Halfway the arriving page has come in from the right: the slide's picture changes.
    const QImage start = slide->grab().toImage();
    // Set by hand, so that the comparison does not depend on how far the animation has run.
    slide->setProgress(0.5);
    EXPECT_NE(slide->grab().toImage(), start);

    // Must come before the wait for the slide's end: only now does the transition still lie over
    // the pages.
    clickThroughWindow(go);
    EXPECT_EQ(clicks, 1) << "the click during the slide reaches the chosen page";
    ASSERT_TRUE(test::waitFor([&] { return !slide; })) << "the slide ends";
    EXPECT_EQ(scaffold->transition(), nullptr);

    // The transition of the first change is gone, so one found here was made for the way back.
    clickThroughWindow(scaffold->tabButtons().at(0));
    EXPECT_EQ(scaffold->currentIndex(), 0);
    EXPECT_NE(scaffold->transition(), nullptr) << "and back the other way";
}
