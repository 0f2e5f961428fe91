/*
 * Checks how PdfDownloadSnapshot merges changes through copyWith and when downloadProgress yields
 * a fraction. Both tests work on plain values, without a service, a widget or an event loop.
 */
#include "app/documents/pdf_download_snapshot.h"

#include <gtest/gtest.h>

using namespace veloran;

TEST(PdfDownloadSnapshot, CopyWithKeepsUnsetFieldsAndClearFlagsWin)
{
    const PdfDownloadSnapshot full {
        .hasCachedPdf = true,
        .isCheckingForUpdates = true,
        .isDownloading = true,
        .cachedFilePath = QStringLiteral("/cache/a.pdf"),
        .errorMessage = QStringLiteral("old"),
        .failure = PdfDownloadFailure::storage,
        .unwritableFolder = QStringLiteral("/cache"),
        .downloadedBytes = 5,
        .totalBytes = 10,
    };
    EXPECT_EQ(full.copyWith({}), full);

    // Path, message and byte count get a new value and a clear flag in the same call, and the
    // flags win. Together they also empty failure and unwritableFolder, which no argument names,
    // while the unmentioned booleans stay true.
    const PdfDownloadSnapshot cleared = full.copyWith({
        .cachedFilePath = QStringLiteral("/cache/b.pdf"),
        .errorMessage = QStringLiteral("new"),
        .downloadedBytes = 7,
        .clearCachedFilePath = true,
        .clearErrorMessage = true,
        .clearProgress = true,
    });
    EXPECT_FALSE(cleared.cachedFilePath.has_value());
    EXPECT_FALSE(cleared.errorMessage.has_value());
    EXPECT_FALSE(cleared.failure.has_value());
    EXPECT_FALSE(cleared.unwritableFolder.has_value());
    EXPECT_EQ(cleared.downloadedBytes, 0);
    EXPECT_FALSE(cleared.totalBytes.has_value());
    EXPECT_TRUE(cleared.hasCachedPdf);
    EXPECT_TRUE(cleared.isDownloading);

    // The folder belongs to the failure it came with: a later failure without one drops it.
    const PdfDownloadSnapshot later = full.copyWith({.failure = PdfDownloadFailure::storage});
    EXPECT_FALSE(later.unwritableFolder.has_value());
}

TEST(PdfDownloadSnapshot, DownloadProgressOnlyWhileDownloadingAKnownTotal)
{
    struct Case
    {
        bool downloading;
        qint64 received;
        std::optional<qint64> total;
        std::optional<double> progress;
    };
    // 150 of 100 bytes is held at 1.0 instead of 1.5. A total of 0 gives no progress, like an
    // unknown one, so no division by zero arises. The last row repeats the bytes of the first and
    // differs in isDownloading alone.
    const Case cases[] = {
        {true, 25, 100, 0.25},
        {true, 150, 100, 1.0},
        {true, 0, 100, 0.0},
        {true, 10, 0, std::nullopt},
        {true, 10, std::nullopt, std::nullopt},
        {false, 25, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        PdfDownloadSnapshot snapshot;
        snapshot.isDownloading = c.downloading;
        snapshot.downloadedBytes = c.received;
        snapshot.totalBytes = c.total;
        EXPECT_EQ(snapshot.downloadProgress(), c.progress) << c.received;
    }
}
