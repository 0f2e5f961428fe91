#pragma once

#include "app/app_core_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <qcoro/qcorotask.h>

class QWebEnginePage;

namespace veloran {

// Scripts of ours run in the page's application world: they share the DOM with the page
// but none of its scripts' globals, so the page can neither see nor replace them.

// Starts the script in the page's current main-frame document. Fails when the page is gone.
VELORAN_APP_CORE_EXPORT QCoro::Task<> runWebViewJavaScript(
    QPointer<QWebEnginePage> page, QString script);

// Runs the script and completes with the value of its last statement (numbers, strings,
// booleans, arrays and plain objects; anything else is invalid). Fails when the page is
// gone. Completes only when the page answers: callers bound the wait.
VELORAN_APP_CORE_EXPORT QCoro::Task<QVariant> runWebViewJavaScriptForResult(
    QPointer<QWebEnginePage> page, QString script);

// A JavaScript channel: every document the page loads from now on, in its main frame, gets
// `window.<name>.postMessage(text)` in the application world, and each text reaches
// `onMessage` in the order it was posted. Texts posted before the channel has connected
// are held and sent once it has. The channel lives as long as the page.
class VELORAN_APP_CORE_EXPORT WebViewJavaScriptChannel : public QObject
{
    Q_OBJECT

public:
    using MessageHandler = std::function<void(const QString& text)>;

    // Fails when the page is null or already has a channel of that name.
    static WebViewJavaScriptChannel* add(
        QWebEnginePage* page, const QString& name, MessageHandler onMessage);

    const QString& name() const { return m_name; }

public slots:
    // Called by the page; not part of the application's API.
    void postMessage(const QString& text);

private:
    WebViewJavaScriptChannel(QString name, MessageHandler onMessage, QObject* parent);

    QString m_name;
    MessageHandler m_onMessage;
};

} // namespace veloran
