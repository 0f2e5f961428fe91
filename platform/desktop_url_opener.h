#pragma once

#include "platform/platform_export.h"
#include "platform/url_opener.h"

#include <chrono>
#include <functional>

namespace veloran {

// Hands allowed URLs to the desktop (xdg-open or the desktop portal). Attachment
// parameters of a mailto: URL are removed: a link must not be able to attach local files.
class VELORAN_PLATFORM_EXPORT DesktopUrlOpener : public UrlOpener
{
public:
    using UrlHandler = std::function<bool(const QUrl& url)>;
    using ConfirmedUrlHandler = std::function<QCoro::Task<bool>(QUrl url)>;

    // The desktop's handler, and xdg-open awaited for its answer.
    DesktopUrlOpener();
    // `confirmed` empty: openUrlConfirmed answers what `handler` answers.
    explicit DesktopUrlOpener(UrlHandler handler, ConfirmedUrlHandler confirmed = {});

    bool openUrl(const QUrl& url) override;
    QCoro::Task<bool> openUrlConfirmed(const QUrl& url) override;

    // The URL that would be handed on, or an empty URL when it is refused.
    static QUrl sanitized(const QUrl& url);
    static UrlHandler desktopHandler();
    // Runs `program` (xdg-open) with the URL: taken when it ends with status 0 or still runs
    // after `grace`; not taken when it cannot start or ends with another status.
    static ConfirmedUrlHandler programHandler(QString program, std::chrono::milliseconds grace);

private:
    UrlHandler m_handler;
    ConfirmedUrlHandler m_confirmed;
};

} // namespace veloran
