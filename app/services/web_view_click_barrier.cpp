/*
 * Keeps a stack of click handlers and asks the host over a method channel to block web view clicks
 * while the stack holds an entry. The first raise sends the blocking message and the last release
 * the unblocking one; changes in between stay local. A click reported by the host goes to the
 * newest handler alone. Messages are sent without waiting for the answer, and a failed one is only
 * logged.
 */
#include "app/services/web_view_click_barrier.h"

#include "app/services/app_log_service.h"
#include "app/services/application_messenger.h"
#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborMap>
#include <algorithm>

namespace veloran {

namespace {

// The log function is taken by value: the coroutine keeps its own copy and can still report a
// failure after the barrier is gone.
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
    // Never deleted, so the destructor does not run at exit and release functions held elsewhere
    // keep a valid target.
    static WebViewClickBarrier* barrier = new WebViewClickBarrier();
    return *barrier;
}

WebViewClickBarrier::WebViewClickBarrier(Options options)
    : options_(std::move(options))
    , alive_(std::make_shared<bool>(true))
{
    if (!options_.messenger)
        options_.messenger = &applicationMessenger;
    if (!options_.log) {
        options_.log = [](const QString& message, const QString& stackTrace) {
            detach(AppLogService::instance().log(message, stackTrace));
        };
    }
}

WebViewClickBarrier::~WebViewClickBarrier()
{
    *alive_ = false;
    // The installed handler captures this, so it has to be removed before the object goes.
    if (handlerMessenger_)
        MethodChannel(QString::fromLatin1(channelName), handlerMessenger_).setMethodCallHandler({});
}

WebViewClickBarrier::Release WebViewClickBarrier::raise(ClickHandler handler)
{
    installHandler();
    const quint64 id = nextId_++;
    // Read before the push: raising A then B sends one message, for A.
    const bool wasEmpty = handlers_.empty();
    handlers_.push_back(Entry {id, std::move(handler)});
    if (wasEmpty)
        send(true);
    // Shared by all copies of the returned function, so the entry is released once however often
    // they are called.
    auto released = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = alive_;
    return [this, id, released, alive] {
        if (*released || alive.expired())
            return;
        *released = true;
        release(id);
    };
}

void WebViewClickBarrier::installHandler()
{
    BinaryMessenger* messenger = options_.messenger();
    // Without a messenger there is no host to hear from yet; the next raise tries again.
    if (!messenger || handlerMessenger_ == messenger)
        return;
    handlerMessenger_ = messenger;
    MethodChannel(QString::fromLatin1(channelName), messenger)
        .setMethodCallHandler([this](MethodCall call) {
            if (call.method == QLatin1String("webViewClicked"))
                webViewClicked();
            return readyTask(MethodResult::success());
        });
}

void WebViewClickBarrier::release(quint64 id)
{
    // Looked up by id because releases may come in another order than the raises; releasing A
    // under B leaves B on top.
    const auto it = std::find_if(
        handlers_.begin(), handlers_.end(), [id](const Entry& entry) { return entry.id == id; });
    if (it == handlers_.end())
        return;
    handlers_.erase(it);
    if (handlers_.empty())
        send(false);
}

void WebViewClickBarrier::webViewClicked()
{
    // A click may still arrive after the last release, since the unblocking message is not
    // awaited.
    if (handlers_.empty())
        return;
    // A copy: the handler usually closes its popover, which releases this entry.
    const ClickHandler handler = handlers_.back().handler;
    if (handler)
        handler();
}

void WebViewClickBarrier::send(bool blocking)
{
    detach(sendBlocking(options_.messenger(), blocking, options_.log));
}

} // namespace veloran
