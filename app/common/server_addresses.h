#pragma once

#include "app/app_core_export.h"

#include <QSslConfiguration>
#include <QString>

namespace veloran {

// The download server's origin ("https://host[:port]", no trailing slash): documents, their
// manifests and the release feed. Fixed per build; never a run-time setting.
VELORAN_APP_CORE_EXPORT QString downloadServerOrigin();

// TLS settings for every request to the download server: the system's authorities, plus the
// build's own authority when the build names one (the demo build's local server).
VELORAN_APP_CORE_EXPORT QSslConfiguration downloadServerSslConfiguration();

// The address of a web resource: `productUrl`, or in a build that names a stand-in origin
// (the demo build) that origin's "/web/<standInName>.html".
VELORAN_APP_CORE_EXPORT QString webResourceAddress(
    const QString& productUrl, const QString& standInName);

} // namespace veloran
