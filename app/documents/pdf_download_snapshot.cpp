#include "app/documents/pdf_download_snapshot.h"

#include <algorithm>

namespace veloran {

PdfDownloadSnapshot PdfDownloadSnapshot::copyWith(const Change& change) const
{
    PdfDownloadSnapshot next = *this;
    next.hasCachedPdf = change.hasCachedPdf.value_or(hasCachedPdf);
    next.isCheckingForUpdates = change.isCheckingForUpdates.value_or(isCheckingForUpdates);
    next.isDownloading = change.isDownloading.value_or(isDownloading);
    if (change.cachedFilePath)
        next.cachedFilePath = change.cachedFilePath;
    if (change.errorMessage)
        next.errorMessage = change.errorMessage;
    if (change.failure) {
        next.failure = change.failure;
        next.unwritableFolder = change.unwritableFolder;
    }
    next.downloadedBytes = change.downloadedBytes.value_or(downloadedBytes);
    if (change.totalBytes)
        next.totalBytes = change.totalBytes;
    if (change.clearCachedFilePath)
        next.cachedFilePath.reset();
    if (change.clearErrorMessage) {
        next.errorMessage.reset();
        next.failure.reset();
        next.unwritableFolder.reset();
    }
    if (change.clearProgress) {
        next.downloadedBytes = 0;
        next.totalBytes.reset();
    }
    return next;
}

std::optional<double> PdfDownloadSnapshot::downloadProgress() const
{
    if (!isDownloading || !totalBytes || *totalBytes <= 0)
        return std::nullopt;
    return std::clamp(
        static_cast<double>(downloadedBytes) / static_cast<double>(*totalBytes), 0.0, 1.0);
}

} // namespace veloran
