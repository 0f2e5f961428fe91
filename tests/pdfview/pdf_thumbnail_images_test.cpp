/*
 * Checks the thumbnail image store, which answers at once with a cached image or null and
 * announces a finished render through a signal. The tests ask for a size, request the image, wait
 * for the signal and ask again, counting renders to prove that repeated requests share one.
 */
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_test_support.h"
#include "pdfview/pdf_thumbnail_images.h"
#include "support/wait.h"

#include <QSignalSpy>

using namespace veloran;

namespace {

TEST(PdfThumbnailImages, RendersWhatIsAskedOnceWithinTheSharedBudget)
{
    const PdfDocumentRef document = test::openPdf(test::fixturePdfPath());
    ASSERT_TRUE(document);
    const auto budget = std::make_shared<PdfImageCacheBudget>(64 * 1024 * 1024);
    PdfThumbnailImages images(document, 8 * 1024 * 1024, budget);
    QSignalSpy arrived(&images, &PdfThumbnailImages::imageArrived);

    // A Letter page fitted into 200 × 200 pixels, and never past the resolution cap.
    const QSize small = images.imageSize(0, QSizeF(200, 200));
    EXPECT_EQ(small, QSize(155, 200));
    // At 36 dpi a 72-dpi point becomes half a pixel, so 612 × 792 gives 306 × 396 however large
    // the box is.
    images.setMaxDpi(36);
    EXPECT_EQ(images.imageSize(0, QSizeF(5000, 5000)), QSize(306, 396));
    images.setMaxDpi(300);
    EXPECT_TRUE(images.imageSize(9, QSizeF(200, 200)).isEmpty()) << "outside the document";

    // Asked twice before it arrives: one render.
    EXPECT_EQ(images.image(0, small), nullptr);
    EXPECT_EQ(images.image(0, small), nullptr);
    // The count is already 1 before the image arrives, so it counts renders asked for, not
    // finished.
    EXPECT_EQ(images.renderCounts().value(0), 1);
    ASSERT_TRUE(test::waitFor([&] { return arrived.count() == 1; }));
    const QImage* image = images.image(0, small);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), small);
    EXPECT_EQ(images.renderCounts().value(0), 1);
    EXPECT_EQ(budget->usedBytes(), PdfImageCache::bytesOf(*image)) << "charged to the budget";

    // A page that left the view before its image came is not rendered.
    test::drainPdfWorker();
    EXPECT_EQ(images.image(1, small), nullptr);
    EXPECT_EQ(images.image(2, small), nullptr);
    // The argument lists pages 0 and 2, not a range, so the waiting request for page 1 is dropped
    // and one stays pending.
    images.setVisiblePages({0, 2});
    EXPECT_EQ(images.pendingCount(), 1);
    ASSERT_TRUE(test::waitFor([&] { return arrived.count() == 2; }));
    // Gives a render of page 1 that had slipped through the chance to show up before the count is
    // checked again.
    test::drainPdfWorker();
    EXPECT_EQ(arrived.count(), 2);
    EXPECT_EQ(arrived.last().first().toInt(), 2);
    EXPECT_FALSE(images.cache().contains(PdfImageKey {document->id(), 1, small.width(), {}}));
}

// A failed page also sends the arrival signal, so a view that asks again on each arrival would
// loop if the failure were not remembered.
TEST(PdfThumbnailImages, APageTheEngineCannotDrawIsAskedForOnce)
{
    QTemporaryDir dir;
    const PdfDocumentRef document
        = test::openPdf(test::writeFile(dir, "unusual.pdf", pdf_fixtures::buildUnusualPagesPdf()));
    ASSERT_TRUE(document);
    PdfThumbnailImages images(document, 8 * 1024 * 1024);
    QSignalSpy arrived(&images, &PdfThumbnailImages::imageArrived);
    const int broken = pdf_fixtures::brokenPageIndex;
    const QSize size = images.imageSize(broken, QSizeF(100, 100));
    // The page's size is known even though its content cannot be drawn.
    ASSERT_FALSE(size.isEmpty());
    EXPECT_EQ(images.image(broken, size), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return arrived.count() == 1; }));
    EXPECT_TRUE(images.hasFailed(broken));
    EXPECT_EQ(images.image(broken, size), nullptr);
    EXPECT_EQ(images.renderCounts().value(broken), 1);
    EXPECT_EQ(images.pendingCount(), 0);
}

} // namespace
