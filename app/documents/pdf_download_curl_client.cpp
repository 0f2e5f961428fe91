/*
 * Picks the transport for each request by its operation and URL scheme, falling back to Qt's own.
 */
#include "app/documents/pdf_download_curl_client.h"

#include "app/documents/pdf_download_curl_reply.h"

namespace veloran {

QNetworkReply* PdfDownloadCurlClient::createRequest(
    Operation operation, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    if (operation == GetOperation
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))) {
        // The transfer starts inside the constructor, and this client becomes the reply's parent.
        return new PdfDownloadCurlReply(request, this);
    }
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

} // namespace veloran
