#pragma once

#include "app/app_core_export.h"

#include <QString>

namespace veloran {

// "[PdfDownload] " + text, through the diagnostic print (which also reaches the log file).
VELORAN_APP_CORE_EXPORT void logPdfDownloadEvent(const QString& text);
// "[PdfDownload] PdfDownload error: " + text, the same way.
VELORAN_APP_CORE_EXPORT void logPdfDownloadError(const QString& text);

} // namespace veloran
