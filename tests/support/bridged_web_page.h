#pragma once

#include "app/web_pages/web_view_javascript.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "engine/async.h"
#include "support/await.h"
#include "support/wait.h"

#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>

namespace veloran::test {

// A real web view bridged the way an embedded web page bridges it: the "VeloranNavigation"
// channel feeds the navigation controller, a page start resets it and a finished load
// injects the page script. Every text the channel delivered is kept in `messages`.
class BridgedWebPage
{
public:
    BridgedWebPage()
    {
        view.resize(800, 600);
        view.show();
        QWebEnginePage* page = view.page();
        navigation = std::make_unique<WebViewNavigationController>(
            [page = QPointer<QWebEnginePage>(page)](
                QString script) { return runWebViewJavaScript(page, std::move(script)); });
        WebViewJavaScriptChannel::add(
            page, QStringLiteral("VeloranNavigation"), [this](const QString& text) {
                messages.append(text);
                if (beforeMessage)
                    beforeMessage(text);
                navigation->handleMessage(text);
            });
        QObject::connect(page, &QWebEnginePage::loadStarted, navigation.get(),
            [this] { navigation->pageStarted(); });
        QObject::connect(page, &QWebEnginePage::loadFinished, navigation.get(),
            [this](bool) { detach(navigation->pageFinished()); });
    }

    QWebEnginePage* page() const { return view.page(); }

    // Loads a page of tests/fixtures/web and waits until its page script is ready.
    bool loadFixture(const QString& name)
    {
        return load(QUrl::fromLocalFile(QStringLiteral(VELORAN_TEST_FIXTURES "/web/") + name));
    }

    bool load(const QUrl& url)
    {
        view.load(url);
        return waitFor([this] { return navigation->isReady(); }, waitLimitMs);
    }

    // A value read in the application's script world (tests look at the DOM through it).
    QVariant evaluate(const QString& script)
    {
        return awaitTask(runWebViewJavaScriptForResult(view.page(), script), waitLimitMs);
    }

    // The same in the page's own world.
    QVariant evaluateInPage(const QString& script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        view.page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        if (!waitFor([&] { return result->has_value(); }, waitLimitMs))
            ADD_FAILURE() << "the page did not answer";
        return result->value_or(QVariant());
    }

    int countOf(const QString& type) const
    {
        const QString needle = QStringLiteral("\"type\":\"%1\"").arg(type);
        int count = 0;
        for (const QString& message : messages)
            count += message.contains(needle) ? 1 : 0;
        return count;
    }

    QWebEngineView view;
    std::unique_ptr<WebViewNavigationController> navigation;
    QStringList messages;
    // Told each message before the controller is (benchmarks time the bridge with it).
    std::function<void(const QString&)> beforeMessage;
};

} // namespace veloran::test
