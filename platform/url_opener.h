#pragma once

#include "platform/platform_export.h"

#include <QUrl>

namespace veloran {

// Opens a URL in the user's default application for it. Only http, https (with a host) and
// mailto are opened; anything else is refused.
class VELORAN_PLATFORM_EXPORT UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // Answers whether the URL was handed to an application.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace veloran
