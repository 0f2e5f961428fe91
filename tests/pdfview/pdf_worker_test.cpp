#include "pdf_test_support.h"
#include "pdfview/pdf_worker.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <semaphore>
#include <thread>

namespace veloran {
namespace {

using namespace veloran::test;
namespace fx = veloran::pdf_fixtures;

QImage render(const PdfDocumentRef& doc, double scale, QRectF clipPoints = {})
{
    PdfRenderRequest request;
    request.document = doc;
    request.pageIndex = 0;
    request.fullSize = QSize(qRound(fx::letterW * scale), qRound(fx::letterH * scale));
    if (!clipPoints.isEmpty())
        request.clip = QRectF(clipPoints.topLeft() * scale, clipPoints.size() * scale).toRect();
    return awaitTask(PdfWorker::instance().renderImage(request));
}

TEST(PdfWorker, RendersPagesAndClipsByPixels)
{
    const PdfDocumentRef doc = openPdf(fixturePdfPath());
    const QRectF red(fx::redBox.x, fx::redBox.y, fx::redBox.w, fx::redBox.h);
    const QRectF blue(fx::blueBox.x, fx::blueBox.y, fx::blueBox.w, fx::blueBox.h);
    for (const double scale : {0.5, 1.0, 3.0}) {
        SCOPED_TRACE(scale);
        const QImage page = render(doc, scale);
        ASSERT_EQ(page.size(), QSize(qRound(612 * scale), qRound(792 * scale)));
        const auto at
            = [&](QPointF points) { return QColor(page.pixel((points * scale).toPoint())); };
        EXPECT_EQ(at(red.center()), QColor(Qt::red));
        EXPECT_EQ(at(blue.center()), QColor(Qt::blue));
        EXPECT_EQ(at(red.topLeft() + QPointF(3, 3)), QColor(Qt::red));
        EXPECT_EQ(at(red.topLeft() - QPointF(3, 3)), QColor(Qt::white)) << "opaque white page";

        // A clip around the red box: 8 points of white margin, then red.
        const QImage clip = render(doc, scale, red.adjusted(-8, -8, 8, 8));
        ASSERT_EQ(clip.size(), QSize(qRound(160 * scale), qRound(112 * scale)));
        EXPECT_EQ(QColor(clip.pixel(QPoint(2, 2))), QColor(Qt::white));
        EXPECT_EQ(QColor(clip.pixel((QPointF(11, 11) * scale).toPoint())), QColor(Qt::red));
        EXPECT_EQ(QColor(clip.pixel(clip.width() / 2, clip.height() / 2)), QColor(Qt::red));
    }
}

TEST(PdfWorker, PutsTheRequestedBackgroundUnderThePage)
{
    // The background goes under the engine's drawing: the page's content stays on top, its
    // blank parts take the colour, and a translucent colour stays translucent.
    const PdfDocumentRef doc = openPdf(fixturePdfPath());
    const QPointF red(fx::redBox.x + fx::redBox.w / 2, fx::redBox.y + fx::redBox.h / 2);
    const QPointF margin(fx::redBox.x - 3, fx::redBox.y - 3);
    const QColor backgrounds[]
        = {QColor(Qt::white), QColor(250, 240, 200), QColor(40, 40, 40), QColor(0, 0, 255, 128)};
    for (const QColor& background : backgrounds) {
        SCOPED_TRACE(background.name(QColor::HexArgb).toStdString());
        PdfRenderRequest request;
        request.document = doc;
        request.fullSize = QSize(306, 396);
        request.background = background;
        const QImage page = awaitTask(PdfWorker::instance().renderImage(request));
        ASSERT_EQ(page.size(), request.fullSize);
        EXPECT_EQ(page.pixelColor((red / 2).toPoint()), QColor(Qt::red));
        const QColor blank = page.pixelColor((margin / 2).toPoint());
        EXPECT_EQ(blank.alpha(), background.alpha());
        EXPECT_NEAR(blank.red(), background.red(), 1);
        EXPECT_NEAR(blank.green(), background.green(), 1);
        EXPECT_NEAR(blank.blue(), background.blue(), 1);
    }
}

TEST(PdfWorker, RunsByPriorityAndDropsCancelledRequests)
{
    const PdfDocumentRef doc = openPdf(fixturePdfPath());
    std::atomic<bool> started = false;
    std::binary_semaphore release {0};
    auto blocker = PdfWorker::instance().run<int>(PdfWorkPriority::lens, [&]() {
        started = true;
        release.acquire();
        return 0;
    });
    ASSERT_TRUE(waitFor([&] { return started.load(); }));

    QObject context;
    QStringList order;
    const auto submit = [&](PdfWorkPriority priority, const QString& name) {
        PdfRenderRequest request;
        request.document = doc;
        request.fullSize = QSize(61, 79);
        request.priority = priority;
        return PdfWorker::instance().render(
            request, &context, [&order, name](PdfRequestId, QImage image) {
                if (!image.isNull())
                    order.append(name);
            });
    };
    submit(PdfWorkPriority::thumbnail, "thumbnail");
    submit(PdfWorkPriority::viewer, "viewer 1");
    const PdfRequestId cancelled = submit(PdfWorkPriority::viewer, "cancelled");
    submit(PdfWorkPriority::lens, "lens");
    submit(PdfWorkPriority::viewer, "viewer 2");
    // Last in line (lowest priority, submitted last): once it is delivered, every earlier
    // result has been too.
    submit(PdfWorkPriority::thumbnail, "last");
    PdfWorker::instance().cancel(cancelled);
    release.release();
    awaitTask(std::move(blocker));
    ASSERT_TRUE(waitFor([&] { return order.contains("last"); }));
    EXPECT_EQ(order, QStringList({"lens", "viewer 1", "viewer 2", "thumbnail", "last"}));
}

TEST(PdfWorker, DeliversNothingToARequesterThatIsGone)
{
    const PdfDocumentRef doc = openPdf(fixturePdfPath());
    int delivered = 0;
    auto context = std::make_unique<QObject>();
    QObject witness;
    PdfRenderRequest request;
    request.document = doc;
    request.fullSize = QSize(612, 792);
    PdfWorker::instance().render(
        request, context.get(), [&](PdfRequestId, QImage) { ++delivered; });
    context.reset();
    // Same priority, submitted later: delivered after the first request's result would be.
    PdfWorker::instance().render(request, &witness, [&](PdfRequestId, QImage) { delivered += 10; });
    ASSERT_TRUE(waitFor([&] { return delivered >= 10; }));
    EXPECT_EQ(delivered, 10);
}

TEST(PdfWorker, PassesJobErrorsToTheAwaiter)
{
    auto failing = PdfWorker::instance().run<int>(
        PdfWorkPriority::text, []() -> int { throw std::runtime_error("engine refused"); });
    EXPECT_EQ(awaitTask(errorOf(std::move(failing))), "engine refused");
}

// Last in this file: the worker it ends leaves its stuck job behind for the process's end.
TEST(PdfWorker, AStuckJobFailsTheOpenAtItsDeadlineAndTheWorkerEndsWithinItsLimit)
{
    // A job that does not end while the test runs, as an engine call that never returns.
    // (Static: the job's thread outlives the test.)
    static std::binary_semaphore release(0);
    static std::atomic<bool> running = false;
    PdfWorker::instance().runDetached(PdfWorkPriority::lens, [] {
        running = true;
        release.acquire();
    });
    ASSERT_TRUE(waitFor([&] { return running.load(); }));
    // The documents waiting for the worker fail at their deadline instead of loading for ever.
    QElapsedTimer clock;
    clock.start();
    const PdfOpenResult opened
        = awaitTask(PdfDocument::open(fixturePdfPath(), {}, std::chrono::milliseconds(500)));
    EXPECT_FALSE(opened.document);
    EXPECT_EQ(opened.error, "the document did not open within 0.5 s");
    EXPECT_LT(clock.elapsed(), 5000);

    // Ending the worker (the application's end) waits for the stuck job no longer than its
    // limit.
    clock.restart();
    delete &PdfWorker::instance();
    EXPECT_LT(clock.elapsed(), PdfWorker::stopLimit.count() + 1000);
    release.release();
    // A new worker opens the next document.
    EXPECT_TRUE(openPdf(fixturePdfPath()));
}

} // namespace
} // namespace veloran
