/*
 * Drives the real glass in a shown window and checks what the user would see and what the host is
 * told. Each test builds a window with a magnified area, opens an overlay on it, feeds it mouse,
 * wheel, gesture, touch or key events and reads back tip, layout, pill, cursor or host calls. The
 * session state outlives an overlay, so it is reset with each new window and kept when a test
 * reopens the glass. Changes that arrive later, such as area geometry, host calls and animations,
 * are waited for before they are checked.
 */
#include "app/magnifier/magnifying_glass_cursor.h"
#include "app/magnifier/magnifying_glass_session.h"
#include "app/magnifier/widgets/magnifying_glass.h"
#include "app/magnifier/widgets/magnifying_glass_backdrop.h"
#include "app/magnifier/widgets/magnifying_glass_frame.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/magnifier/widgets/magnifying_glass_pill.h"
#include "app/magnifier/widgets/magnifying_glass_scope.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/navigator.h"
#include "app/widgets/theme_follower.h"
#include "support/fake_host_channel_pair.h"
#include "support/navigator_window.h"
#include "support/posted_calls.h"
#include "support/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

using namespace veloran;

namespace {

constexpr double pi = std::numbers::pi;

// A window whose area (100, 50, 800 × 700) is magnified, with the glass over it.
struct GlassWindow
{
    // Comes first because the area below is created as a child of its shell, which then owns it.
    test::NavigatorWindow w {QSize(1000, 800)};
    QWidget* area = new QWidget(w.shell);
    MagnifyingGlassAreaKey key;
    int closes = 0;
    // Stands in for the host side and records the calls it receives. It is declared before the
    // cursor, whose callback reads it, so it is destroyed after it. That callback also captures
    // this, so a GlassWindow must stay where it was built.
    test::FakeHostChannelPair host {QString::fromLatin1(MagnifyingGlassCursor::channelName)};
    std::shared_ptr<MagnifyingGlassCursor> cursor
        = std::make_shared<MagnifyingGlassCursor>([this] { return host.applicationEnd(); });
    // Declared last so that it goes first: the overlay was given the key, the shell and the
    // cursor, and all of them still exist while it is torn down.
    std::unique_ptr<MagnifyingGlassOverlay> overlay;

    GlassWindow()
    {
        // Tips, diameter and magnification are shared by the whole process. Without the reset a
        // test would start with what an earlier one left behind. It is done here and not in
        // open(), so that reopening finds the remembered values.
        MagnifyingGlassSession::reset();
        area->setGeometry(100, 50, 800, 700);
        key.bind(area);
        EXPECT_TRUE(w.show());
    }

    // The key selects the page whose tip is remembered. Call overlay.reset() before opening again:
    // assigning alone would build the new overlay while the old one still exists.
    void open(std::optional<int> tipKey = 0)
    {
        overlay = std::make_unique<MagnifyingGlassOverlay>(
            w.shell, tipKey, &key, magnifyingGlassBackdrop, cursor);
        // A close request is only counted. The overlay stays alive, and the test decides when to
        // drop it.
        QObject::connect(overlay.get(), &MagnifyingGlassOverlay::closeRequested, overlay.get(),
            [this] { ++closes; });
    }
    // Null without an overlay, and also while the area is hidden. layout() does not check for
    // that, so assert the glass first where it may be missing.
    MagnifyingGlass* glass() const { return overlay ? overlay->glass() : nullptr; }
    MagnifyingGlassLayout layout() const { return glass()->layout(); }

