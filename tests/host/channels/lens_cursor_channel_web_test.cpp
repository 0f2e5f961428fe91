/*
 * Checks which mouse cursor the host shows around a round lens that may lie partly over a web
 * page. The application sets or clears the lens by messages through a messenger pair, and the
 * fixture then delivers mouse events to the web view or to the host view beside it. The resulting
 * cursor is read from the window that contains both. The choice of cursor is also tested by itself
 * through the static cursorFor, which needs neither window nor messages. Points and lens positions
 * are in the host view's coordinates.
 */
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/channels/lens_cursor_channel.h"
#include "support/await.h"

#include <QApplication>
#include <QCborMap>
#include <QMouseEvent>
#include <QTest>
#include <QWebEngineView>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

using namespace veloran;
using veloran::test::awaitTask;

namespace {

constexpr double pi = std::numbers::pi;
using Lens = LensCursorChannel::Lens;
using Event = LensCursorChannel::PointerEvent;

// A complete, valid lens; tests spoil one entry of it at a time or move its centre.
QCborMap lensArguments(double x = 300, double y = 200)
{
    QCborMap map;
    map.insert(QStringLiteral("x"), x);
    map.insert(QStringLiteral("y"), y);
    map.insert(QStringLiteral("radius"), 90.0);
    map.insert(QStringLiteral("frameWidth"), 5.5);
    map.insert(QStringLiteral("margin"), 2.0);
    return map;
}

// The main window's content: the engine view with a web page at its right half.
class LensCursorChannelTest : public ::testing::Test
{
protected:
    LensCursorChannelTest()
    {
        auto pair = BinaryMessenger::createPair();
        hostEnd = std::move(pair.first);
        appEnd = std::move(pair.second);
        window.resize(800, 600);
        hostView = new QWidget(&window);
        // The host view starts 40 below the window's top, so a mix-up of window and host-view
        // coordinates would shift the pointer against the lens.
        hostView->setGeometry(0, 40, 800, 560);
        web = new QWebEngineView(hostView);
        // The web page covers x from 400 to 800 in the host view; what lies left of it is the
        // application's own area.
        web->setGeometry(400, 0, 400, 560);
        channel = std::make_unique<LensCursorChannel>(hostView);
        channel->registerWith(hostEnd.get());
    }

    MethodResult call(const QString& method, const QCborValue& arguments = {})
    {
        return awaitTask(MethodChannel(LensCursorChannel::channelName, appEnd.get())
                             .invokeMethod(method, arguments));
    }

    // A mouse event at a host-view point, delivered to the widget under it.
    void pointer(QEvent::Type type, QPointF hostPoint, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // The target is chosen by geometry alone, so a hidden web view still receives the event.
        // The hidden-view check relies on this: the channel itself has to notice that the view is
        // not visible.
        QWidget* target = web->geometry().contains(hostPoint.toPoint()) ? web : hostView;
        const QPointF local = target->mapFrom(hostView, hostPoint);
        // Qt reports the button that caused an event, and a move has none; held buttons are passed
        // separately in the buttons argument.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, {});
        QApplication::sendEvent(target, &event);
    }

    // Returns no value when the host has no cursor of its own in force, so the tests can tell that
    // apart from a chosen shape.
    std::optional<Qt::CursorShape> windowCursor() const
    {
        // A window given back its cursor shows the arrow.
        if (!window.testAttribute(Qt::WA_SetCursor) || window.cursor().shape() == Qt::ArrowCursor)
            return std::nullopt;
        return window.cursor().shape();
    }

    std::unique_ptr<BinaryMessenger> hostEnd;
    std::unique_ptr<BinaryMessenger> appEnd;
    QWidget window;
    QWidget* hostView = nullptr;
    QWebEngineView* web = nullptr;
    // Declared after the window, so it is destroyed before the host view that it was given, which
    // the window owns.
    std::unique_ptr<LensCursorChannel> channel;
};

} // namespace

