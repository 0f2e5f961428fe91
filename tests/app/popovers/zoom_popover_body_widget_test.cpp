/*
 * Checks the zoom popover against a fake target: the percent field, the slider by mouse, keyboard
 * and accessibility interface, the row of fits, and the panel's colours and padding.
 * ZoomPopoverTest::open builds a window and shows the popover on its anchor; a test then either
 * works a control and reads what the target was asked for, or changes the target, calls notify and
 * reads the controls. Zooms are factors in the target and percents in the field, so 2.5 is shown
 * as 250. Cases that share one popover reset the target and its list of requests first.
 */
#include "app/popovers/widgets/anchored_popover_frame.h"
#include "app/zoom/widgets/zoom_popover_body.h"
#include "app/zoom/widgets/zoom_popover_slider.h"
#include "app/zoom/zoom_arithmetic.h"
#include "popover_test_support.h"
#include "support/wait.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

using namespace veloran;
using test::FakeZoomTarget;
using test::PopoverWindow;
using test::sendMouse;

namespace {

// open must be called before `type` or any use of `body`. A target that should start in another
// state, not ready or with fits, is set up before open, so that the popover is built from it.
class ZoomPopoverTest : public ::testing::Test
{
protected:
    // Opens the popover the way the navigation popovers do and waits until it is shown.
    ZoomPopoverBody* open(Brightness brightness = Brightness::light)
    {
        // On a second call the new window is made before the assignment destroys the old one, so a
        // test that reopens should first close the earlier popover and wait for it.
        w = std::make_unique<PopoverWindow>(brightness);
        // The popover can end after this case: its flag outlives the fixture.
        showZoomPopover(w->anchor, &target).then([closedFlag = closed] { *closedFlag = true; });
        // The frame carries a graphics effect while it appears. Waiting until that is gone means
        // positions and pixels are read from the finished panel.
        EXPECT_TRUE(test::waitFor([&] {
            auto* frame = w->window.findChild<AnchoredPopoverFrame*>();
            return frame && !frame->graphicsEffect();
        }));
        body = w->window.findChild<ZoomPopoverBody*>();
        return body;
    }

    // Replaces the whole text by way of key events, so the field's own filtering of input applies.
    // An empty `text` leaves the field empty, and `end` picks how the entry finishes: Return, or
    // Tab to leave the field.
    void type(const QString& text, Qt::Key end = Qt::Key_Return)
    {
        QLineEdit* field = body->percentField();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, end);
    }

    // Declared before the window so that it is destroyed after it: an open popover uses the target
    // by address.
    FakeZoomTarget target;
    std::unique_ptr<PopoverWindow> w;
    QPointer<ZoomPopoverBody> body;
    // One flag for all openings in a test. A test that opens more than once has to set it back to
    // false each time.
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);
};

TEST_F(ZoomPopoverTest, TypedPercentValues)
{
    struct Case
    {
        const char* name;
        QString typed;
        QList<double> requested;
        QString shown;
    };
    const Case cases[] = {
        {"a percent", "250", {2.5}, "250"},
        {"above the largest zoom", "9999", {8}, "800"},
        {"below the smallest zoom", "1", {0.25}, "25"},
        {"letters are not taken", "1a5b0", {1.5}, "150"},
        {"empty puts the zoom back", "", {}, "100"},
        {"the shown value again", "100", {}, "100"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to 100 % and told to the popover, then the list is emptied, so that each case sees
        // only its own requests and not the zoom left by the last one.
        target.current = 1;
        target.notify();
        target.requested.clear();
        // Values beyond the limits reach the target already clamped: 9999 is asked for as 8, not
        // 99.99. Empty text and the value already shown ask for nothing.
        type(c.typed);
        // As standard vectors: QList's comparison of two empty lists passes null to memcmp.
        EXPECT_EQ(std::vector<double>(target.requested.begin(), target.requested.end()),
            std::vector<double>(c.requested.begin(), c.requested.end()));
        EXPECT_EQ(body->percentField()->text(), c.shown);
    }
    // Leaving the field applies it too.
    type("175", Qt::Key_Tab);
    // The last case of the loop made no request, so this list holds the one from Tab alone.
    EXPECT_EQ(target.requested, QList<double> {1.75});
    EXPECT_FALSE(*closed);
}

TEST_F(ZoomPopoverTest, EscapeFirstRevertsAnEditThenCloses)
{
    // Escape has two meanings here: with an edit pending it only restores the text, and without
    // one it closes the popover. The 5 is typed without selecting the text first, so it lands
    // behind the 100.
    open();
    QLineEdit* field = body->percentField();
    field->setFocus();
    QTest::keyClicks(field, "5");
    EXPECT_EQ(field->text(), "1005");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "100");
    // Two routes are the first screen and the popover.
    EXPECT_EQ(w->navigator->routes().size(), 2) << "the popover stays open";
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(w->navigator->routes().size(), 1);
    // The route is gone at once, but the task that sets the flag may finish later, hence the wait.
    EXPECT_TRUE(test::waitFor([&] { return *closed; }));
    EXPECT_TRUE(target.requested.isEmpty());
}

