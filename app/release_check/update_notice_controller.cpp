#include "app/release_check/update_notice_controller.h"

#include "app/log/debug_print.h"

#include <QPointer>
#include <QString>
#include <stdexcept>

namespace veloran {

UpdateNoticeController::UpdateNoticeController(
    UpdateCheckService* service, OpenUrl openUrl, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_openUrl(std::move(openUrl))
{ }

QCoro::Task<> UpdateNoticeController::check()
{
    if (!m_service)
        co_return;
    // The service may be gone with the controller when the check ends late.
    QPointer<UpdateNoticeController> self(this);
    UpdateCheckService* service = m_service;
    const std::optional<AppRelease> found = co_await service->findNewerRelease();
    if (!self || !found)
        co_return;
    m_release = found;
    m_skipped = service->isSkipped(*found);
    emit changed();
}

QCoro::Task<> UpdateNoticeController::skip()
{
    if (!m_release || !m_service)
        co_return;
    const AppRelease release = *m_release;
    UpdateCheckService* service = m_service;
    m_skipped = true;
    emit changed();
    co_await service->skip(release);
}

void UpdateNoticeController::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    emit changed();
}

QCoro::Task<UpdateNoticeController::DownloadPageOpening> UpdateNoticeController::openDownloadPage(
    QUrl address) const
{
    // The address comes from the network: never hand a file, script or custom scheme to
    // the desktop. The user still gets somewhere to download from.
    QUrl url = address;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        debugPrint(QStringLiteral("[UpdateCheck] download page not opened: unsupported address "
                                  "\"%1\"; opening the previous versions page")
                       .arg(url.toString()));
        url = UpdateCheckService::previousVersionsPage();
    }
    // Copied: the controller may go while the page opens.
    const OpenUrl open = m_openUrl;
    bool opened = false;
    if (open) {
        auto opening = open(url);
        opened = co_await std::move(opening);
    }
    co_return DownloadPageOpening {url, opened};
}

} // namespace veloran
