#include "app/web_pages/web_view_click_barrier.h"

#include "app/common/application_messenger.h"
#include "app/log/app_log_service.h"
#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborMap>
#include <algorithm>

namespace veloran {

namespace {

QCoro::Task<> sendBlocking(
    BinaryMessenger* messenger, bool blocking, WebViewClickBarrier::LogFunction log)
{
    MethodChannel channel(QString::fromLatin1(WebViewClickBarrier::channelName), messenger);
    QCborMap arguments;
    arguments.insert(QStringLiteral("blocking"), blocking);
    QCoro::Task<MethodResult> call
        = channel.invokeMethod(QStringLiteral("setBlocking"), QCborValue(arguments));
    const MethodResult result = co_await std::move(call);
    if (!result.isSuccess()) {
        log(QStringLiteral("Unable to %1 the clicks on the web views: %2")
                .arg(blocking ? QStringLiteral("block") : QStringLiteral("unblock"),
                    result.describe()),
            QString());
    }
}

} // namespace

WebViewClickBarrier& WebViewClickBarrier::instance()
{
    static WebViewClickBarrier* barrier = new WebViewClickBarrier();
    return *barrier;
}

WebViewClickBarrier::WebViewClickBarrier(Options options)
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

WebViewClickBarrier::~WebViewClickBarrier()
{
    *m_alive = false;
    if (m_handlerMessenger)
        MethodChannel(QString::fromLatin1(channelName), m_handlerMessenger)
            .setMethodCallHandler({});
}

WebViewClickBarrier::Release WebViewClickBarrier::raise(ClickHandler handler)
{
    installHandler();
    const quint64 id = m_nextId++;
    const bool wasEmpty = m_handlers.empty();
    m_handlers.push_back(Entry {id, std::move(handler)});
    if (wasEmpty)
        send(true);
    auto released = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = m_alive;
    return [this, id, released, alive] {
        if (*released || alive.expired())
            return;
        *released = true;
        release(id);
    };
}

void WebViewClickBarrier::installHandler()
{
    BinaryMessenger* messenger = m_options.messenger();
    // Without a messenger there is no host to hear from yet; the next raise tries again.
    if (!messenger || m_handlerMessenger == messenger)
        return;
    m_handlerMessenger = messenger;
    MethodChannel(QString::fromLatin1(channelName), messenger)
        .setMethodCallHandler([this](MethodCall call) {
            if (call.method == QLatin1String("webViewClicked"))
                webViewClicked();
            return readyTask(MethodResult::success());
        });
}

void WebViewClickBarrier::release(quint64 id)
{
    const auto it = std::find_if(
        m_handlers.begin(), m_handlers.end(), [id](const Entry& entry) { return entry.id == id; });
    if (it == m_handlers.end())
        return;
    m_handlers.erase(it);
    if (m_handlers.empty())
        send(false);
}

void WebViewClickBarrier::webViewClicked()
{
    if (m_handlers.empty())
        return;
    // A copy: the handler usually closes its popover, which releases this entry.
    const ClickHandler handler = m_handlers.back().handler;
    if (handler)
        handler();
}

void WebViewClickBarrier::send(bool blocking)
{
    detach(sendBlocking(m_options.messenger(), blocking, m_options.log));
}

} // namespace veloran
