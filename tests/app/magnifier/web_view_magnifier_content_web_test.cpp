// The web page lens with the host's snapshots held back by the test, to decide when each
// arrives: one in flight at a time, pictures drawn where their part of the page lies now, late
// pictures after the lens closed or the page changed.

#include "app/magnifier/widgets/web_view_magnifier_content.h"
#include "app/widgets/app_theme.h"
#include "support/manual_gate.h"
#include "support/wait.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;
using veloran::test::ManualGate;

namespace {

// One request the lens made, with the arguments it passed and the answer the test will give. The
// test's list and the waiting coroutine share it, so it lives until both let go.
struct HeldSnapshot
{
    const QWebEnginePage* page = nullptr;
    QRectF rect;
    double scale = 0;
    ManualGate gate;
    // Must be set before the gate opens, because the waiting coroutine reads it on resuming. No
    // value stands for a snapshot that failed.
    std::optional<QByteArray> answer;
};

// Takes the shared pointer by value so that the coroutine frame keeps the request alive while it
// is suspended.
QCoro::Task<std::optional<QByteArray>> waitForAnswer(std::shared_ptr<HeldSnapshot> held)
{
    auto opened = held->gate.wait();
    co_await std::move(opened);
    co_return held->answer;
}

QByteArray png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class WebViewMagnifierContentTest : public ::testing::Test
{
protected:
    // The lens gets this function in place of the host's. Each call records its arguments in
    // requests and returns a task that stays suspended until the test opens that request's gate.
    WebViewMagnifierContent::Snapshot snapshot()
    {
        return [this](const QWebEnginePage* page, QRectF rect, double scale) {
            auto held = std::make_shared<HeldSnapshot>();
            held->page = page;
            held->rect = rect;
            held->scale = scale;
            requests.append(held);
            return waitForAnswer(held);
        };
    }

    // The lens square 80 × 80 at magnification 2 over a 40 × 40 source, the area 50 below the
    // window's top.
    static MagnifyingGlassContentParameters at(QPointF sourceTopLeft, double magnification = 2)
    {
        MagnifyingGlassContentParameters parameters;
        parameters.areaRect = QRectF(0, 50, 800, 600);
        // The area starts at y = 50 in the window, so a source at (100, 150) is (100, 100) in the
        // area's own coordinates.
        parameters.sourceRect = QRectF(sourceTopLeft, QSizeF(40, 40));
        parameters.magnification = magnification;
        return parameters;
    }

    WebViewMagnifierContent* make(const MagnifyingGlassContentParameters& parameters)
    {
        auto* content = new WebViewMagnifierContent(&page, parameters, &window, snapshot());
        content->setGeometry(0, 0, 80, 80);
        window.resize(200, 200);
        window.show();
        return content;
    }

    // Supplies the bytes first and opens the gate second; the other way round, the coroutine could
    // resume with no answer.
    void answer(int index, std::optional<QByteArray> bytes)
    {
        ASSERT_LT(index, requests.size());
        requests[index]->answer = std::move(bytes);
        requests[index]->gate.open();
    }

    // Answers every picture asked for (the refresh timer may ask too) until none is in flight.
    bool settle(WebViewMagnifierContent* content, const std::optional<QByteArray>& bytes)
    {
        return test::waitFor([&] {
            // Iterates over a copy, since opening a gate can let the lens ask again and append to
            // requests during the loop.
            const QList<std::shared_ptr<HeldSnapshot>> pending = requests;
            for (const std::shared_ptr<HeldSnapshot>& held : pending) {
                if (!held->gate.isOpen()) {
                    held->answer = bytes;
                    held->gate.open();
                }
            }
            return !content->isTaking();
        });
    }

    static QColor pixel(QWidget* widget, QPoint point)
    {
        // Grabbing paints the widget into an image, so the checks see what is really drawn and not
        // just the stored picture.
        return widget->grab().toImage().pixelColor(point);
    }

    // The pages are declared before the window, so the window and its child widgets are destroyed
    // first, while the pages still exist.
    QWebEnginePage page;
    QWebEnginePage otherPage;
    QWidget window;
    QList<std::shared_ptr<HeldSnapshot>> requests;
};

} // namespace

