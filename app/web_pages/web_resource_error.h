#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace veloran {

// What kind of failure a web page load met, as far as the page's screen distinguishes.
enum class WebResourceErrorType {
    cancelled, // a newer load or a stop replaced it: not shown
    failedSslHandshake, // the certificate or the TLS handshake failed
    connection, // no answer from the server, or no network
    other,
};

// A failed load of an embedded web page. `code` is the web engine's own network error code
// (negative), or the engine's code for failures outside the network.
struct WebResourceError
{
    int code = 0;
    QString description;
    WebResourceErrorType type = WebResourceErrorType::other;
    bool isForMainFrame = true;
    QUrl url; // the failing address
};

// How the web engine reported the end of a load, in plain values.
struct WebLoadOutcome
{
    enum class Status { succeeded, stopped, failed };
    enum class Domain { none, internal, connection, certificate, http, ftp, dns, other };

    Status status = Status::succeeded;
    Domain domain = Domain::none;
    int code = 0;
    QString errorString;
    QUrl url;
};

// The page's error for a finished load; none when the load counts as finished for the page
// (a success, and also an HTTP status error, whose page the server sent is shown).
VELORAN_APP_CORE_EXPORT std::optional<WebResourceError> webResourceErrorFor(
    const WebLoadOutcome& outcome);

// The text that follows the description of a certificate or handshake failure.
VELORAN_APP_CORE_EXPORT const QString& webResourceDateAndTimeHint();

// The error card's description: `fallback` without an error, otherwise the error's own
// description, followed by one space and the date-and-time hint for certificate and TLS
// failures (also for the codes -1204 to -1200, the handshake codes of other engines).
VELORAN_APP_CORE_EXPORT QString webResourceErrorDescription(
    const std::optional<WebResourceError>& error, const QString& fallback);

} // namespace veloran
