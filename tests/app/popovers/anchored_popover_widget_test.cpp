/*
 * Runs real popovers in a test window and checks how they close, where the focus goes, when web
 * views are blocked or covered, and how the panel follows its anchor. A test opens a popover
 * through the fixture's open(), which pushes a route on the window's navigator and hands back a
 * record that is filled in when the popover completes. Closing goes through the navigator too, by
 * key, mouse, a host message or a direct pop. The route count changes at once, but completion and
 * the fade come later and have to be waited for. The click barrier and the cover are process-wide
 * singletons, so their counts are shared by whatever is open.
 */
#include "app/popovers/widgets/anchored_popover.h"
#include "app/popovers/widgets/anchored_popover_frame.h"
#include "app/startup/widgets/bootstrap_application.h"
#include "app/startup/widgets/compose_application_services.h"
#include "app/web_pages/web_view_click_barrier.h"
#include "app/web_pages/web_view_cover.h"
#include "app/web_pages/widgets/popover_web_view_click_guard.h"
#include "app/web_pages/widgets/web_view_cover_observer.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/navigator_observer.h"
#include "app/widgets/overlay_route.h"
#include "engine/plugin_registry.h"
#include "popover_test_support.h"
#include "support/await.h"
#include "support/fake_host_channel.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::PopoverWindow;

namespace {

// The host's end for the whole run, as in the application; never destroyed, since replies
// still in flight at exit would outlive the event loop.
BinaryMessenger* hostEnd()
{
    // A function-local static, so the services are composed once, on the first call, and later
    // calls return the same pointer. One end of the pair goes to the services and the other stays
    // with the tests; release() gives up ownership, so neither is deleted here.
    static BinaryMessenger* host = [] {
        auto pair = BinaryMessenger::createPair();
        composeApplicationServices(PluginRegistry(), pair.second.release());
        return pair.first.release();
    }();
    return host;
}

// A snapshot taken inside the popover's completion, because counts read after waiting might
// already have moved on. -1 marks a popover that has not completed.
struct Shown
{
    bool closed = false;
    int raisedWhenClosed = -1;
    int coveredWhenClosed = -1;
};

class AnchoredPopoverTest : public ::testing::Test
{
protected:
    // Taking the host end here also makes sure that the application services are composed before a
    // test body runs.
    AnchoredPopoverTest()
        : barrierHost(hostEnd(), WebViewClickBarrier::channelName)
    { }

    // Opens a popover on `anchor` whose body is a panel with an inner anchor button and a field.
    std::shared_ptr<Shown> open(QWidget* anchor, std::optional<AnchoredPopoverSide> side,
        const QString& name, QSize bodySize = {240, 120})
    {
        PdfNavigationPopoverRequest request;
        request.context = anchor;
        request.direction = side;
        request.backgroundColor = popoverBackgroundColor(w.theme);
        request.borderColor = popoverBorderColor(w.theme);
        // Captures by value, since the builder is moved away with the request and must not depend
        // on the arguments of open().
        request.bodyBuilder = [name, bodySize](QWidget* parent) {
            auto* body = new QWidget(parent);
            body->setObjectName(name);
            body->setFixedSize(bodySize);
            auto* layout = new QVBoxLayout(body);
            auto* field = new QLineEdit(body);
            // The inner widgets derive their names from the body's: "outer" gives "outerField" and
            // "outerAnchor", which is how the tests find them.
            field->setObjectName(name + "Field");
            auto* inner = new QToolButton(body);
            inner->setObjectName(name + "Anchor");
            // Reached by Tab but not by a click, so pressing the button does not take the focus
            // away from the field.
            inner->setFocusPolicy(Qt::TabFocus);
            layout->addWidget(field);
            layout->addWidget(inner);
            return body;
        };
        auto shown = std::make_shared<Shown>();
        // The continuation shares ownership of the record, so it can still write to it after a
        // test has dropped its own pointer.
        showPdfNavigationPopover(std::move(request)).then([shown](const QVariant&) {
            shown->closed = true;
            shown->raisedWhenClosed = WebViewClickBarrier::instance().raisedCount();
            shown->coveredWhenClosed = WebViewCover::instance().count();
        });
        const int routes = int(w.navigator->routes().size());
        // The base route plus at least this popover, so the push has happened by the time open()
        // returns. EXPECT is used because a fatal ASSERT cannot appear in a function that returns
        // a value.
        EXPECT_GE(routes, 2);
        return shown;
    }