TEST_F(ZoomPopoverTest, SliderPositionsAndZoomBothWays)
{
    open();
    ZoomPopoverSlider* slider = body->slider();
    struct Tap
    {
        const char* name;
        qreal x;
        Qt::KeyboardModifiers modifiers;
        QList<double> requested;
    };
    // 0.25 … 8 on a logarithmic track 216 long from x = 12: the middle is 1.414.
    const Tap taps[] = {
        {"start", 12, Qt::NoModifier, {0.25}},
        {"end", 228, Qt::NoModifier, {8}},
        {"left padding clamps to the start", 2, Qt::NoModifier, {0.25}},
        {"middle, 5 % steps", 120, Qt::NoModifier, {1.4}},
        {"middle with Option, 1 % steps", 120, Qt::AltModifier, {1.41}},
        {"the same percent as shown: no zoom work", 98.5, Qt::NoModifier, {}},
    };
    // The zoom at x is 0.25 * 32 to the power of (x - 12) / 216. At 120 the exponent is 0.5 and
    // the zoom 1.414, which snaps to 1.40 or, in 1 % steps, to 1.41. At 98.5 it is about 0.4005
    // and the zoom 1.002, still 100 %, so nothing is asked for.
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.name);
        target.current = 1;
        target.notify();
        target.requested.clear();
        sendMouse(slider, QEvent::MouseButtonPress, {t.x, 24}, Qt::LeftButton, t.modifiers);
        sendMouse(slider, QEvent::MouseButtonRelease, {t.x, 24}, Qt::LeftButton, t.modifiers);
        // Press and release together must make no more than one request. An ASSERT, because the
        // loop below indexes both lists.
        ASSERT_EQ(target.requested.size(), t.requested.size());
        for (qsizetype i = 0; i < t.requested.size(); ++i)
            EXPECT_NEAR(target.requested[i], t.requested[i], 1e-9);
    }
    struct Shown
    {
        double zoom;
        double value;
    };
    // The other direction, the share of the track for a zoom: 8 / 0.25 is 2 to the power of 5, so
    // each doubling is a fifth of the track. Zoom 1 is two doublings above 0.25 and gives 0.4. A
    // zoom of 20, above the largest, stays at the end.
    for (const Shown s :
        {Shown {0.25, 0}, Shown {1, 0.4}, Shown {2, 0.6}, Shown {8, 1}, Shown {20, 1}}) {
        target.current = s.zoom;
        target.notify();
        EXPECT_NEAR(slider->value(), s.value, 1e-9) << s.zoom;
    }
}

TEST_F(ZoomPopoverTest, DragsMoveRelativelyAndFineFarFromTheTrack)
{
    open();
    ZoomPopoverSlider* slider = body->slider();
    struct Case
    {
        const char* name;
        qreal endY;
        Qt::KeyboardModifiers modifiers;
        double last;
    };
    // The drag is taken up at x = 131 (1.687, shown as 1.70); then 43 further right.
    const Case cases[] = {
        {"along the track, 5 % steps", 24, Qt::NoModifier, 3.35},
        {"far below: a quarter of the way, 1 % steps", 24 + 49, Qt::NoModifier, 2.0},
        {"far above", 24 - 49, Qt::NoModifier, 2.0},
        {"with Option on the track", 24, Qt::AltModifier, 2.0},
    };
    // The drag goes on from the place under the pointer, not from the snapped zoom. 43 further
    // from 131 is 174, three quarters of the track: 3.364, snapped to 3.35. A quarter of the way
    // is 10.75, which gives 2.005 and 2.00 in 1 % steps. Continuing from the snapped 1.70 would
    // end at 3.40 and 2.02 instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.current = 1;
        target.notify();
        target.requested.clear();
        sendMouse(slider, QEvent::MouseButtonPress, {120, 24});
        sendMouse(slider, QEvent::MouseMove, {131, 24});
        // Only this move carries the height and the modifier of the case, so the first request is
        // 1.70 each time.
        sendMouse(slider, QEvent::MouseMove, {174, c.endY}, Qt::LeftButton, c.modifiers);
        sendMouse(slider, QEvent::MouseButtonRelease, {174, c.endY});
        // One request for each move; neither the press that starts the drag nor the release adds
        // one.
        ASSERT_EQ(target.requested.size(), 2);
        EXPECT_NEAR(target.requested[0], 1.7, 1e-9);
        EXPECT_NEAR(target.requested[1], c.last, 1e-9);
    }
}

