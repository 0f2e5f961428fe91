#include "app/web_pages/web_view_cover.h"

#include "app/common/application_messenger.h"
#include "app/log/app_log_service.h"
#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborMap>

namespace veloran {

namespace {

QCoro::Task<> sendCovered(BinaryMessenger* messenger, bool covered, WebViewCover::LogFunction log)
{
    MethodChannel channel(QString::fromLatin1(WebViewCover::channelName), messenger);
    QCborMap arguments;
    arguments.insert(QStringLiteral("covered"), covered);
    QCoro::Task<MethodResult> call
        = channel.invokeMethod(QStringLiteral("setCovered"), QCborValue(arguments));
    const MethodResult result = co_await std::move(call);
    if (!result.isSuccess()) {
        log(QStringLiteral("Unable to %1 the web views: %2")
                .arg(covered ? QStringLiteral("cover") : QStringLiteral("uncover"),
                    result.describe()),
            QString());
    }
}

} // namespace

WebViewCover& WebViewCover::instance()
{
    static WebViewCover* cover = new WebViewCover();
    return *cover;
}

WebViewCover::WebViewCover(Options options)
    : m_options(std::move(options))
    , m_alive(std::make_shared<bool>(true))
{
    if (!m_options.messenger)
        m_options.messenger = &applicationMessenger;
    if (!m_options.log) {
        m_options.log = [](const QString& message, const QString& stackTrace) {
            detach(AppLogService::instance().log(message, stackTrace));
        };
    }
}

WebViewCover::~WebViewCover()
{
    *m_alive = false;
}

WebViewCover::Release WebViewCover::cover()
{
    if (m_count++ == 0)
        send(true);
    auto released = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = m_alive;
    return [this, released, alive] {
        if (*released || alive.expired())
            return;
        *released = true;
        release();
    };
}

void WebViewCover::release()
{
    if (m_count <= 0)
        return;
    if (--m_count == 0)
        send(false);
}

void WebViewCover::send(bool covered)
{
    detach(sendCovered(m_options.messenger(), covered, m_options.log));
}

} // namespace veloran