TEST_F(WebViewMagnifierContentTest, ALatePictureIsDrawnWhereItsPartOfThePageNowLies)
{
    WebViewMagnifierContent* content = make(at({100, 150}));
    ASSERT_EQ(requests.size(), 1) << "one picture at once";
    EXPECT_EQ(requests[0]->page, &page);
    EXPECT_EQ(requests[0]->rect, QRectF(100, 100, 40, 40)) << "in the area's coordinates";
    EXPECT_EQ(requests[0]->scale, 2);
    EXPECT_TRUE(content->image().isNull());

    // The lens moves by (10, 10) before the picture comes.
    content->setParameters(at({110, 160}));
    answer(0, png({80, 80}, Qt::red));
    ASSERT_TRUE(test::waitFor([&] { return !content->image().isNull(); }));
    EXPECT_EQ(content->imageSourceRect(), QRectF(100, 150, 40, 40));
    // The picture starts 10 left of and 10 above the moved source. At magnification 2 that is an
    // offset of (-20, -20), and 40 source units fill 80 pixels.
    EXPECT_EQ(content->imageLensRect(), QRectF(-20, -20, 80, 80));
    // The shifted picture ends at 60 in both directions, so (10, 10) lies on it and (70, 70)
    // beyond it.
    EXPECT_EQ(pixel(content, {10, 10}), QColor(Qt::red));
    EXPECT_EQ(pixel(content, {70, 70}), appThemeOf(content).colorScheme.surface)
        << "uncovered by the older picture";

    // The move asked for one more, for the new place.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1]->rect, QRectF(110, 110, 40, 40));
    answer(1, png({80, 80}, Qt::blue));
    ASSERT_TRUE(test::waitFor([&] { return content->imageLensRect() == QRectF(0, 0, 80, 80); }));
    EXPECT_EQ(pixel(content, {70, 70}), QColor(Qt::blue));
}

TEST_F(WebViewMagnifierContentTest, RequestsDuringAPictureCollapseIntoOneMore)
{
    WebViewMagnifierContent* content = make(at({0, 0}));
    // Moves to x = 1, 2 and 3 at magnifications 3, 4 and 5 while the first picture is held. The
    // second request must carry the last pair, with y = 0 - 50 = -50.
    for (int i = 1; i <= 3; ++i)
        content->setParameters(at({double(i), 0}, 2 + i));
    EXPECT_EQ(requests.size(), 1);
    EXPECT_TRUE(content->isTaking());
    answer(0, png({80, 80}, Qt::red));
    ASSERT_TRUE(test::waitFor([&] { return requests.size() == 2; }));
    EXPECT_EQ(requests[1]->rect, QRectF(3, -50, 40, 40)) << "for the latest place";
    EXPECT_EQ(requests[1]->scale, 5);
    // Answers whatever is still in flight, so the test does not end with a suspended request.
    EXPECT_TRUE(settle(content, png({200, 200}, Qt::red)));
}

TEST_F(WebViewMagnifierContentTest, FailedOrUndecodablePicturesKeepTheLastOne)
{
    struct Case
    {
        const char* name;
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {
        {"no picture", std::nullopt},
        {"empty", QByteArray()},
        {"not an image", QByteArray("not a png")},
    };
    WebViewMagnifierContent* content = make(at({0, 0}));
    answer(0, png({80, 80}, Qt::green));
    ASSERT_TRUE(test::waitFor([&] { return !content->image().isNull(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of requests grows from case to case, which gives a new x each time and so a
        // real move that needs another picture.
        content->setParameters(at({double(requests.size()), 0}));
        ASSERT_TRUE(settle(content, c.bytes));
        // The lens has moved, yet the source rectangle stays with the old picture: the two must be
        // kept together, or the picture would be drawn in the wrong place.
        EXPECT_EQ(content->imageSourceRect(), QRectF(0, 0, 40, 40));
        EXPECT_EQ(content->image().pixelColor(0, 0), QColor(Qt::green));
    }
}

TEST_F(WebViewMagnifierContentTest, APictureOfAPageNoLongerShownChangesNothing)
{
    WebViewMagnifierContent* content = make(at({0, 0}));
    // The change comes while the first page's picture is in flight. The request for the new page
    // follows once that one has ended, so answer 0 has to be given first.
    content->setController(&otherPage);
    answer(0, png({80, 80}, Qt::red));
    ASSERT_TRUE(test::waitFor([&] { return requests.size() == 2; }));
    EXPECT_TRUE(content->image().isNull()) << "the first page's picture is dropped";
    EXPECT_EQ(requests[1]->page, &otherPage);
    answer(1, png({80, 80}, Qt::green));
    ASSERT_TRUE(test::waitFor([&] { return !content->image().isNull(); }));
    EXPECT_EQ(content->image().pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(WebViewMagnifierContentTest, ClosingTheLensDuringAPictureIsClean)
{
    QPointer<WebViewMagnifierContent> content = make(at({0, 0}));
    ASSERT_EQ(requests.size(), 1);
    delete content.data();
    // The coroutine frame holds the second reference to the request. When the count falls to one,
    // the frame is gone and nothing is left to resume.
    answer(0, png({80, 80}, Qt::red));
    // The picture's continuation has run against the closed lens (the sanitizer build sees any
    // touch of it) and nothing asked for more.
    ASSERT_TRUE(test::waitFor([&] { return requests[0].use_count() == 1; }));
    EXPECT_EQ(requests.size(), 1);
}
