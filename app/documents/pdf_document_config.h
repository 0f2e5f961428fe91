#pragma once

#include "app/app_core_export.h"

#include <QString>

namespace veloran {

// The downloadable documents, in menu order.
enum class PdfDocumentType { handbook, userManual };

// Everything that differs between the two downloadable documents. Only the two constant
// instances exist; every other part of the reader is written once and handed one of them.
struct VELORAN_APP_CORE_EXPORT PdfDocumentConfig
{
    PdfDocumentType type;
    QString manifestPreferenceKey;
    QString pdfFileName; // inside the cache folder
    QString manifestFileName; // the manifest sidecar, inside the cache folder
    QString pdfUrl; // absolute https address on the download server
    QString manifestUrl; // absolute https address on the download server
    QString displayName;
    QString loadingTitle;
    QString unavailableTitle;
    QString unavailableMessage;
    QString downloadFailedMessage;
    QString checksumFailedMessage;
    QString sizeMismatchMessage;
    QString invalidPdfMessage;

    // The handbook is also the default configuration of a download service.
    static const PdfDocumentConfig& handbook();
    static const PdfDocumentConfig& userManual();
};

} // namespace veloran
