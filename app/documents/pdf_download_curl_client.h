#pragma once

#include "app/app_core_export.h"

#include <QNetworkAccessManager>

namespace veloran {

// The download service's HTTP client: GETs over http and https run on libcurl
// (PdfDownloadCurlReply), everything else as in Qt's own client.
class VELORAN_APP_CORE_EXPORT PdfDownloadCurlClient : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
        QIODevice* outgoingData = nullptr) override;
};

} // namespace veloran
