#pragma once

#include "app/app_export.h"

#include <QSslConfiguration>
#include <QString>

namespace veloran {

// The download server's origin ("https://host[:port]", no trailing slash): documents, their
// manifests and the release feed. Fixed per build; never a run-time setting.
VELORAN_APP_EXPORT QString downloadServerOrigin();

// TLS settings for every request to the download server: the system's authorities, plus the
// build's own authority when the build names one (the demo build's local server).
VELORAN_APP_EXPORT QSslConfiguration downloadServerSslConfiguration();

} // namespace veloran
