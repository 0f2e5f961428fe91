/*
 * Runs scripts in a web engine page and opens named channels through which scripts send text to
 * the application. Scripts, web channel and channel objects all live in ApplicationWorld, so code
 * run from here can use the channels while the page's own scripts, in another world, do not see
 * them. A text goes from the injected object's postMessage over the web channel to the C++
 * postMessage and on to the handler. Results come back by callback, which wakes the waiting
 * coroutine.
 */
#include "app/web_pages/web_view_javascript.h"

#include "app/common/await_with_timeout.h"
#include "engine/signal_awaiter.h"

#include <QFile>
#include <QStringList>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <memory>
#include <stdexcept>

namespace veloran {

namespace {

const QString channelScriptName = QStringLiteral("veloran-javascript-channels");

std::runtime_error pageGone()
{
    return std::runtime_error("The web view is gone.");
}

QString webChannelLibrary()
{
    // Read once and kept, because the injected script is built anew for each channel added.
    static const QString library = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return library;
}

// Defines the channel objects at once and connects them to the application when the web
// channel is up; texts posted in between wait in order.
QString channelScript(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    // The library comes first because the code after it needs QWebChannel; arg() applies to the
    // second part only, so the library's text is not searched for placeholders. Texts "a" and "b"
    // posted before the connection wait in the queue and are sent in that order inside one
    // callback, so no later text can overtake them.
    return webChannelLibrary()
        + QStringLiteral(R"JS(
;(function () {
  'use strict';
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var names = [%1];
  var queues = {};
  var targets = {};
  names.forEach(function (name) {
    if (Object.prototype.hasOwnProperty.call(window, name)) return;
    queues[name] = [];
    var channel = Object.freeze({
      postMessage: function (text) {
        text = String(text);
        if (targets[name]) targets[name].postMessage(text);
        else queues[name].push(text);
      }
    });
    Object.defineProperty(window, name, { value: channel, writable: false, configurable: false });
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    names.forEach(function (name) {
      var target = channel.objects[name];
      if (!target || !queues[name]) return;
      targets[name] = target;
      var waiting = queues[name];
      queues[name] = [];
      waiting.forEach(function (text) { target.postMessage(text); });
    });
  });
})();
)JS")
              .arg(quoted.join(QLatin1Char(',')));
}

// Shared by the coroutine and the script callback, so a late callback still finds it. `settled`
// lets only the first of result and page destruction count.
struct ResultState
{
    QVariant value;
    bool settled = false;
    bool gone = false;
    TaskSettledNotifier notifier;
};

} // namespace

// Ends once the script is handed over, without its result. Being a coroutine, it delivers the
// exception through the task to whoever awaits it.
QCoro::Task<> runWebViewJavaScript(QPointer<QWebEnginePage> page, QString script)
{
    if (!page)
        throw pageGone();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    co_return;
}

QCoro::Task<QVariant> runWebViewJavaScriptForResult(QPointer<QWebEnginePage> page, QString script)
{
    if (!page)
        throw pageGone();
    auto state = std::make_shared<ResultState>();
    // The notifier is the connection's context and lives inside the state, so the raw pointer
    // cannot outlast it. Capturing the shared pointer instead would keep the state alive until the
    // page is destroyed.
    QObject::connect(page.data(), &QObject::destroyed, &state->notifier, [s = state.get()] {
        if (s->settled)
            return;
        s->settled = true;
        s->gone = true;
        emit s->notifier.settled();
    });
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [state](const QVariant& value) {
        if (state->settled)
            return;
        state->value = value;
        state->settled = true;
        emit state->notifier.settled();
    });
    // If the state has settled already, its signal has passed and waiting for it would never end.
    if (!state->settled) {
        SignalAwaiter wait;
        wait.on(&state->notifier, &TaskSettledNotifier::settled);
        co_await wait;
    }
    if (state->gone)
        throw pageGone();
    co_return state->value;
}

WebViewJavaScriptChannel::WebViewJavaScriptChannel(
    QString name, MessageHandler onMessage, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_onMessage(std::move(onMessage))
{ }

WebViewJavaScriptChannel* WebViewJavaScriptChannel::add(
    QWebEnginePage* page, const QString& name, MessageHandler onMessage)
{
    if (!page)
        throw pageGone();
    QWebChannel* webChannel = page->webChannel();
    if (!webChannel) {
        webChannel = new QWebChannel(page);
        page->setWebChannel(webChannel, QWebEngineScript::ApplicationWorld);
    }
    if (webChannel->registeredObjects().contains(name))
        throw std::runtime_error(
            QStringLiteral("The web view already has a channel named %1.").arg(name).toStdString());
    // The web channel is the parent and owns the object, so the returned pointer is valid no
    // longer than that.
    auto* channel = new WebViewJavaScriptChannel(name, std::move(onMessage), webChannel);
    webChannel->registerObject(name, channel);

    // One script serves all channels: after adding "a" and then "b", a single script listing both
    // remains.
    QWebEngineScriptCollection& scripts = page->scripts();
    for (const QWebEngineScript& old : scripts.find(channelScriptName))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(channelScriptName);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Takes effect when a document is created, so a document already loaded gets the new channel
    // only at its next load.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(channelScript(webChannel->registeredObjects().keys()));
    scripts.insert(script);
    return channel;
}

// The injected script calls this by name through the web channel, so renaming it means changing
// the script too. Without a handler the text is dropped.
void WebViewJavaScriptChannel::postMessage(const QString& text)
{
    if (m_onMessage)
        m_onMessage(text);
}

} // namespace veloran