    // Pointer events at window points, as the user gives them.
    void press(QPointF at)
    {
        // The glass is a child of the shell, so window points are mapped to it anew for each
        // event, as it moves during a drag. Rounding to whole pixels turns the start centre's y of
        // 286.5 into 287.
        QTest::mousePress(glass(), Qt::LeftButton, {}, glass()->mapFromParent(at.toPoint()));
    }
    void drag(QPointF to)
    {
        const QPointF local = glass()->mapFromParent(to.toPoint());
        // A move carries no button of its own, only the held left one; hover() sends the same
        // event with none held. It is delivered directly, so the result can be read on the next
        // line.
        QMouseEvent move(QEvent::MouseMove, local, glass()->mapToGlobal(local), Qt::NoButton,
            Qt::LeftButton, {});
        QApplication::sendEvent(glass(), &move);
    }
    void hover(QPointF to)
    {
        const QPointF local = glass()->mapFromParent(to.toPoint());
        QMouseEvent move(
            QEvent::MouseMove, local, glass()->mapToGlobal(local), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(glass(), &move);
    }
    void release(QPointF at)
    {
        QTest::mouseRelease(glass(), Qt::LeftButton, {}, glass()->mapFromParent(at.toPoint()));
    }
    bool wheel(QPoint delta, Qt::KeyboardModifiers modifiers)
    {
        // The event is aimed at the lens centre of the moment. The delta goes in as the angle
        // delta, where 120 is one notch, and the pixel delta stays empty. The returned flag shows
        // whether anyone took the event.
        const QPointF local = glass()->mapFromParent(layout().lensCenter.toPoint());
        QWheelEvent event(local, glass()->mapToGlobal(local), QPoint(), delta, Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(glass(), &event);
        return event.isAccepted();
    }
    void pinch(Qt::NativeGestureType type, double value = 0)
    {
        // For a zoom the value is the change relative to the scale so far: 0.04 means a factor of
        // 1.04. Several zooms between begin and end multiply.
        const QPointF local = glass()->mapFromParent(layout().lensCenter.toPoint());
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, local, local,
            glass()->mapToGlobal(local), value, QPointF());
        QApplication::sendEvent(glass(), &event);
    }
    QPointF onLens(double angle, double distance) const
    {
        // A window point at this angle and distance from the lens centre; -π/2 is above it, as y
        // grows downwards.
        return layout().lensCenter + QPointF(std::cos(angle), std::sin(angle)) * distance;
    }
};

} // namespace

TEST(MagnifyingGlass, StartsAtTheAreaCentreWithTheLensAboveAndItsPillAtTheUpperRight)
{
    GlassWindow g;
    g.open();
    ASSERT_TRUE(g.glass());
    // The area's centre is (100 + 400, 50 + 350).
    EXPECT_EQ(g.glass()->tip(), QPointF(500, 400));
    EXPECT_EQ(g.layout().lensCenter, QPointF(500, 400 - 113.5));
    EXPECT_EQ(g.layout().radius, 90);
    EXPECT_EQ(g.glass()->magnification(), 2.0);
    EXPECT_EQ(g.glass()->pill()->label()->text(), QStringLiteral("2×"));
    // Content, frame, pill: bottom to top.
    QWidget* shell = g.w.shell;
    // Qt keeps sibling widgets in stacking order, so a later index is painted further on top.
    const QObjectList& children = shell->children();
    EXPECT_LT(children.indexOf(g.glass()), children.indexOf(g.glass()->frame()));
    EXPECT_LT(children.indexOf(g.glass()->frame()), children.indexOf(g.glass()->pill()));
    EXPECT_GT(g.glass()->pill()->geometry().center().x(), 500);
    EXPECT_LT(g.glass()->pill()->geometry().center().y(), 400 - 113.5);
    // A press inside the hit disc reaches the glass; one on the pointer triangle beyond it,
    // or beside the glass, reaches what lies below.
    const QPointF centre = g.layout().lensCenter;
    EXPECT_EQ(shell->childAt(centre.toPoint()), g.glass());
    // This point is 111.5 below the lens centre, past the frame's outer edge at 95.5 and its
    // tolerance, so the area gets it although the pointer is drawn there.
    EXPECT_EQ(shell->childAt(QPoint(500, 400 - 2)), g.area);
    EXPECT_EQ(shell->childAt(QPoint(150, 700)), g.area);
}

TEST(MagnifyingGlass, APressNearTheRimResizesAndDeeperInsideMoves)
{
    struct Case
    {
        const char* name;
        double distance;
        std::optional<MagnifyingGlass::DragKind> kind;
    };
    using K = MagnifyingGlass::DragKind;
    const Case cases[] = {
        {"deep inside", 40, K::move},
        {"just inside the rim tolerance", 87, K::move},
        {"within 2 inside the rim", 89, K::resize},
        {"on the frame", 94, K::resize},
        {"just outside the frame's tolerance", 99, K::move},
    };
    // Each case gets a new window, since releasing a resize starts to settle the lens and would
    // shift the next case. Rounding takes 0.5 off each distance: 87 is pressed at 86.5 and 89 at
    // 88.5, still on their own sides of the limit at 88.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlassWindow g;
        g.open();
        const QPointF at = g.onLens(-pi / 2, c.distance);
        g.press(at);
        EXPECT_EQ(g.glass()->dragKind(), c.kind);
        g.release(at);
        EXPECT_FALSE(g.glass()->dragKind());
    }
}

