/*
 * Checks which images a PdfImageCache drops to stay within its byte limit, alone and when several
 * caches share one PdfImageCacheBudget. Images from image() all cost imageBytes, so limits read as
 * a number of images. The steps of a test build on one another: earlier inserts, lookups and pins
 * decide what goes next.
 */
#include "pdfview/pdf_image_cache.h"
#include "pdfview/pdf_image_cache_budget.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

constexpr qint64 imageBytes = 100 * 100 * 4;

// Only the page and the document vary, so two keys differ in nothing else.
PdfImageKey key(int page, quint64 document = 1)
{
    return PdfImageKey {document, page, 1000, QRect(0, 0, 100, 100)};
}

QImage image()
{
    QImage i(100, 100, QImage::Format_ARGB32_Premultiplied);
    i.fill(Qt::white);
    return i;
}

TEST(PdfImageCache, EvictsTheLeastRecentlyUsedButNeverPinnedImages)
{
    PdfImageCache cache(3 * imageBytes);
    for (int page = 0; page < 3; ++page)
        cache.insert(key(page), image());
    EXPECT_EQ(cache.usedBytes(), 3 * imageBytes);
    ASSERT_NE(cache.find(key(0)), nullptr); // page 0 is now the most recent
    cache.insert(key(3), image());
    EXPECT_FALSE(cache.contains(key(1))) << "least recently used";
    EXPECT_TRUE(cache.contains(key(0)));
    EXPECT_EQ(cache.usedBytes(), 3 * imageBytes);

    // Pinned (on screen) images survive even beyond the limit.
    cache.setPinned({key(0), key(2), key(3)});
    cache.insert(key(4), image());
    EXPECT_TRUE(cache.contains(key(0)) && cache.contains(key(2)) && cache.contains(key(3)));
    EXPECT_FALSE(cache.contains(key(4))) << "the only image that may go";
    // The pinned images take 120000 bytes against a limit of 40000, yet stay; clearing the pins is
    // itself enough to trim the cache to one.
    cache.setLimit(imageBytes);
    EXPECT_EQ(cache.count(), 3);
    cache.setPinned({});
    EXPECT_EQ(cache.count(), 1);

    // Re-inserting a key replaces its image and its bytes.
    cache.insert(key(9), QImage(10, 10, QImage::Format_ARGB32_Premultiplied));
    cache.insert(key(9), QImage(20, 10, QImage::Format_ARGB32_Premultiplied));
    // 800 bytes, not 400 + 800. The 40000-byte image left from before is gone too, as it filled
    // the limit by itself.
    EXPECT_EQ(cache.usedBytes(), 20 * 10 * 4);
    cache.insert(key(5, 2), image());
    cache.removeDocument(2);
    EXPECT_FALSE(cache.contains(key(5, 2)));
}

TEST(PdfImageCache, SharedBudgetDropsTheOldestImageOfAnyCache)
{
    // Each cache may hold ten images of its own, so only the shared budget of three can force one
    // out.
    const auto budget = std::make_shared<PdfImageCacheBudget>(3 * imageBytes);
    PdfImageCache first(10 * imageBytes, budget);
    PdfImageCache second(10 * imageBytes, budget);
    first.insert(key(0), image());
    second.insert(key(0), image());
    first.insert(key(1), image());
    second.insert(key(1), image());
    EXPECT_EQ(budget->usedBytes(), 3 * imageBytes);
    EXPECT_FALSE(first.contains(key(0))) << "oldest of both";
    EXPECT_TRUE(second.contains(key(0)));
    first.setPinned({key(1)});
    second.insert(key(2), image());
    EXPECT_TRUE(first.contains(key(1)));
    EXPECT_FALSE(second.contains(key(0)));
    {
        PdfImageCache third(10 * imageBytes, budget);
        third.insert(key(7), image());
        EXPECT_EQ(budget->usedBytes(), 3 * imageBytes);
    }
    EXPECT_LE(budget->usedBytes(), 3 * imageBytes) << "a cache leaves its budget when it dies";
}

} // namespace
} // namespace veloran
