#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <stdexcept>

namespace veloran {

// Kinds of a failed refresh; each has its own explanation on the status page.
enum class PdfDownloadFailure { noConnection, certificate, server, invalidFile, storage, unknown };

// A refresh failure with the message kept in the snapshot and the kind shown to the user.
class VELORAN_APP_CORE_EXPORT PdfDownloadException : public std::runtime_error
{
public:
    PdfDownloadException(const QString& message, PdfDownloadFailure failure);

    const QString& message() const { return m_message; }
    PdfDownloadFailure failure() const { return m_failure; }
    // "PdfDownloadException: " followed by the message.
    QString toString() const;

private:
    QString m_message;
    PdfDownloadFailure m_failure;
};

// Any problem with a manifest: the request, its body or its content. Always a server failure.
class VELORAN_APP_CORE_EXPORT PdfManifestException : public PdfDownloadException
{
public:
    explicit PdfManifestException(const QString& message);
};

} // namespace veloran