TEST(MagnifyingGlass, MovingKeepsTheTipInTheAreaAndRemembersItPerPage)
{
    GlassWindow g;
    g.open(3);
    const QPointF centre = g.layout().lensCenter;
    g.press(centre);
    // Press and drag points both end in .5 and round the same way, so the tip moves by exactly
    // (30, 20).
    g.drag(centre + QPointF(30, 20));
    EXPECT_EQ(g.glass()->tip(), QPointF(530, 420));
    EXPECT_TRUE(g.glass()->frame()->look().moveColor.has_value());
    g.drag(centre + QPointF(-2000, -2000));
    EXPECT_EQ(g.glass()->tip(), QPointF(100, 50)); // the area's top-left corner
    // The offset counts from the press, not from the clamped tip. Coming back from far outside
    // therefore gives (530, 420) again, with nothing lost at the corner.
    g.drag(centre + QPointF(30, 20));
    g.release(centre + QPointF(30, 20));
    EXPECT_FALSE(g.glass()->frame()->look().moveColor.has_value());
    // Stored relative to the area's corner: 530 - 100 and 420 - 50.
    EXPECT_EQ(MagnifyingGlassSession::tip(3), QPointF(430, 370));

    // Reopened for the same page: the same tip; for another page: that page's centre.
    g.overlay.reset();
    g.open(3);
    EXPECT_EQ(g.glass()->tip(), QPointF(530, 420));
    g.overlay.reset();
    g.open(5);
    EXPECT_EQ(g.glass()->tip(), QPointF(500, 400));

    // The tip follows the area, as an offset from its corner; a smaller area clamps it.
    g.overlay.reset();
    g.open(3);
    g.area->setGeometry(120, 60, 800, 700);
    // The glass learns of the area's new geometry later, not within setGeometry(), so the test
    // waits for it.
    ASSERT_TRUE(test::waitFor([&] { return g.glass()->areaRect().left() == 120; }));
    g.overlay.reset();
    g.open(3);
    // The stored offset (430, 370) is added to the new corner (120, 60).
    EXPECT_EQ(g.glass()->tip(), QPointF(550, 430));
    g.area->setGeometry(120, 60, 200, 200);
    ASSERT_TRUE(test::waitFor([&] { return g.glass()->areaRect().width() == 200; }));
    // The area now ends at x 320 and y 260, and the tip is pulled back to that corner.
    EXPECT_EQ(g.glass()->tip(), QPointF(320, 260));
    // Gone from the screen: no glass; back: a glass again.
    g.area->hide();
    // Only the glass goes; the overlay stays and builds one again when the area returns.
    ASSERT_TRUE(test::waitFor([&] { return g.glass() == nullptr; }));
    g.area->show();
    ASSERT_TRUE(test::waitFor([&] { return g.glass() != nullptr; }));
}

