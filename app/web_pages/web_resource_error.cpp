/*
 * Turns the engine's report of a finished load into the error a page shows, and that error into
 * the text of its card. webResourceErrorFor tries its rules from the most decisive to the vaguest:
 * success, cancellation, HTTP answer, certificate, the table of known codes, and last the domain
 * alone. The first rule that fits returns, so their order is part of the result.
 * webResourceErrorDescription works later from the stored type, code and description, so the type
 * chosen here decides most cases of the date-and-time hint.
 */
#include "app/web_pages/web_resource_error.h"

#include <array>

namespace veloran {

namespace {

using Domain = WebLoadOutcome::Domain;

// The engine's network error codes the page tells apart.
constexpr int errAborted = -3;
constexpr int errTimedOut = -7;

// Holds only plain values so that the table can be constexpr; the description therefore becomes a
// QString when a row matches.
struct KnownError
{
    int code;
    WebResourceErrorType type;
    const char* description;
};

// Network errors and what the user is told about them. Certificate errors (-200 to -299)
// are matched by range below.
constexpr std::array knownErrors {
    KnownError {-100, WebResourceErrorType::connection, "The network connection was lost."},
    KnownError {-101, WebResourceErrorType::connection, "The network connection was lost."},
    KnownError {-102, WebResourceErrorType::connection, "Could not connect to the server."},
    KnownError {-104, WebResourceErrorType::connection, "Could not connect to the server."},
    KnownError {-105, WebResourceErrorType::connection,
        "A server with the specified hostname could not be found."},
    KnownError {
        -106, WebResourceErrorType::connection, "The Internet connection appears to be offline."},
    KnownError {-107, WebResourceErrorType::failedSslHandshake,
        "An SSL error has occurred and a secure connection to the server cannot be made."},
    KnownError {-109, WebResourceErrorType::connection, "Could not connect to the server."},
    KnownError {-110, WebResourceErrorType::failedSslHandshake,
        "The server requires a client certificate."},
    KnownError {-113, WebResourceErrorType::failedSslHandshake,
        "An SSL error has occurred and a secure connection to the server cannot be made."},
    KnownError {-117, WebResourceErrorType::failedSslHandshake,
        "The server did not accept the certificate."},
    KnownError {-118, WebResourceErrorType::connection, "The request timed out."},
    KnownError {-137, WebResourceErrorType::connection,
        "A server with the specified hostname could not be found."},
    KnownError {errTimedOut, WebResourceErrorType::connection, "The request timed out."},
};

const QString invalidCertificate = QStringLiteral("The certificate for this server is invalid.");

} // namespace

std::optional<WebResourceError> webResourceErrorFor(const WebLoadOutcome& outcome)
{
    using Status = WebLoadOutcome::Status;
    if (outcome.status == Status::succeeded)
        return std::nullopt;
    // Filled before the rules branch, so an error of any type carries the code and the address.
    WebResourceError error;
    error.code = outcome.code;
    error.url = outcome.url;
    error.isForMainFrame = true;
    // Tested before the domain and the table: a failed load with code -3 is a cancellation
    // whatever its domain.
    if (outcome.status == Status::stopped || outcome.code == errAborted) {
        error.type = WebResourceErrorType::cancelled;
        error.description = QStringLiteral("The load was cancelled.");
        return error;
    }
    // The server answered: its page is shown as it is.
    if (outcome.domain == Domain::http)
        return std::nullopt;
    // Either sign is enough. Code -201 in the domain `other` is a certificate failure by its
    // range, while -300 lies just outside and falls through to the rules below.
    if (outcome.domain == Domain::certificate || (outcome.code <= -200 && outcome.code > -300)) {
        error.type = WebResourceErrorType::failedSslHandshake;
        error.description = invalidCertificate;
        return error;
    }
    // Must run before the fallback by domain, which is coarser: -107 in the connection domain is a
    // handshake failure here, but would become a plain connection error below.
    for (const KnownError& known : knownErrors) {
        if (known.code == outcome.code) {
            error.type = known.type;
            error.description = QString::fromUtf8(known.description);
            return error;
        }
    }
    // For codes without a row: -103 in the connection domain gives `connection`, in the internal
    // domain `other`.
    error.type = outcome.domain == Domain::connection || outcome.domain == Domain::dns
        ? WebResourceErrorType::connection
        : WebResourceErrorType::other;
    error.description = outcome.errorString.isEmpty()
        ? QStringLiteral("The page could not be loaded.")
        : outcome.errorString;
    return error;
}

const QString& webResourceDateAndTimeHint()
{
    static const QString hint = QStringLiteral(
        "Check that the date and time of this device are correct. On a public Wi-Fi network, "
        "you may need to sign in to the network first.");
    return hint;
}

QString webResourceErrorDescription(
    const std::optional<WebResourceError>& error, const QString& fallback)
{
    // The fallback stands in for a missing error only; an error with an empty description does not
    // use it.
    if (!error)
        return fallback;
    // The code counts beside the type because webResourceErrorFor has no rule for this range:
    // -1202 in the domain `other` gets the type `other`, yet still needs the hint.
    const bool handshake = error->type == WebResourceErrorType::failedSslHandshake
        || (error->code >= -1204 && error->code <= -1200);
    if (!handshake)
        return error->description;
    return error->description + QLatin1Char(' ') + webResourceDateAndTimeHint();
}

} // namespace veloran
