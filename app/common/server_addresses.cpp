/*
 * Turns the addresses and the extra certificate fixed at build time into Qt values for the code
 * that makes requests.
 */
#include "app/common/server_addresses.h"

#include "server_addresses_build.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>

namespace veloran {

QString downloadServerOrigin()
{
    return QString::fromUtf8(build::downloadServerOrigin);
}

QString webResourceAddress(const QString& productUrl, const QString& standInName)
{
    const QString origin = QString::fromUtf8(build::webPagesOrigin);
    if (origin.isEmpty())
        return productUrl;
    return origin + QStringLiteral("/web/") + standInName + QStringLiteral(".html");
}

QSslConfiguration downloadServerSslConfiguration()
{
    // Parsed once; every request gets a copy.
    static const QSslConfiguration configuration = [] {
        QSslConfiguration made = QSslConfiguration::defaultConfiguration();
        const QByteArray extraAuthority(build::downloadServerExtraAuthority);
        if (!extraAuthority.trimmed().isEmpty()) {
            QList<QSslCertificate> authorities = made.caCertificates();
            // Added to the existing list, because setCaCertificates() replaces the whole set and
            // the system's authorities would be lost. Text without a readable certificate adds
            // nothing.
            authorities += QSslCertificate::fromData(extraAuthority, QSsl::Pem);
            made.setCaCertificates(authorities);
        }
        return made;
    }();
    return configuration;
}

} // namespace veloran