TEST(MagnifyingGlass, ResizingHoldsTipAndArmWithinTheDiameterRangeThenSettles)
{
    GlassWindow g;
    g.open();
    // Near the left, where a larger lens turns to the right.
    const QPointF centre = g.layout().lensCenter;
    g.press(centre);
    g.drag(centre + QPointF(-200, 0));
    g.release(centre + QPointF(-200, 0));
    ASSERT_EQ(g.glass()->tip(), QPointF(300, 400));
    ASSERT_NEAR(g.layout().angle(), -pi / 2, 1e-9);

    const QPointF top = g.onLens(-pi / 2, 90);
    g.press(top);
    ASSERT_EQ(g.glass()->dragKind(), MagnifyingGlass::DragKind::resize);
    struct Step
    {
        double pull; // upwards from the grab point: the lens grows by half of it
        double diameter;
    };
    // The tip is fixed and the arm grows with the radius, so the top of the rim moves by twice the
    // radius change. A pull of 50 adds 25 to the radius and 50 to the diameter. The pull of 1000
    // stops at 320, and -150 would leave 30 but stops at 120. The final 0 returns to 180, so
    // hitting a limit leaves no drift.
    const Step steps[] = {{50, 230}, {1000, 320}, {-150, 120}, {0, 180}};
    for (const Step& s : steps) {
        g.drag(top - QPointF(0, s.pull));
        // The session already holds the new diameter during the drag, before the release. The
        // tolerance of 2 absorbs the rounding to whole pixels.
        EXPECT_NEAR(MagnifyingGlassSession::diameter(), s.diameter, 2.0) << s.pull;
        EXPECT_EQ(g.glass()->tip(), QPointF(300, 400));
        EXPECT_NEAR(g.layout().angle(), -pi / 2, 1e-9) << "the arm holds still";
    }
    g.drag(top - QPointF(0, 1000));
    g.release(top - QPointF(0, 1000));
    EXPECT_TRUE(g.glass()->isSettling());
    // At 320 the tip is within the left and top edge zones: the lens turns right and down.
    ASSERT_TRUE(test::waitFor([&] { return !g.glass()->isSettling(); }, 10000));
    EXPECT_GT(g.layout().angle(), 0.5);
    // The resize kept the arm upright; after settling it must stand exactly at the free angle for
    // the new diameter.
    EXPECT_NEAR(g.layout().angle(),
        MagnifyingGlassLayout::freeAngle(QPointF(300, 400), QSizeF(1000, 800), 0, 320), 1e-9);
}

TEST(MagnifyingGlass, MagnificationStepsWithAltWheelPinchAndThePill)
{
    GlassWindow g;
    g.open();
    MagnifyingGlass* glass = g.glass();
    MagnifyingGlassPill* pill = glass->pill();

    EXPECT_FALSE(g.wheel(QPoint(0, 120), Qt::NoModifier)) << "a plain wheel is not the glass's";
    EXPECT_EQ(glass->magnification(), 2.0);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        double magnification;
        const char* label;
    };
    // The steps build on each other, each starting from the magnification the one before left, so
    // their order matters. Together they run up to 4.0, try to go past it, and come down again.
    const Step steps[] = {
        {"Alt + wheel away: up", [&] { g.wheel(QPoint(0, 120), Qt::AltModifier); }, 2.5, "2.5×"},
        {"Alt + wheel turned sideways by the platform",
            [&] { g.wheel(QPoint(120, 0), Qt::AltModifier); }, 3.0, "3×"},
        {"the + button", [&] { pill->moreButton()->click(); }, 4.0, "4×"},
        {"Alt + wheel up at the top: nothing", [&] { g.wheel(QPoint(0, 120), Qt::AltModifier); },
            4.0, "4×"},
        {"Alt + wheel, no delta: nothing", [&] { g.wheel(QPoint(0, 0), Qt::AltModifier); }, 4.0,
            "4×"},
        {"Alt + wheel towards the user: down", [&] { g.wheel(QPoint(0, -120), Qt::AltModifier); },
            3.0, "3×"},
        {"the − button", [&] { pill->lessButton()->click(); }, 2.5, "2.5×"},
        {"the − button again", [&] { pill->lessButton()->click(); }, 2.0, "2×"},
        {"a pinch by 1.04 changes nothing",
            [&] {
                g.pinch(Qt::BeginNativeGesture);
                // 2 × 1.04 = 2.08, and the nearest step is still 2.0.
                g.pinch(Qt::ZoomNativeGesture, 0.04);
                g.pinch(Qt::EndNativeGesture);
            },
            2.0, "2×"},
        {"a pinch by 1.3 at 2 gives 2.5",
            [&] {
                g.pinch(Qt::BeginNativeGesture);
                g.pinch(Qt::ZoomNativeGesture, 0.1);
                // The second value is relative to the first: 1.1 × (1 + 0.2 / 1.1) = 1.3, and 2 ×
                // 1.3 = 2.6 is nearest to 2.5.
                g.pinch(Qt::ZoomNativeGesture, 0.2 / 1.1);
                g.pinch(Qt::EndNativeGesture);
            },
            2.5, "2.5×"},
        {"a pinch to a tie takes the smaller step",
            [&] {
                g.pinch(Qt::BeginNativeGesture);
                // The glass stands at 2.5 here, so this factor of 0.7 lands on 1.75, midway
                // between 1.5 and 2.0. One pinch may skip a step.
                g.pinch(Qt::ZoomNativeGesture, 1.75 / 2.5 - 1);
                g.pinch(Qt::EndNativeGesture);
            },
            1.5, "1.5×"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_DOUBLE_EQ(glass->magnification(), s.magnification);
        EXPECT_EQ(pill->label()->text(), QString::fromUtf8(s.label));
        // A button is disabled exactly where there is no step left in its direction.
        EXPECT_EQ(pill->moreButton()->isEnabled(), s.magnification < 4.0);
        EXPECT_EQ(pill->lessButton()->isEnabled(), s.magnification > 1.5);
        EXPECT_DOUBLE_EQ(MagnifyingGlassSession::magnification(), s.magnification);
    }
}