TEST_F(LensCursorChannelTest, SetLensNeedsAllFiveNumbersAndKeepsThePreviousLensOtherwise)
{
    ASSERT_TRUE(call(QStringLiteral("setLens"), lensArguments()).isSuccess());
    const Lens kept {300, 200, 90, 5.5, 2};
    ASSERT_EQ(channel->lens(), kept);

    struct Case
    {
        const char* name;
        QCborValue arguments;
    };
    // Each map is wrong in just one entry, so a case can fail for no other reason than the one it
    // names.
    QCborMap noRadius = lensArguments();
    noRadius.remove(QStringLiteral("radius"));
    QCborMap textX = lensArguments();
    textX.insert(QStringLiteral("x"), QStringLiteral("300"));
    QCborMap nanY = lensArguments();
    nanY.insert(QStringLiteral("y"), std::numeric_limits<double>::quiet_NaN());
    QCborMap infiniteMargin = lensArguments();
    infiniteMargin.insert(QStringLiteral("margin"), std::numeric_limits<double>::infinity());
    // A boolean must not pass as the number 1.
    QCborMap boolFrame = lensArguments();
    boolFrame.insert(QStringLiteral("frameWidth"), true);
    const Case cases[] = {
        {"no radius", noRadius},
        {"x as text", textX},
        {"y not a number", nanY},
        {"an infinite margin", infiniteMargin},
        {"a boolean frame width", boolFrame},
        {"not a map", QCborValue(3)},
        {"nothing", QCborValue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MethodResult result = call(QStringLiteral("setLens"), c.arguments);
        EXPECT_TRUE(result.isError());
        EXPECT_EQ(result.errorCode(), QStringLiteral("BAD_ARGUMENTS"));
        EXPECT_EQ(result.errorMessage(), QStringLiteral("No lens given."));
        // Compared after each bad call: a rejected message must not overwrite even the entries
        // that were valid.
        EXPECT_EQ(channel->lens(), kept);
    }

    // Integers count as numbers.
    QCborMap integers;
    for (const char* key : {"x", "y", "radius", "frameWidth", "margin"})
        integers.insert(QLatin1String(key), 4);
    EXPECT_TRUE(call(QStringLiteral("setLens"), integers).isSuccess());
    EXPECT_EQ(channel->lens(), (Lens {4, 4, 4, 4, 4}));

    EXPECT_TRUE(call(QStringLiteral("clearLens")).isSuccess());
    EXPECT_FALSE(channel->lens());
    // The arguments would make a valid lens, so the refusal comes from the method name alone.
    EXPECT_TRUE(call(QStringLiteral("setCursor"), lensArguments()).isNotImplemented());
}

TEST(LensCursorChannel, CursorByPlaceEventAndWhatLiesUnderThePointer)
{
    const Lens lens {300, 200, 90, 5.5, 2};
    // Gives the point at a distance d from the lens centre. As y grows downwards on screen, a
    // positive angle points down: at(pi / 2, 95) is (300, 295), below the centre.
    const auto at = [&](double angle, double d) {
        return QPointF(lens.x + std::cos(angle) * d, lens.y + std::sin(angle) * d);
    };
    struct Case
    {
        const char* name;
        QPointF p;
        bool overWeb;
        Event event;
        std::optional<Qt::CursorShape> cursor;
    };
    // The rim reaches from radius − margin, 90 − 2 = 88, to radius + frameWidth + margin, 90 + 5.5
    // + 2 = 97.5, both ends included; 97.6 is already outside. Over the web page the host decides
    // for the inside and the whole rim. Over the application's own widgets it decides for the
    // diagonal parts of the rim alone and otherwise gives no cursor. Opposite directions share a
    // shape: up-right and down-left both give SizeBDiagCursor.
    const Case cases[] = {
        {"web, inside, moving", at(0, 40), true, Event::move, Qt::OpenHandCursor},
        {"web, inside, released", at(0, 40), true, Event::release, Qt::OpenHandCursor},
        {"web, inside, pressed", at(0, 40), true, Event::press, Qt::ClosedHandCursor},
        {"web, inside, dragged", at(1, 80), true, Event::drag, Qt::ClosedHandCursor},
        {"web, rim starts at radius − margin", at(0, 88), true, Event::move, Qt::SizeHorCursor},
        {"web, rim below", at(pi / 2, 95), true, Event::press, Qt::SizeVerCursor},
        {"web, rim down-right", at(pi / 4, 90), true, Event::move, Qt::SizeFDiagCursor},
        {"web, rim up-right", at(-pi / 4, 90), true, Event::move, Qt::SizeBDiagCursor},
        {"web, ring's outer edge", at(pi, 97.5), true, Event::move, Qt::SizeHorCursor},
        {"web, outside the ring", at(pi, 97.6), true, Event::move, std::nullopt},
        {"own widgets, inside", at(0, 40), false, Event::move, std::nullopt},
        {"own widgets, straight rim", at(pi / 2, 90), false, Event::move, std::nullopt},
        {"own widgets, diagonal rim", at(3 * pi / 4, 90), false, Event::move, Qt::SizeBDiagCursor},
        {"own widgets, other diagonal", at(-3 * pi / 4, 90), false, Event::drag,
            Qt::SizeFDiagCursor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LensCursorChannel::cursorFor(lens, c.p, c.overWeb, c.event), c.cursor) << c.name;
    }
}

TEST_F(LensCursorChannelTest, TheWindowShowsTheHostsCursorOnlyWhereItDecides)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A lens across the web page's left edge.
    ASSERT_TRUE(call(QStringLiteral("setLens"), lensArguments(420, 200)).isSuccess());

    pointer(QEvent::MouseMove, {450, 200});
    EXPECT_EQ(windowCursor(), Qt::OpenHandCursor) << "over the web page inside the lens";
    pointer(QEvent::MouseButtonPress, {450, 200}, Qt::LeftButton);
    EXPECT_EQ(windowCursor(), Qt::ClosedHandCursor);
    pointer(QEvent::MouseButtonRelease, {450, 200});
    EXPECT_EQ(windowCursor(), Qt::OpenHandCursor);
    pointer(QEvent::MouseMove, {380, 200});
    EXPECT_EQ(windowCursor(), std::nullopt) << "the application's own part of the lens";
    // Equal steps of 90 / √2, about 63.6, put the point at a distance of 90 up-left of the centre.
    // That is about (356, 136), on the rim and left of the web page.
    const double d = 90 / std::sqrt(2.0);
    pointer(QEvent::MouseMove, {420 - d, 200 - d});
    EXPECT_EQ(windowCursor(), Qt::SizeFDiagCursor) << "a diagonal of the rim";
    pointer(QEvent::MouseMove, {100, 500});
    EXPECT_EQ(windowCursor(), std::nullopt) << "away from the lens";

    // Covered web views: the lens cursor is silent.
    bool covered = true;
    // The source is asked again as the pointer moves: flipping the variable takes effect at the
    // next event without another call to the channel.
    channel->setCoveredSource([&] { return covered; });
    pointer(QEvent::MouseMove, {450, 200});
    EXPECT_EQ(windowCursor(), std::nullopt);
    covered = false;
    pointer(QEvent::MouseMove, {450, 200});
    EXPECT_EQ(windowCursor(), Qt::OpenHandCursor);

    // A hidden web view never counts.
    web->hide();
    pointer(QEvent::MouseMove, {450, 200});
    EXPECT_EQ(windowCursor(), std::nullopt);
    web->show();

    pointer(QEvent::MouseMove, {450, 200});
    // The hand has to be back before the lens is cleared, otherwise the next check would pass
    // without showing anything.
    ASSERT_EQ(windowCursor(), Qt::OpenHandCursor);
    ASSERT_TRUE(call(QStringLiteral("clearLens")).isSuccess());
    // No pointer event comes between the call and this check, so clearing the lens must itself
    // give the cursor back.
    EXPECT_EQ(windowCursor(), std::nullopt) << "cleared at once";
    pointer(QEvent::MouseMove, {450, 200});
    EXPECT_EQ(windowCursor(), std::nullopt) << "and nothing set afterwards";
}
