#pragma once

#include "app/app_core_export.h"
#include "app/release_check/update_check_service.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

// The newer release found in this run and what the user did about it. `skipped` and
// `dismissed` only ever go from false to true.
class VELORAN_APP_CORE_EXPORT UpdateNoticeController : public QObject
{
    Q_OBJECT
public:
    // Opens the release's download page; answers whether a browser took it.
    using OpenUrl = std::function<QCoro::Task<bool>(QUrl url)>;

    // The page opened for a release, and whether a browser took it.
    struct DownloadPageOpening
    {
        QUrl page;
        bool opened = false;
    };

    // `service` may be null (no check in this run) and must outlive the controller.
    explicit UpdateNoticeController(
        UpdateCheckService* service, OpenUrl openUrl = {}, QObject* parent = nullptr);

    UpdateCheckService* updateCheckService() const { return m_service; }
    const std::optional<AppRelease>& release() const { return m_release; }
    bool skipped() const { return m_skipped; }
    bool dismissed() const { return m_dismissed; }

    QCoro::Task<> check();
    // Hides the banner at once, then stores the choice; a failure to store is thrown.
    QCoro::Task<> skip();
    void dismiss();

    // Opens an absolute http(s) address. Any other address is refused with one log line and
    // the previous-versions page is opened in its place. The task does not need the
    // controller to stay alive.
    QCoro::Task<DownloadPageOpening> openDownloadPage(QUrl url) const;

signals:
    void changed();

private:
    UpdateCheckService* m_service;
    OpenUrl m_openUrl;
    std::optional<AppRelease> m_release;
    bool m_skipped = false;
    bool m_dismissed = false;
};

} // namespace veloran