TEST(MagnifyingGlass, TheRimShowsResizeCursorsAndLeavesTheDiagonalsToTheHost)
{
    GlassWindow g;
    g.open();
    struct Case
    {
        double angle;
        double distance;
        std::optional<Qt::CursorShape> own; // none: the glass sets no cursor
    };
    // The last row comes after the diagonals on purpose: the open hand must return once the
    // pointer leaves a place where the glass had dropped its cursor.
    const Case cases[] = {
        {0, 40, Qt::OpenHandCursor},
        {0, 90, Qt::SizeHorCursor},
        {pi / 2, 90, Qt::SizeVerCursor},
        {-pi / 2, 92, Qt::SizeVerCursor},
        {pi, 95, Qt::SizeHorCursor},
        {pi / 4, 90, std::nullopt},
        {-pi / 4, 90, std::nullopt},
        {0.2, 60, Qt::OpenHandCursor},
    };
    for (const Case& c : cases) {
        g.hover(g.onLens(c.angle, c.distance));
        if (c.own) {
            // Qt sets this attribute with setCursor() and clears it with unsetCursor(). The shape
            // alone would not do, because a widget without its own cursor reports its parent's.
            EXPECT_TRUE(g.glass()->testAttribute(Qt::WA_SetCursor)) << c.angle;
            EXPECT_EQ(g.glass()->cursor().shape(), *c.own) << c.angle << " " << c.distance;
        } else {
            EXPECT_FALSE(g.glass()->testAttribute(Qt::WA_SetCursor)) << c.angle;
        }
    }
    const QPointF centre = g.layout().lensCenter;
    g.press(centre);
    EXPECT_EQ(g.glass()->cursor().shape(), Qt::ClosedHandCursor);
    g.release(centre);
}

TEST(MagnifyingGlass, EscapeClosesUnlessTypingOrADialogIsAbove)
{
    GlassWindow g;
    // The window must be active, or the field could not take the keyboard focus.
    ASSERT_TRUE(g.w.showActive());
    auto* field = new QLineEdit(g.w.shell);
    field->setGeometry(10, 10, 80, 20);
    field->show();
    g.open();

    field->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_Escape);
    // Lets posted calls run first, so that a close request still under way would be counted before
    // the check for zero.
    test::runPostedCalls();
    EXPECT_EQ(g.closes, 0) << "typing keeps the glass";

    // Takes the focus off the field, so that the dialog is the reason the glass stays open this
    // time.
    field->clearFocus();
    g.w.navigator->push(std::make_unique<DialogRoute>([](DialogRoute*, QWidget* parent) {
        return new QLabel(QStringLiteral("Dialog"), parent);
    }));
    QTest::keyClick(g.w.navigator, Qt::Key_Escape);
    test::runPostedCalls();
    EXPECT_EQ(g.closes, 0) << "the dialog above takes Escape";
    g.w.navigator->popUntilFirst();
    ASSERT_TRUE(test::waitFor(
        [&] { return g.w.navigator->currentRoute() == g.w.navigator->firstRoute(); }));

    // The navigator gives the focus back to the field: without it, Escape closes the glass.
    delete field;
    QTest::keyClick(g.w.shell, Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return g.closes == 1; }));
    // Another key must not count as a close. The overlay is still there to receive it, as the
    // first request was only counted.
    QTest::keyClick(g.w.shell, Qt::Key_A);
    test::runPostedCalls();
    EXPECT_EQ(g.closes, 1);
}

