#pragma once

#include "platform/platform_export.h"
#include "platform/url_opener.h"

#include <functional>

namespace veloran {

// Hands allowed URLs to the desktop (xdg-open or the desktop portal). Attachment
// parameters of a mailto: URL are removed: a link must not be able to attach local files.
class VELORAN_PLATFORM_EXPORT DesktopUrlOpener : public UrlOpener
{
public:
    using UrlHandler = std::function<bool(const QUrl& url)>;

    explicit DesktopUrlOpener(UrlHandler handler = desktopHandler());

    bool openUrl(const QUrl& url) override;

    // The URL that would be handed on, or an empty URL when it is refused.
    static QUrl sanitized(const QUrl& url);
    static UrlHandler desktopHandler();

private:
    UrlHandler m_handler;
};

} // namespace veloran
