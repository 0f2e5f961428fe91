#pragma once

#include "app/app_core_export.h"
#include "app/documents/pdf_download_exception.h"

#include <QString>
#include <optional>

namespace veloran {

// Immutable state of one document's download service; every update replaces it whole.
struct VELORAN_APP_CORE_EXPORT PdfDownloadSnapshot
{
    bool hasCachedPdf = false; // a verified local copy can be shown
    bool isCheckingForUpdates = false; // a refresh runs (also through the download)
    bool isDownloading = false;
    std::optional<QString> cachedFilePath; // absolute path of the verified copy
    std::optional<QString> errorMessage; // diagnostics only; no screen shows it
    std::optional<PdfDownloadFailure> failure;
    // With a storage failure: the folder that cannot be written, when that was the cause.
    std::optional<QString> unwritableFolder;
    qint64 downloadedBytes = 0; // of the current attempt, updated per whole percent
    std::optional<qint64> totalBytes; // the manifest's size while a download runs

    // Fields to change; unset ones keep their value. A clear flag wins over a value given for
    // the same field: clearErrorMessage clears message and failure, clearProgress sets 0 bytes
    // of no known total.
    struct Change
    {
        std::optional<bool> hasCachedPdf {};
        std::optional<bool> isCheckingForUpdates {};
        std::optional<bool> isDownloading {};
        std::optional<QString> cachedFilePath {};
        std::optional<QString> errorMessage {};
        std::optional<PdfDownloadFailure> failure {};
        // Goes with `failure`: a failure given without it has no unwritable folder.
        std::optional<QString> unwritableFolder {};
        std::optional<qint64> downloadedBytes {};
        std::optional<qint64> totalBytes {};
        bool clearCachedFilePath = false;
        bool clearErrorMessage = false;
        bool clearProgress = false;
    };
    PdfDownloadSnapshot copyWith(const Change& change) const;

    // downloadedBytes / totalBytes in 0..1 while downloading a known, non-zero total; none
    // (indeterminate) otherwise.
    std::optional<double> downloadProgress() const;

    bool operator==(const PdfDownloadSnapshot&) const = default;
};

} // namespace veloran