TEST(MagnifyingGlassCursor, ReportsTheLensOnlyWhenItChangesAndDropsFailures)
{
    test::FakeHostChannelPair host(QString::fromLatin1(MagnifyingGlassCursor::channelName));
    MagnifyingGlassCursor cursor([&] { return host.applicationEnd(); });
    const MagnifyingGlassLayout layout
        = MagnifyingGlassLayout::place({500, 400}, QSizeF(1000, 800), 0, 180);
    // Three reports follow with the same centre and radius, and they make one call. A late
    // duplicate would also show below, where the third recorded call has to be clearLens.
    cursor.report(layout);
    cursor.report(layout);
    // Another tip with the same lens (a settle tick) sends nothing either.
    MagnifyingGlassLayout sameLens = layout;
    sameLens.tip += QPointF(0, 1);
    cursor.report(sameLens);
    ASSERT_TRUE(test::waitFor([&] { return host.calls.size() == 1; }));
    const MethodCall& set = host.calls.front();
    EXPECT_EQ(set.method, QStringLiteral("setLens"));
    const QCborMap arguments = set.arguments.toMap();
    // The values are compared as doubles, since a CBOR integer 500 would not equal 500.0. The
    // frame width of 5.5 and the margin of 2 are the ones that make up the mouse's rim band.
    EXPECT_EQ(arguments.value(QStringLiteral("x")), QCborValue(500.0));
    EXPECT_EQ(arguments.value(QStringLiteral("y")), QCborValue(286.5));
    EXPECT_EQ(arguments.value(QStringLiteral("radius")), QCborValue(90.0));
    EXPECT_EQ(arguments.value(QStringLiteral("frameWidth")), QCborValue(5.5));
    EXPECT_EQ(arguments.value(QStringLiteral("margin")), QCborValue(2.0));

    // A host that fails is not an error.
    host.reply = [](const MethodCall&) {
        return std::optional(MethodResult::error(QStringLiteral("BAD_ARGUMENTS")));
    };
    // The diameter of 200 changes the radius, so this report is sent. Of the two clears only the
    // first has something to take back, which makes three calls in all.
    cursor.report(MagnifyingGlassLayout::place({500, 400}, QSizeF(1000, 800), 0, 200));
    cursor.clear();
    cursor.clear();
    ASSERT_TRUE(test::waitFor([&] { return host.calls.size() == 3; }));
    EXPECT_EQ(host.calls[1].method, QStringLiteral("setLens"));
    EXPECT_EQ(host.calls[2].method, QStringLiteral("clearLens"));
    EXPECT_FALSE(cursor.reported());
}

TEST(MagnifyingGlass, TellsTheHostItWasGivenWhereTheLensIsUntilItGoes)
{
    GlassWindow g;
    g.open();
    ASSERT_TRUE(g.glass());
    ASSERT_TRUE(test::waitFor([&] { return g.host.calls.size() == 1; }));
    EXPECT_EQ(g.host.calls.front().method, QStringLiteral("setLens"));
    // Asserted because the next line reads through the optional.
    ASSERT_TRUE(g.cursor->reported());
    EXPECT_EQ(g.cursor->reported()->first, g.layout().lensCenter);

    // Dropping the overlay removes the glass, and that alone sends the clear. The fixture keeps
    // its own share of the cursor and the host, so both can still be asked afterwards.
    g.overlay.reset();
    ASSERT_TRUE(test::waitFor([&] { return g.host.calls.size() == 2; }));
    EXPECT_EQ(g.host.calls.back().method, QStringLiteral("clearLens"));
    EXPECT_FALSE(g.cursor->reported());
}