TEST_F(ZoomPopoverTest, ArrowKeysStepTheZoom)
{
    open();
    ZoomPopoverSlider* slider = body->slider();
    slider->setFocus();
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double zoom;
    };
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 1.05},
        {Qt::Key_Up, Qt::NoModifier, 1.10},
        {Qt::Key_Left, Qt::AltModifier, 1.09},
        {Qt::Key_Down, Qt::NoModifier, 1.05},
        {Qt::Key_Down, Qt::NoModifier, 1.00},
    };
    // Each step starts from the zoom the previous one left. Down from 1.09 goes to 1.05 and not to
    // 1.04: a plain arrow moves to the next multiple of 5 %, while Alt moves by 1 %.
    for (const Step& s : steps) {
        QTest::keyClick(slider, s.key, s.modifiers);
        EXPECT_NEAR(target.current, s.zoom, 1e-9);
    }
    EXPECT_EQ(body->percentField()->text(), "100");
    // Set directly, just below the limit, and told to the popover so that the key starts from
    // there.
    target.current = 7.98;
    target.notify();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_NEAR(target.current, 8, 1e-9) << "clamped to the largest zoom";
}

// A screen reader reads the slider as a slider with the zoom as its value, and moves it
// with increment and decrement (a twentieth of the track, snapped to the 5 % steps).
TEST_F(ZoomPopoverTest, ScreenReadersReadAndStepTheSlider)
{
    open();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(body->slider());
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_EQ(iface->text(QAccessible::Name), "Zoom");
    EXPECT_EQ(iface->text(QAccessible::Value), "100%");
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_TRUE(value);
    // The accessible value is in whole percents, so the target's limits of 0.25 and 8 read as 25
    // and 800.
    EXPECT_EQ(value->currentValue().toInt(), 100);
    EXPECT_EQ(value->minimumValue().toInt(), 25);
    EXPECT_EQ(value->maximumValue().toInt(), 800);
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::decreaseAction()));

    const double sliderBefore = body->slider()->value();
    actions->doAction(QAccessibleActionInterface::increaseAction());
    ASSERT_EQ(target.requested.size(), 1);
    // From 0.4 one step leads to 0.45 on the track, a zoom of 1.189, which snaps to 1.20. The
    // expected value is worked out with the application's own arithmetic, and the check for more
    // than 1.0 makes sure that the step really moved.
    const double expected = sliderValueToZoom(sliderBefore + 0.05, target.min, target.max);
    EXPECT_NEAR(target.current, snapZoom(5, expected, target.min, target.max), 1e-9);
    EXPECT_GT(target.current, 1.0);
    const int percent = zoomPercent(target.current);
    EXPECT_EQ(iface->text(QAccessible::Value), QString::number(percent) + "%");
    EXPECT_EQ(value->currentValue().toInt(), percent);

    // 1.20 lies at about 0.4526; a twentieth less is 0.4026, a zoom of 1.009, which snaps back to
    // 1.00.
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_NEAR(target.current, 1.0, 1e-9);
    EXPECT_EQ(iface->text(QAccessible::Value), "100%");

    // Takes a percent, as the value interface reports it, and reaches both the target and the
    // field.
    value->setCurrentValue(150);
    EXPECT_NEAR(target.current, 1.5, 1e-9);
    EXPECT_EQ(body->percentField()->text(), "150");

    // Not ready: unavailable, and its actions do nothing.
    target.ready = false;
    target.notify();
    EXPECT_TRUE(iface->state().disabled);
    // Requests from the steps above are in the list already, so the count is compared rather than
    // checked for zero.
    const qsizetype requests = target.requested.size();
    actions->doAction(QAccessibleActionInterface::increaseAction());
    value->setCurrentValue(300);
    EXPECT_EQ(target.requested.size(), requests);
}

