/*
 * Puts fixed prefixes on PDF download messages and errors, then hands both to the same debugPrint
 * function.
 */
#include "app/documents/pdf_download_log.h"

#include "app/log/debug_print.h"

namespace veloran {

void logPdfDownloadEvent(const QString& text)
{
    debugPrint(QStringLiteral("[PdfDownload] ") + text);
}

void logPdfDownloadError(const QString& text)
{
    debugPrint(QStringLiteral("[PdfDownload] PdfDownload error: ") + text);
}

} // namespace veloran