TEST(MagnifyingGlass, AWindowResizePlacesTheLensAgain)
{
    GlassWindow g;
    g.open();
    ASSERT_NEAR(g.layout().angle(), -pi / 2, 1e-9);
    // The window's right edge comes within 60 of the tip: the lens hangs to its left.
    g.w.resize(QSize(560, 800));
    // Left is both π and -π, hence the absolute value. The wait is content with anything past 3,
    // so the exact check after it relies on the lens being placed at once and not turning there
    // slowly.
    ASSERT_TRUE(test::waitFor([&] { return std::abs(g.layout().angle()) > 3; }));
    EXPECT_NEAR(std::abs(g.layout().angle()), pi, 1e-9);
    EXPECT_EQ(g.glass()->tip(), QPointF(500, 400));
}

TEST(MagnifyingGlass, TouchesResizeWithAWiderRimAndTwoFingersPinch)
{
    // Created once per process and shared by later runs of this test.
    static QPointingDevice* screen = QTest::createTouchDevice();
    GlassWindow g;
    g.open();
    MagnifyingGlass* glass = g.glass();
    const auto local = [&](QPointF window) { return glass->mapFromParent(window.toPoint()); };

    // 10 inside the rim: a move for the mouse, a resize for a finger.
    const QPointF nearRim = g.onLens(-pi / 2, 80);
    QTest::touchEvent(glass, screen).press(0, local(nearRim));
    EXPECT_EQ(glass->dragKind(), MagnifyingGlass::DragKind::resize);
    QTest::touchEvent(glass, screen).release(0, local(nearRim));
    EXPECT_FALSE(glass->dragKind());
    // Releasing a resize makes the lens settle. The centre read below is only a fixed reference
    // once that has ended.
    ASSERT_TRUE(test::waitFor([&] { return !glass->isSettling(); }));

    // Two fingers 100 apart spread to 130: 2 × 1.3 gives 2.5.
    const QPointF c = g.layout().lensCenter;
    // A touch sequence is sent when its temporary object dies at the end of the statement. Both
    // presses are chained so that they arrive as one event with two points.
    QTest::touchEvent(glass, screen)
        .press(0, local(c - QPointF(50, 0)))
        .press(1, local(c + QPointF(50, 0)));
    EXPECT_EQ(glass->dragKind(), MagnifyingGlass::DragKind::pinch);
    QTest::touchEvent(glass, screen)
        .move(0, local(c - QPointF(52, 0)))
        .move(1, local(c + QPointF(52, 0)));
    EXPECT_EQ(glass->magnification(), 2.0) << "1.04 is below the threshold";
    // 130 / 100 × 2 = 2.6, nearest to 2.5. The magnification changes while the fingers are still
    // down, not on release.
    QTest::touchEvent(glass, screen)
        .move(0, local(c - QPointF(65, 0)))
        .move(1, local(c + QPointF(65, 0)));
    EXPECT_EQ(glass->magnification(), 2.5);
    QTest::touchEvent(glass, screen)
        .release(0, local(c - QPointF(65, 0)))
        .release(1, local(c + QPointF(65, 0)));
    EXPECT_FALSE(glass->dragKind());
    EXPECT_EQ(g.glass()->tip(), QPointF(500, 400)) << "a pinch does not move the glass";
}