    // Climbs from the named body to the frame around it. Returns null when the body does not
    // exist, which the tests also use to tell that a popover is gone.
    AnchoredPopoverFrame* frameOf(const QString& name) const
    {
        for (QWidget* p = w.window.findChild<QWidget*>(name); p; p = p->parentWidget()) {
            if (auto* frame = qobject_cast<AnchoredPopoverFrame*>(p))
                return frame;
        }
        return nullptr;
    }

    // The graphics effect on the frame stands for the opening transition, so its absence means the
    // panel is at rest. A null frame waits out the time limit and gives false.
    bool settled(AnchoredPopoverFrame* frame) const
    {
        return test::waitFor([&] { return frame && !frame->graphicsEffect(); });
    }

    // Leaves out the base route, so 0 means that nothing is open above the page.
    int overlayRoutes() const { return int(w.navigator->routes().size()) - 1; }

    PopoverWindow w;
    test::FakeHostChannel barrierHost;
};

TEST_F(AnchoredPopoverTest, EscapeClosesTheTopPopoverOnlyAndFocusReturnsToWhatHeldIt)
{
    // The page being read holds the focus when the popover opens.
    auto* page = new QLineEdit(w.anchor->parentWidget());
    page->setObjectName("page");
    page->setGeometry(20, 20, 200, 30);
    page->show();
    page->setFocus();
    // The page must really hold the focus before the popover opens, or there would be nothing to
    // return it to.
    ASSERT_TRUE(test::waitFor([&] { return page->hasFocus(); }));

    auto outer = open(w.anchor, AnchoredPopoverSide::bottom, "outer");
    ASSERT_TRUE(settled(frameOf("outer")));
    auto* outerField = w.window.findChild<QLineEdit*>("outerField");
    EXPECT_EQ(QApplication::focusWidget(), outerField) << "the popover takes the focus";
    auto* inner = w.window.findChild<QToolButton*>("outerAnchor");
    auto top = open(inner, AnchoredPopoverSide::top, "top");
    ASSERT_TRUE(settled(frameOf("top")));
    EXPECT_EQ(QApplication::focusWidget(), w.window.findChild<QLineEdit*>("topField"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(overlayRoutes(), 1);
    EXPECT_EQ(QApplication::focusWidget(), outerField) << "not the top popover's anchor";
    ASSERT_TRUE(test::waitFor([&] { return top->closed; }));
    // Two open popovers raise the barrier twice. Closing the top one brings it to 1, held by the
    // outer one, and closing that one brings it to 0.
    EXPECT_EQ(top->raisedWhenClosed, 1) << "its click barrier is released before it completes";
    EXPECT_FALSE(outer->closed);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(overlayRoutes(), 0);
    EXPECT_EQ(QApplication::focusWidget(), page) << "not the anchor";
    ASSERT_TRUE(test::waitFor([&] { return outer->closed; }));
    EXPECT_EQ(outer->raisedWhenClosed, 0);
}

TEST_F(AnchoredPopoverTest, PressesOutsideTheBodyCloseTheTopPopover)
{
    struct Case
    {
        const char* name;
        // Where to press, given the top popover's frame (in window coordinates).
        std::function<QPoint(const AnchoredPopoverFrame*)> where;
        bool closes;
    };
    const Case cases[] = {
        {"the window's corner", [](const AnchoredPopoverFrame*) { return QPoint(5, 5); }, true},
        {"the arrow band beside the arrow",
            [](const AnchoredPopoverFrame* f) {
                const AnchoredPopoverPlacement& p = f->placement();
                // Three pixels in from the frame's outer edge lies within the 12 pixel band that
                // holds the arrow. The band is at the top when the panel opens below and at the
                // bottom otherwise, so a flipped panel works too.
                const qreal y = p.side == AnchoredPopoverSide::bottom ? p.frame.top() + 3
                                                                      : p.frame.bottom() - 3;
                // Picks the end of the band farther from the arrow, so that the press misses the
                // arrow itself.
                const bool arrowOnLeft = p.arrow.center().x() < p.frame.center().x();
                const qreal x = arrowOnLeft ? p.frame.right() - 3 : p.frame.left() + 3;
                return QPointF(x, y).toPoint();
            },
            true},
        {"inside the body",
            [](const AnchoredPopoverFrame* f) {
                // 60 to the right of the centre is still inside the body, which is 240 wide and so
                // reaches 120 either way.
                return f->placement().body.center().toPoint() + QPoint(60, 0);
            },
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto outer = open(w.anchor, AnchoredPopoverSide::bottom, "outer");
        auto* inner = w.window.findChild<QToolButton*>("outerAnchor");
        auto top = open(inner, AnchoredPopoverSide::bottom, "top");
        AnchoredPopoverFrame* frame = frameOf("top");
        ASSERT_TRUE(settled(frame));
        QWidget* layer = w.navigator->currentRoute()->widget();
        const QPoint point = c.where(frame);
        // QTest sends the event straight to the widget it is given, so the test finds the deepest
        // child under the point itself, falls back to the layer, and maps the point into the
        // receiver's coordinates.
        QWidget* target = layer->childAt(point);
        QTest::mouseClick(target ? target : layer, Qt::LeftButton, Qt::NoModifier,
            (target ? target : layer)->mapFrom(layer, point));
        // Of the two popovers, a closing press takes away the top one alone.
        EXPECT_EQ(overlayRoutes(), c.closes ? 1 : 2);
        w.navigator->popUntilFirst();
        ASSERT_TRUE(test::waitFor([&] { return outer->closed && top->closed; }));
        // The next case reuses the names "outer" and "top", so the old frames must be gone or the
        // lookups could find those instead.
        ASSERT_TRUE(test::waitFor([&] { return !frameOf("outer") && !frameOf("top"); }));
    }
}

TEST_F(AnchoredPopoverTest, AClickOnAWebViewClosesTheTopmostPopoverOnly)
{
    // Drops calls recorded earlier, so that the comparison at the end sees this test's messages
    // alone.
    barrierHost.clear();
    auto outer = open(w.anchor, AnchoredPopoverSide::bottom, "outer");
    auto top
        = open(w.window.findChild<QToolButton*>("outerAnchor"), AnchoredPopoverSide::top, "top");
    // Plays the host reporting a click on a web view and waits for the reply, so the route count
    // can be checked directly afterwards.
    const auto click
        = [&] { return test::awaitTask(barrierHost.channel().invokeMethod("webViewClicked")); };
    EXPECT_TRUE(click().isSuccess());
    EXPECT_EQ(overlayRoutes(), 1);
    ASSERT_TRUE(test::waitFor([&] { return top->closed; }));
    EXPECT_FALSE(outer->closed);
    EXPECT_TRUE(click().isSuccess());
    EXPECT_EQ(overlayRoutes(), 0);
    ASSERT_TRUE(test::waitFor([&] { return outer->closed; }));
    ASSERT_TRUE(barrierHost.waitForCalls(2));
    // Two popovers but one pair of messages: the host is told when the count leaves 0 and when it
    // returns there, not at the steps from 1 to 2 and back.
    EXPECT_EQ(barrierHost.calls(),
        (QStringList {R"(setBlocking {"blocking": true})", R"(setBlocking {"blocking": false})"}));
}

// The guard the root attaches raises its barrier for each anchored popover from the push until
// the pop, for no other route, and gives back whatever it still holds when it goes.
TEST_F(AnchoredPopoverTest, TheRootsGuardBlocksWebViewClicksForPopoversOnly)
{
    // A separate barrier with no messenger and a silent log, so its count reflects this guard
    // alone and not the application's singleton.
    WebViewClickBarrier barrier({.messenger = [] { return static_cast<BinaryMessenger*>(nullptr); },
        .log = [](const QString&, const QString&) {}});
    auto guard = std::make_unique<PopoverWebViewClickGuard>(barrier);
    w.navigator->addObserver(guard.get());

    w.navigator->push(std::make_unique<DialogRoute>(
        [](DialogRoute*, QWidget* parent) { return new QWidget(parent); }));
    EXPECT_EQ(barrier.raisedCount(), 0) << "a dialog";
    w.navigator->pop();

    auto outer = open(w.anchor, AnchoredPopoverSide::bottom, "outer");
    EXPECT_EQ(barrier.raisedCount(), 1);
    auto top
        = open(w.window.findChild<QToolButton*>("outerAnchor"), AnchoredPopoverSide::top, "top");
    EXPECT_EQ(barrier.raisedCount(), 2);
    w.navigator->pop();
    EXPECT_EQ(barrier.raisedCount(), 1) << "released at the pop";
    ASSERT_TRUE(test::waitFor([&] { return top->closed; }));

    // Unregistered before it is destroyed, since the navigator holds a plain pointer to it. One
    // popover is still open here, which is the hold the guard has to give back.
    w.navigator->removeObserver(guard.get());
    guard.reset();
    EXPECT_EQ(barrier.raisedCount(), 0) << "released with the guard";
    w.navigator->pop();
    ASSERT_TRUE(test::waitFor([&] { return outer->closed; }));
}

TEST_F(AnchoredPopoverTest, TheWebViewsStayCoveredUntilTheClosingTransitionHasEnded)
{
    WebViewCover& cover = WebViewCover::instance();
    WebViewCoverObserver observer(cover);
    w.navigator->addObserver(&observer);
    // A baseline, because the cover is shared and may already be counted; the checks are relative
    // to it.
    const int before = cover.count();
    auto shown = open(w.anchor, std::nullopt, "outer");
    EXPECT_EQ(cover.count(), before + 1);
    // A QPointer turns null when the frame is deleted, which is what the last check looks at.
    QPointer<AnchoredPopoverFrame> frame = frameOf("outer");
    ASSERT_TRUE(settled(frame));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Taken as the popover completes: a loaded machine may run the whole fade before the
    // test looks again.
    ASSERT_TRUE(test::waitFor([&] { return shown->closed; }));
    EXPECT_EQ(shown->coveredWhenClosed, before + 1) << "closed, but still fading out";
    ASSERT_TRUE(test::waitFor([&] { return cover.count() == before; }));
    EXPECT_FALSE(frame) << "uncovered only once the panel is gone";
    // The observer lives on the stack and must leave the navigator before it goes out of scope.
    w.navigator->removeObserver(&observer);
}

TEST_F(AnchoredPopoverTest, ItFollowsAMovingAnchorUntilItHoldsStill)
{
    auto shown = open(w.anchor, AnchoredPopoverSide::bottom, "outer");
    AnchoredPopoverFrame* frame = frameOf("outer");
    ASSERT_TRUE(frame);
    const auto tipOnAnchor = [&] {
        // The middle of the anchor's lower edge in window coordinates, which is where the tip
        // belongs while the popover opens below.
        const QPoint anchorCentre
            = w.anchor->mapTo(&w.window, QPoint(w.anchor->width() / 2, w.anchor->height()));
        return frame->placement().tip.toPoint() == anchorCentre;
    };
    // The anchor slides while the popover opens.
    for (int step = 0; step < 5; ++step) {
        // Waiting after each small step shows that the panel keeps up during the movement and not
        // just at its end.
        w.anchor->move(w.anchor->pos() + QPoint(12, -6));
        ASSERT_TRUE(test::waitFor(tipOnAnchor)) << "step " << step;
    }
    ASSERT_TRUE(test::waitFor([&] { return !frame->isFollowing(); }));

    // Resting: nothing is pending that could move the panel.
    const QPointF tip = frame->placement().tip;
    // Once following has stopped, a moved anchor is not noticed: the tip stays where it was, now
    // 30 pixels off.
    w.anchor->move(w.anchor->pos() + QPoint(30, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isFollowing());
    EXPECT_EQ(frame->placement().tip, tip);

    // A new window size starts following again.
    w.navigator->resize(820, 600);
    // Resizing makes the panel catch up with the 30 pixels it ignored before, and it then comes to
    // rest again.
    ASSERT_TRUE(test::waitFor(tipOnAnchor));
    ASSERT_TRUE(test::waitFor([&] { return !frame->isFollowing(); }));
}

} // namespace