TEST_F(ZoomPopoverTest, ATargetThatIsNotReady)
{
    // Set before open, so the popover is built for a target that is not ready. The target still
    // reports a zoom of 1, and the field stays empty nevertheless.
    target.ready = false;
    target.fitList = {ZoomFit {"Width", "Fit the Page Width", 1.5, [] { return readyTask(); }}};
    open();
    EXPECT_EQ(body->percentField()->text(), "");
    EXPECT_FALSE(body->percentField()->isEnabled());
    EXPECT_EQ(body->slider()->value(), 0);
    ASSERT_EQ(body->fitButtons().size(), 1);
    EXPECT_FALSE(body->fitButtons().first()->isEnabled());
    body->slider()->setFocus();
    QTest::keyClick(body->slider(), Qt::Key_Right);
    sendMouse(body->slider(), QEvent::MouseButtonPress, {200, 24});
    sendMouse(body->slider(), QEvent::MouseButtonRelease, {200, 24});
    EXPECT_TRUE(target.requested.isEmpty());
    // The slider has to accept the key even when it can do nothing with it, and the popover stays
    // open.
    EXPECT_EQ(w->navigator->routes().size(), 2) << "the arrow key was taken";

    // One notify must bring all the controls back in the same popover, without reopening it.
    target.ready = true;
    target.notify();
    EXPECT_EQ(body->percentField()->text(), "100");
    EXPECT_TRUE(body->fitButtons().first()->isEnabled());
}

TEST_F(ZoomPopoverTest, FitRows)
{
    QStringList applied;
    // The label is copied into the callback, which runs long after this helper has returned.
    // Applying a fit here only records it and leaves the target's zoom alone.
    const auto fit = [&](QString label, double zoom) {
        return ZoomFit {label, "Fit " + label, zoom, [&applied, label] {
                            applied << label;
                            return readyTask();
                        }};
    };
    target.fitList = {fit("Width", 1.5), fit("Page", 0.6)};
    open();
    QList<QPushButton*> buttons = body->fitButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Width");
    EXPECT_EQ(buttons[1]->text(), "Page");
    EXPECT_EQ(buttons[1]->toolTip(), "Fit Page");
    auto* caption = body->findChild<QLabel*>("zoomCaption");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), "Fit");
    EXPECT_TRUE(caption->isVisible());

    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(applied, QStringList {"Page"});

    // The target moved on without telling yet: a stale button does nothing.
    target.fitList = {fit("Height", 1.2), fit("Page", 0.7)};
    // Both lists have a fit called Page at the second place, but with different zooms, 0.6 and
    // 0.7. The old button must run neither of them.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(applied, QStringList {"Page"});
    target.notify();
    // Fetched again because the popover makes its row from the new list after notify; the earlier
    // pointers must not be used from here on.
    buttons = body->fitButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Height");
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(applied, (QStringList {"Page", "Height"}));

    // A web page has no fits: no row and no captions.
    target.fitList.clear();
    target.notify();
    EXPECT_TRUE(body->fitButtons().isEmpty());
    // The caption is only hidden, not deleted, so the pointer found earlier is still good.
    EXPECT_FALSE(caption->isVisible());
}

