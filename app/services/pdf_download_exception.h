#pragma once

#include "app/app_export.h"

#include <QString>
#include <stdexcept>

namespace veloran {

// Kinds of a failed refresh; each has its own explanation on the status page.
enum class PdfDownloadFailure { noConnection, certificate, server, invalidFile, storage, unknown };

// A refresh failure with the message kept in the snapshot and the kind shown to the user.
class VELORAN_APP_EXPORT PdfDownloadException : public std::runtime_error
{
public:
    PdfDownloadException(const QString& message, PdfDownloadFailure failure);

    const QString& message() const { return message_; }
    PdfDownloadFailure failure() const { return failure_; }
    // "PdfDownloadException: " followed by the message.
    QString toString() const;

private:
    QString message_;
    PdfDownloadFailure failure_;
};

// Any problem with a manifest: the request, its body or its content. Always a server failure.
class VELORAN_APP_EXPORT PdfManifestException : public PdfDownloadException
{
public:
    explicit PdfManifestException(const QString& message);
};

// The manifest of a verified download could not be recorded. Reported as a storage failure.
// copyDiscarded tells whether the cached copy had to go (it was already replaced) or whether
// the previous copy is still in place and valid.
class VELORAN_APP_EXPORT ManifestPersistenceException : public PdfDownloadException
{
public:
    ManifestPersistenceException(const QString& message, const QString& cause, bool copyDiscarded);

    const QString& cause() const { return cause_; }
    bool copyDiscarded() const { return copyDiscarded_; }

private:
    QString cause_;
    bool copyDiscarded_;
};

} // namespace veloran