TEST(MagnifyingGlass, ThePlainLensShowsWhatTheAreaPaintsNowWhileItStandsStill)
{
    GlassWindow g;
    // A small surface whose colour changes under the tip: it lies below the lens, so nothing
    // of the glass itself needs painting again when it changes.
    auto* surface = new QWidget(g.area);
    // In window coordinates the surface covers y 396 to 420, while the hit disc of the glass ends
    // at 384. The assertion below makes sure they do not overlap.
    surface->setGeometry(400 - 20, 350 - 4, 40, 24); // the tip is the area's centre
    surface->setAutoFillBackground(true);
    const auto paintSurface = [&](const QColor& color) {
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Window, color);
        surface->setPalette(palette);
    };
    paintSurface(QColor(200, 30, 30));
    surface->show();
    g.open();
    ASSERT_TRUE(g.glass());
    const MagnifyingGlassLayout before = g.layout();
    ASSERT_FALSE(g.glass()->geometry().intersects(surface->geometry().translated(100, 50)));
    // What the window shows on screen, at the lens centre.
    const auto onScreen = [&] {
        // Reads the pixels from the screen. Grabbing the widget would paint it afresh and so prove
        // nothing about whether the glass repainted on its own. The grabbed image is in device
        // pixels, hence the ratio.
        const QPoint at = g.w.shell->mapTo(&g.w.window, before.lensCenter.toPoint());
        const QImage image = g.w.window.screen()->grabWindow(g.w.window.winId()).toImage();
        return image.pixelColor(at * image.devicePixelRatio());
    };
    ASSERT_TRUE(test::waitFor([&] { return onScreen() == QColor(200, 30, 30); }, 5000));

    for (const QColor& color : {QColor(30, 160, 60), QColor(20, 40, 220)}) {
        paintSurface(color);
        EXPECT_TRUE(test::waitFor([&] { return onScreen() == color; }, 5000))
            << "the lens shows " << onScreen().name().toStdString();
        // An unchanged layout shows that the new colour came from the area's repaint and not from
        // the lens being placed again.
        EXPECT_EQ(g.layout(), before) << "nothing of the glass moved";
    }
}

TEST(MagnifyingGlass, ThePillPassesToTheNewThemesColoursIn200Milliseconds)
{
    // Declared before the window, which is handed a pointer to it, so that it outlives the window.
    // It is replaced in place later and the change announced separately.
    AppTheme theme = buildAppTheme(Brightness::light);
    GlassWindow g;
    attachAppTheme(&g.w.window, &theme);
    g.open();
    ASSERT_TRUE(g.glass());
    MagnifyingGlassPill* pill = g.glass()->pill();
    const QColor lightFill = popoverBackgroundColor(buildAppTheme(Brightness::light));
    const QColor darkFill = popoverBackgroundColor(buildAppTheme(Brightness::dark));
    const QColor darkOutline = popoverBorderColor(buildAppTheme(Brightness::dark));
    // A point of the fill: inside the stadium, clear of the outline and the label.
    const auto painted = [&] {
        // The pill is painted into an image here, so this checks the colour drawn and not just the
        // one stored. The point lies 6 below the top edge, halfway across.
        const QImage image = pill->grab().toImage();
        return image.pixelColor(QPoint(pill->width() / 2, 6) * image.devicePixelRatio());
    };
    EXPECT_EQ(pill->fillColor(), lightFill);
    EXPECT_EQ(painted(), lightFill);

    theme = buildAppTheme(Brightness::dark);
    announceAppThemeChange();
    ASSERT_EQ(pill->colorAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(pill->colorAnimation()->duration(), 200);
    EXPECT_EQ(pill->fillColor(), lightFill) << "it starts from the colour shown";
    ASSERT_TRUE(test::waitFor([&] { return pill->colorAnimation()->currentTime() >= 60; }));
    // On a slow machine the 200 ms may be over by now, and the colour would rightly be the dark
    // one. The check for a mixed colour therefore applies only while the animation runs.
    if (pill->colorAnimation()->state() == QAbstractAnimation::Running) {
        const QColor between = pill->fillColor();
        EXPECT_NE(between, lightFill);
        EXPECT_NE(between, darkFill);
    }
    ASSERT_TRUE(test::waitFor(
        [&] { return pill->colorAnimation()->state() != QAbstractAnimation::Running; }));
    // At the end the colours must equal the dark theme's exactly, without a rounding remainder
    // from the blend, both stored and painted.
    EXPECT_EQ(pill->fillColor(), darkFill);
    EXPECT_EQ(pill->outlineColor(), darkOutline);
    EXPECT_EQ(painted(), darkFill);
}