// A pressed Fit button takes the focus; the zoom it sets must not take the button (and the
// keyboard) away from the popover, so Escape typed at the window still closes it.
TEST_F(ZoomPopoverTest, EscapeClosesAfterAFitButtonWasPressed)
{
    // Unlike the fits in FitRows these set the zoom for real, so the target emits its change while
    // the pressed button has the focus. That is the moment at which rebuilding the row would lose
    // it.
    target.fitList = {ZoomFit {"Width", "Fit Width", 1.5, [this] { return target.setZoom(1.5); }},
        ZoomFit {"Page", "Fit Page", 0.6, [this] { return target.setZoom(0.6); }}};
    open();
    QPushButton* page = body->fitButtons().at(1);
    QTest::mouseClick(page, Qt::LeftButton);
    // An exact comparison is fine here: 0.6 lies within the limits and is stored unchanged.
    ASSERT_TRUE(test::waitFor([&] { return target.current == 0.6; }));
    EXPECT_EQ(body->percentField()->text(), "60");
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(body->isAncestorOf(focus)) << focus->metaObject()->className();
    EXPECT_EQ(w->navigator->routes().size(), 2);
    // Sent to the window rather than to a widget, so it arrives only if the focus is still inside
    // the popover.
    QTest::keyClick(w->window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(w->navigator->routes().size(), 1);
    EXPECT_TRUE(test::waitFor([&] { return *closed; }));
}

TEST_F(ZoomPopoverTest, ItTakesTheThemeOfTheOtherBrightness)
{
    // The popover stands out from the application by using the opposite theme: dark in a light
    // application and light in a dark one.
    for (const Brightness app : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(app == Brightness::light ? "light application" : "dark application");
        *closed = false;
        open(app);
        const AppTheme other
            = buildAppTheme(app == Brightness::light ? Brightness::dark : Brightness::light);
        EXPECT_EQ(appThemeOf(body).brightness(), other.brightness());
        auto* frame = w->window.findChild<AnchoredPopoverFrame*>();
        const AnchoredPopoverPlacement& p = frame->placement();
        // The side is checked first because the pixel below relies on it: with the panel above the
        // anchor the arrow points down, and 6 above its tip is still inside the arrow.
        EXPECT_EQ(p.side, AnchoredPopoverSide::top);
        // Inside the arrow, just above its tip.
        EXPECT_EQ(test::pixelAt(w->window, (p.tip - QPointF(0, 6)).toPoint()),
            popoverBackgroundColor(other));
        EXPECT_EQ(
            body->percentField()->palette().color(QPalette::Text), other.colorScheme.onSurface);
        // Closed and waited for within the round. A completion that came later would set the
        // shared flag during the next one.
        w->navigator->popUntilFirst();
        ASSERT_TRUE(test::waitFor([&] { return *closed; }));
    }
}

// The percent field's box stands inside the panel with the panel's padding, its whole border
// drawn.
TEST_F(ZoomPopoverTest, ThePercentFieldKeepsThePanelsPadding)
{
    for (const Brightness app : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(app == Brightness::light ? "light application" : "dark application");
        *closed = false;
        open(app);
        auto* frame = w->window.findChild<AnchoredPopoverFrame*>();
        auto* box = body->findChild<QWidget*>(QStringLiteral("zoomPercentBox"));
        ASSERT_TRUE(frame && box);
        const QRectF panel = frame->placement().body;
        // In window coordinates, as the panel's rectangle is, so that the distances can be taken
        // directly.
        const QRect field(box->mapTo(&w->window, QPoint(0, 0)), box->size());
        const int padding = ZoomPopoverBody::panelPadding;
        EXPECT_GE(field.left() - panel.left(), padding);
        // QRect::bottom is the last row inside the rectangle, one less than its lower edge, while
        // QRectF::bottom is the edge itself. For a box at 10 with a height of 20 they are 29 and
        // 30, hence the 1.
        EXPECT_GE(panel.bottom() - (field.bottom() + 1), padding);
        EXPECT_GE(field.top() - panel.top(), padding);

        // The box's border on all four sides, in the outline colour of the panel's theme.
        const QColor outline = appThemeOf(body).colorScheme.outline;
        // One picture serves all four probes, and shows the box as drawn in the window, with
        // anything that covers or cuts it.
        const QImage shot = w->window.grab().toImage();
        // Allows a difference of 40 in each channel, so a border pixel blended with its neighbour
        // still counts as outline.
        const auto near = [&](QPoint p) {
            const QColor c = shot.pixelColor(p * shot.devicePixelRatio());
            return qAbs(c.red() - outline.red()) <= 40 && qAbs(c.green() - outline.green()) <= 40
                && qAbs(c.blue() - outline.blue()) <= 40;
        };
        const QPoint centre = field.center();
        EXPECT_TRUE(near({field.left(), centre.y()})) << "left";
        // No 1 is added here: QRect::right is the last column inside the box, which is where the
        // border is drawn.
        EXPECT_TRUE(near({field.right(), centre.y()})) << "right";
        EXPECT_TRUE(near({centre.x(), field.top()})) << "top";
        EXPECT_TRUE(near({centre.x(), field.bottom()})) << "bottom";
        w->navigator->popUntilFirst();
        ASSERT_TRUE(test::waitFor([&] { return *closed; }));
    }
}

} // namespace
