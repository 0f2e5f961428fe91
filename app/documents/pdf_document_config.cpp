/*
 * Builds the two fixed document descriptions, handbook and user's manual, each on first use, and
 * hands out references to them. Storage names, addresses and user-visible messages are all set
 * here, so code that takes a configuration needs no branch on the document type.
 */
#include "app/documents/pdf_document_config.h"

#include "app/common/server_addresses.h"

namespace veloran {

const PdfDocumentConfig& PdfDocumentConfig::handbook()
{
    // A function-local static is built once, on the first call, even if several threads arrive
    // together, and the reference stays valid until the program exits. The server origin is
    // therefore read only at that moment. The initializers must keep the order in which the
    // members are declared.
    static const PdfDocumentConfig config {
        .type = PdfDocumentType::handbook,
        .manifestPreferenceKey = QStringLiteral("pdf_download_service.brindlebook_manifest"),
        .pdfFileName = QStringLiteral("brindlebook.pdf"),
        .manifestFileName = QStringLiteral("brindlebook.manifest.json"),
        .pdfUrl = downloadServerOrigin() + QStringLiteral("/documents/brindlebook.pdf"),
        .manifestUrl
        = downloadServerOrigin() + QStringLiteral("/documents/brindlebook.manifest.json"),
        .displayName = QStringLiteral("Brindlebook"),
        .loadingTitle = QStringLiteral("Loading Handbook\u2026"),
        .unavailableTitle = QStringLiteral("Handbook unavailable"),
        .unavailableMessage = QStringLiteral("Veloran couldn't load the Handbook PDF."),
        .downloadFailedMessage = QStringLiteral("Brindlebook download failed. Please retry."),
        .checksumFailedMessage
        = QStringLiteral("The downloaded Handbook PDF failed checksum validation."),
        .sizeMismatchMessage
        = QStringLiteral("The downloaded Handbook PDF size did not match the manifest."),
        .invalidPdfMessage = QStringLiteral("The downloaded Handbook file was not a valid PDF."),
    };
    return config;
}

// The preference key and both file names differ from the handbook's, so the two documents can
// share one cache folder and one settings store without overwriting each other. The local names
// use an underscore and the server paths a hyphen, so neither can be derived from the other.
const PdfDocumentConfig& PdfDocumentConfig::userManual()
{
    static const PdfDocumentConfig config {
        .type = PdfDocumentType::userManual,
        .manifestPreferenceKey = QStringLiteral("pdf_download_service.user_manual_manifest"),
        .pdfFileName = QStringLiteral("user_manual.pdf"),
        .manifestFileName = QStringLiteral("user_manual.manifest.json"),
        .pdfUrl = downloadServerOrigin() + QStringLiteral("/documents/user-manual.pdf"),
        .manifestUrl
        = downloadServerOrigin() + QStringLiteral("/documents/user-manual.manifest.json"),
        .displayName = QStringLiteral("User's Manual"),
        .loadingTitle = QStringLiteral("Loading User's Manual\u2026"),
        .unavailableTitle = QStringLiteral("User's Manual unavailable"),
        .unavailableMessage = QStringLiteral("Veloran couldn't load the User's Manual PDF."),
        .downloadFailedMessage = QStringLiteral("The User's Manual download failed. Please retry."),
        .checksumFailedMessage
        = QStringLiteral("The downloaded User's Manual PDF failed checksum validation."),
        .sizeMismatchMessage
        = QStringLiteral("The downloaded User's Manual PDF size did not match the manifest."),
        .invalidPdfMessage
        = QStringLiteral("The downloaded User's Manual file was not a valid PDF."),
    };
    return config;
}

} // namespace veloran
