#pragma once

#include "support/https_test_server.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QUrl>
#include <utility>

namespace veloran::test {

// The hostile pages of tests/fixtures/web/hostile at /web/hostile/<file> on the server's plain
// http side (as the development server serves them beside the stand-in pages), with the two
// addresses of links.html that load no document: "no-content" (204) and "download".
inline void serveHostileWebPages(HttpsTestServer& server)
{
    const QDir folder(QStringLiteral(VELORAN_TEST_FIXTURES "/web/hostile"));
    for (const QString& name : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            server.setResponse(
                QStringLiteral("/web/hostile/") + name, HttpTestResponse::html(file.readAll()));
    }
    HttpTestResponse noContent;
    noContent.status = 204;
    server.setResponse(QStringLiteral("/web/hostile/no-content"), noContent);
    HttpTestResponse download
        = HttpTestResponse::withBody(QByteArray(4096, 'x'), "application/octet-stream");
    download.headers.append(std::pair<QByteArray, QByteArray>(
        "Content-Disposition", "attachment; filename=\"hostile.bin\""));
    server.setResponse(QStringLiteral("/web/hostile/download"), download);
}

inline QUrl hostileWebPageUrl(const HttpsTestServer& server, const QString& name)
{
    return server.plainUrl(QStringLiteral("/web/hostile/") + name);
}

} // namespace veloran::test
