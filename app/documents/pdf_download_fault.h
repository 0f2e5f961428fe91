#pragma once

#include "app/app_core_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_exception.h"

#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace veloran {

// A failure inside a refresh, carried as a value from where it arises to where it is
// classified (classifyPdfDownloadFault). Nothing in a refresh throws.
struct VELORAN_APP_CORE_EXPORT PdfDownloadFault
{
    enum class Kind {
        timeout, // a request, head or body limit ran out
        socket, // refused, reset, host not found, cancelled
        protocol, // a malformed response, too many redirects, a redirect to plain http
        tls, // the handshake or the certificate
        fileSystem, // a cache file or folder could not be read, written or moved
        rejected, // classified where it arose: `failure` and `text` are final
        manifestNotRecorded, // a verified download's manifest could not be recorded
        unexpected, // anything else
    };

    Kind kind = Kind::unexpected;
    // The platform's text; for `rejected` and `manifestNotRecorded` the message itself.
    QString text {};
    PdfDownloadFailure failure = PdfDownloadFailure::unknown; // `rejected` only
    QString cause {}; // `manifestNotRecorded` only
    // `manifestNotRecorded` only: the new copy had already replaced the old one and went.
    bool copyDiscarded = false;
    // `fileSystem` (and the `rejected` fault an attempt makes of it): the folder that cannot be
    // written, when that is why the file could not be saved; empty otherwise.
    QString unwritableFolder {};

    static PdfDownloadFault rejected(PdfDownloadFailure failure, QString message)
    {
        return {.kind = Kind::rejected, .text = std::move(message), .failure = failure};
    }
    static PdfDownloadFault fileSystem(QString text)
    {
        return {.kind = Kind::fileSystem, .text = std::move(text)};
    }

    bool operator==(const PdfDownloadFault&) const = default;
};

// Where a fault is classified: inside one download attempt (which the download retries), or
// by the refresh, which publishes it.
enum class PdfDownloadStage { downloadAttempt, refresh };

// What a classified fault becomes: the snapshot's kind and message and the error line.
struct VELORAN_APP_CORE_EXPORT PdfDownloadFailureReport
{
    PdfDownloadFailure failure = PdfDownloadFailure::unknown;
    QString message {};
    // The error line's text after "[PdfDownload] PdfDownload error: ".
    QString logLine {};
    // Also goes to the error reporter (faults nobody foresaw).
    bool reportsError = false;
    // The cached copy is gone: the snapshot no longer names it.
    bool discardsCopy = false;
    // The folder that cannot be written, when that is the cause; empty otherwise.
    QString unwritableFolder {};

    bool operator==(const PdfDownloadFailureReport&) const = default;
};

// The one table from faults to reports. In a download attempt, transport and file-system
// faults become `rejected` faults with their report's kind and message (the attempt then
// logs the line and retries); every other fault passes on unchanged there, which is answered
// as none.
VELORAN_APP_CORE_EXPORT std::optional<PdfDownloadFailureReport> classifyPdfDownloadFault(
    const PdfDownloadFault& fault, PdfDownloadStage stage, const PdfDocumentConfig& config);

// A value, or the fault that kept it from being made.
template<class T> class PdfDownloadResult
{
public:
    PdfDownloadResult(T value)
        : m_value(std::move(value))
    { }
    PdfDownloadResult(PdfDownloadFault fault)
        : m_value(std::move(fault))
    { }

    explicit operator bool() const { return m_value.index() == 0; }
    const T& operator*() const { return std::get<0>(m_value); }
    T& operator*() { return std::get<0>(m_value); }
    const T* operator->() const { return &std::get<0>(m_value); }
    const PdfDownloadFault& fault() const { return std::get<1>(m_value); }

private:
    std::variant<T, PdfDownloadFault> m_value;
};

// For steps that make nothing: none when they succeeded.
using PdfDownloadStatus = std::optional<PdfDownloadFault>;

} // namespace veloran
