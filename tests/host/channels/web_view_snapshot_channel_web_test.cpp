/*
 * Asks the snapshot channel for pictures of a real web view and decodes the PNG it returns. One
 * test sends bad arguments and checks which error each earns. The other loads a page of a single
 * colour, waits until that colour is steadily on screen, and then compares the size and sample
 * pixels of each picture. The requests go through a messenger pair, as the application's would.
 */
#include "host/channels/web_view_channel_test_support.h"
#include "host/channels/web_view_snapshot_channel.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QImage>
#include <cmath>

using namespace veloran;
using namespace veloran::test;

namespace {

const QString greenPage
    = QStringLiteral("<html><body style='margin:0;background:rgb(10,200,30)'></body></html>");

class WebViewSnapshotChannelTest : public ::testing::Test
{
protected:
    WebViewSnapshotChannelTest()
    {
        channel.registerWith(ends.hostEnd());
        view = views.addView(QRect(0, 0, 400, 300));
    }

    // Builds the arguments for the fixture's view. An undefined value is left out of the map, so a
    // default-constructed QCborValue stands for a missing argument.
    QCborMap rectangle(const QCborValue& x, const QCborValue& y, const QCborValue& width,
        const QCborValue& height, const QCborValue& scale) const
    {
        QCborMap map = idArguments(views.idOf(view));
        const std::pair<const char*, QCborValue> values[]
            = {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"scale", scale}};
        for (const auto& [key, value] : values) {
            if (!value.isUndefined())
                map.insert(QLatin1String(key), value);
        }
        return map;
    }

    WebViewWindow views;
    HostChannelEnds ends {WebViewSnapshotChannel::channelName};
    WebViewSnapshotChannel channel {views.lookup()};
    QWebEngineView* view = nullptr;
};

// Allows each colour component to be off by 3 but requires full opacity, so a transparent pixel
// cannot pass as part of the page.
bool isGreen(QRgb pixel)
{
    return std::abs(qRed(pixel) - 10) <= 3 && std::abs(qGreen(pixel) - 200) <= 3
        && std::abs(qBlue(pixel) - 30) <= 3 && qAlpha(pixel) == 255;
}

} // namespace

TEST_F(WebViewSnapshotChannelTest, BadArguments)
{
    struct Case
    {
        const char* name;
        QString method;
        QCborValue arguments;
        MethodResult::Kind kind;
        QString code;
    };
    const auto E = MethodResult::Kind::Error;
    const QString notFound = QStringLiteral("WEBVIEW_NOT_FOUND");
    const QCborValue none;
    // Starts from a good rectangle and replaces just the identifier, so nothing else can be the
    // cause of the error.
    QCborMap unknownView = rectangle(0, 0, 10, 10, 1);
    unknownView.insert(QStringLiteral("webViewId"), 9999);
    // Missing, mistyped, zero and negative numbers share the code of an unknown view. An infinite
    // width and a picture 100000 pixels wide are refused with codes of their own.
    const Case cases[] = {
        {"unknown method", QStringLiteral("grab"), rectangle(0, 0, 10, 10, 1),
            MethodResult::Kind::NotImplemented, {}},
        {"no arguments", QStringLiteral("snapshot"), QCborValue(), E, notFound},
        {"unknown view", QStringLiteral("snapshot"), unknownView, E, notFound},
        {"missing x", QStringLiteral("snapshot"), rectangle(none, 0, 10, 10, 1), E, notFound},
        {"text height", QStringLiteral("snapshot"), rectangle(0, 0, 10, QStringLiteral("10"), 1), E,
            notFound},
        {"width 0", QStringLiteral("snapshot"), rectangle(0, 0, 0, 10, 1), E, notFound},
        {"negative height", QStringLiteral("snapshot"), rectangle(0, 0, 10, -1, 1), E, notFound},
        {"scale 0", QStringLiteral("snapshot"), rectangle(0, 0, 10, 10, 0), E, notFound},
        {"width not finite", QStringLiteral("snapshot"),
            rectangle(0, 0, std::numeric_limits<double>::infinity(), 10, 1), E,
            QStringLiteral("BAD_ARGUMENTS")},
        {"too large a picture", QStringLiteral("snapshot"), rectangle(0, 0, 100000, 10, 1), E,
            QStringLiteral("SNAPSHOT_FAILED")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MethodResult result = ends.call(c.method, c.arguments);
        EXPECT_EQ(result.kind(), c.kind);
        EXPECT_EQ(result.errorCode(), c.code);
        if (c.code == notFound) {
            EXPECT_EQ(
                result.errorMessage(), QStringLiteral("No webview for the given identifier."));
        }
    }
}

TEST_F(WebViewSnapshotChannelTest, PngOfTheRectangleAtTheScale)
{
    ASSERT_TRUE(WebViewWindow::loadHtml(view, greenPage));
    // The page is on screen once the view's picture has shown it for a while without a break:
    // right after its first frame the engine can hand the view one blank frame more. Counted
    // in time, not polls: the wait polls as fast as events come.
    QElapsedTimer green;
    // Any poll that finds another colour at the centre of the view stops the clock, and the next
    // green one starts it afresh. Green for 200 ms, one blank frame and green again therefore
    // needs a further 250 ms.
    ASSERT_TRUE(waitFor(
        [&] {
            if (!isGreen(view->grab().toImage().pixel(200, 150)))
                green.invalidate();
            else if (!green.isValid())
                green.start();
            return green.isValid() && green.elapsed() >= 250;
        },
        15000));

    struct Case
    {
        double x, y, width, height, scale;
        QSize size;
    };
    // The picture measures the rectangle times the scale, with halves going up: 33 by 21 at 1.5 is
    // 49.5 by 31.5, which gives 50 by 32. The fractional origin in that row does not add a pixel.
    const Case cases[] = {
        {10, 20, 100, 50, 2, QSize(200, 100)},
        {0, 0, 400, 300, 1, QSize(400, 300)},
        {5.5, 7.25, 33, 21, 1.5, QSize(50, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.scale);
        const MethodResult result = ends.call(
            QStringLiteral("snapshot"), rectangle(c.x, c.y, c.width, c.height, c.scale));
        ASSERT_TRUE(result.isSuccess()) << result.describe().toStdString();
        ASSERT_TRUE(result.value().isByteArray());
        const QImage image = QImage::fromData(result.value().toByteArray(), "PNG");
        // The pixel reads below need a decoded picture, so a failure here has to end the test.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_TRUE(isGreen(image.pixel(image.width() / 2, image.height() / 2)));
    }

    // What lies beyond the view is transparent.
    const MethodResult beyond
        = ends.call(QStringLiteral("snapshot"), rectangle(350, 0, 100, 10, 1));
    // The view is 400 wide and the rectangle runs from 350 to 450, so columns 0 to 49 show the
    // page and 50 to 99 lie beyond it. Column 10 is x 360 in the view; column 90 would be x 440.
    const QImage image = QImage::fromData(beyond.value().toByteArray(), "PNG");
    ASSERT_EQ(image.size(), QSize(100, 10));
    EXPECT_TRUE(isGreen(image.pixel(10, 5)));
    EXPECT_EQ(qAlpha(image.pixel(90, 5)), 0);
}
