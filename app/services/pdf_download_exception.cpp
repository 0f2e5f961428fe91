#include "app/services/pdf_download_exception.h"

namespace veloran {

PdfDownloadException::PdfDownloadException(const QString& message, PdfDownloadFailure failure)
    : std::runtime_error(QStringLiteral("PdfDownloadException: %1").arg(message).toStdString())
    , message_(message)
    , failure_(failure)
{ }

QString PdfDownloadException::toString() const
{
    return QStringLiteral("PdfDownloadException: ") + message_;
}

PdfManifestException::PdfManifestException(const QString& message)
    : PdfDownloadException(message, PdfDownloadFailure::server)
{ }

ManifestPersistenceException::ManifestPersistenceException(
    const QString& message, const QString& cause, bool copyDiscarded)
    : PdfDownloadException(message, PdfDownloadFailure::unknown)
    , cause_(cause)
    , copyDiscarded_(copyDiscarded)
{ }

} // namespace veloran
