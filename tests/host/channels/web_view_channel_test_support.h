#pragma once

#include "engine/async.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/channels/web_view_channel_support.h"
#include "platform/widgets/web_engine_view_factory.h"
#include "support/await.h"
#include "support/wait.h"

#include <QCborMap>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace veloran::test {

// Both ends of a messenger with a host channel on one and the application's end of the same
// channel on the other; the application's end records what the host sends it.
class HostChannelEnds
{
public:
    explicit HostChannelEnds(const QString& name)
        : m_ends(BinaryMessenger::createPair())
        , m_application(name, m_ends.second.get())
    {
        m_application.setMethodCallHandler([this](MethodCall call) {
            received.append(call);
            return readyTask(MethodResult::success());
        });
    }

    BinaryMessenger* hostEnd() const { return m_ends.first.get(); }

    MethodResult call(const QString& method, const QCborValue& arguments = {})
    {
        return awaitTask(m_application.invokeMethod(method, arguments));
    }

    // Waits until the host has sent `count` calls in all.
    bool waitForReceived(qsizetype count)
    {
        return waitFor([&] { return received.size() >= count; }, 10000);
    }

    QList<MethodCall> received;

private:
    std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> m_ends;
    MethodChannel m_application;
};

// Real web views in a shown window, made by the web-view plug-in, which names them.
class WebViewWindow
{
public:
    WebViewWindow() { window.resize(800, 600); }

    QWebEngineView* addView(QRect geometry = QRect(0, 0, 800, 600))
    {
        QWebEngineView* view = factory->createWebView(&window);
        view->setGeometry(geometry);
        window.show();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return view;
    }

    qint64 idOf(const QWebEngineView* view) const { return factory->webViewId(view); }
    WebViewLookup lookup() const { return webViewLookupThrough(factory); }

    static bool loadHtml(QWebEngineView* view, const QString& html)
    {
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        view->setHtml(html, QUrl(QStringLiteral("http://127.0.0.1/")));
        return finished.wait(15000) && finished.first().first().toBool();
    }

    // Waits until the view shows `color` at `point`: the page is on screen and takes input.
    static bool waitForPaint(QWebEngineView* view, QColor color, QPoint point = QPoint(10, 10))
    {
        return waitFor(
            [&] {
                const QColor shown = view->grab().toImage().pixelColor(point);
                return std::abs(shown.red() - color.red()) <= 3
                    && std::abs(shown.green() - color.green()) <= 3
                    && std::abs(shown.blue() - color.blue()) <= 3;
            },
            15000);
    }

    // Clicks at `point` until the page has seen a click, then runs `reset` in the page. A page
    // that shows its colours can still drop the first clicks while its renderer sets up hit
    // testing, which a loaded machine stretches to seconds.
    static bool waitForInput(QWebEngineView* view, QPoint point, const QString& reset)
    {
        evaluate(view,
            QStringLiteral("window.inputProbe = 0; document.addEventListener('mouseup', "
                           "function () { window.inputProbe += 1; }, true); 0"));
        const auto seen
            = [view] { return evaluate(view, QStringLiteral("window.inputProbe")).toInt(); };
        int sent = 0;
        const bool arrived = waitFor(
            [&] {
                QTest::mouseClick(inputWidget(view), Qt::LeftButton, {}, point);
                ++sent;
                return waitFor([&] { return seen() > 0; }, 1000);
            },
            waitLimitMs);
        // Clicks that arrive late still arrive in order: let every one land before the reset,
        // so none counts after it (dropped ones never come).
        (void)waitFor([&] { return seen() >= sent; }, 3000);
        evaluate(view, reset);
        return arrived;
    }

    // Evaluates `script` in the page's own world.
    static QVariant evaluate(QWebEngineView* view, const QString& script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        if (!waitFor([&] { return result->has_value(); }, 10000))
            ADD_FAILURE() << "the page did not answer";
        return result->value_or(QVariant());
    }

    // Where input for the view goes: the engine's render widget once it exists.
    static QWidget* inputWidget(QWebEngineView* view)
    {
        return view->focusProxy() ? view->focusProxy() : view;
    }

    std::shared_ptr<WebEngineViewFactory> factory = std::make_shared<WebEngineViewFactory>();
    QWidget window;
};

inline QCborMap idArguments(qint64 id)
{
    QCborMap map;
    map.insert(QStringLiteral("webViewId"), id);
    return map;
}

} // namespace veloran::test
