/*
 * Supplies the download server's origin and TLS configuration from macros set at build time.
 */
#include "app/constants/server_addresses.h"

#include "server_addresses_build.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>

namespace veloran {

QString downloadServerOrigin()
{
    return QStringLiteral(VELORAN_DOWNLOAD_SERVER_ORIGIN);
}

QSslConfiguration downloadServerSslConfiguration()
{
    // Built anew on each call, so it follows later changes to Qt's default configuration, at the
    // price of parsing the extra certificate every time.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QByteArray extraAuthority(VELORAN_DOWNLOAD_SERVER_EXTRA_CA);
    if (!extraAuthority.trimmed().isEmpty()) {
        QList<QSslCertificate> authorities = configuration.caCertificates();
        authorities += QSslCertificate::fromData(extraAuthority, QSsl::Pem);
        configuration.setCaCertificates(authorities);
    }
    return configuration;
}

} // namespace veloran
