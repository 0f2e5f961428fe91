/*
 * Keeps a failure's text twice, prefixed as UTF-8 for what() and bare for message(); manifest
 * failures go through the same constructor, so their text carries the same prefix.
 */
#include "app/documents/pdf_download_exception.h"

namespace veloran {

PdfDownloadException::PdfDownloadException(const QString& message, PdfDownloadFailure failure)
    : std::runtime_error(QStringLiteral("PdfDownloadException: %1").arg(message).toStdString())
    , m_message(message)
    , m_failure(failure)
{ }

QString PdfDownloadException::toString() const
{
    return QStringLiteral("PdfDownloadException: ") + m_message;
}

PdfManifestException::PdfManifestException(const QString& message)
    : PdfDownloadException(message, PdfDownloadFailure::server)
{ }

} // namespace veloran
