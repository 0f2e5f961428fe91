#pragma once

// The application as it runs over its web pages: the shell and the real Resources hub, whose
// web pages are real embedded pages bridged to the host's zoom, media and snapshot channels
// through the application's messenger. Only the pages' addresses are the test's own: the
// Lumenhall shows the chords fixture, the Classroom a page that never answers, Quorvel has no
// web view, the others a plain page.

#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/web_pages/platform_web_view_snapshotter.h"
#include "app/web_pages/web_view_javascript.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_platform.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "engine/binary_messenger.h"
#include "host/channels/web_view_media_channel.h"
#include "host/channels/web_view_snapshot_channel.h"
#include "host/channels/web_view_zoom_channel.h"
#include "platform/widgets/web_engine_view_factory.h"
#include "support/app_shell_harness.h"
#include "support/await.h"
#include "support/composed_services.h"
#include "support/https_test_server.h"
#include "support/wait.h"

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>

namespace veloran::test {

class WebShellFixture : public ::testing::Test
{
protected:
    static constexpr int lumenhall = 103;
    static constexpr int classroom = 100;
    static constexpr int quorvel = 101;

    WebShellFixture()
    {
        zoomChannel.registerWith(ends.first.get());
        mediaChannel.registerWith(ends.first.get());
        snapshotChannel.registerWith(ends.first.get());
        server.setResponse(QStringLiteral("/chords"),
            HttpTestResponse::file(QStringLiteral(VELORAN_TEST_FIXTURES "/web/chords.html"),
                "text/html; charset=utf-8"));
        server.setResponse(QStringLiteral("/other"),
            HttpTestResponse::html("<!DOCTYPE html><html><body>Other</body></html>"));
        HttpTestResponse never;
        never.stall = true;
        server.setResponse(QStringLiteral("/never"), never);
    }

    ~WebShellFixture() override
    {
        harness.reset();
        test::resetComposedServices();
    }

    void start(ThemeMode theme = ThemeMode::light)
    {
        harness.emplace(
            [this](AppShellOptions& options) {
                options.resourcesHubPageBuilder
                    = [this, webPages = options.webPages](
                          QWidget* parent, ResourcesHubPageConfig config, QWidget* current) {
                          return buildHub(parent, std::move(config), webPages, current);
                      };
            },
            MyApp::Config {}, theme,
            test::ShellHarness::Host {[this](PluginRegistry& registry) {
                                          test::registerWebViews(
                                              registry, factory, ends.second.get());
                                      },
                ends.second.get()});
        harness->show();
        // The keyboard and the application's foreground state, as a window manager gives them.
        harness->app->activateWindow();
        QApplication::setActiveWindow(harness->app.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(harness->app.get(), waitLimitMs));
    }

    // The application's hub; only the pages' addresses (and Quorvel's missing view) differ.
    QWidget* buildHub(QWidget* parent, ResourcesHubPageConfig config,
        const EmbeddedWebViewPageOptions& webPages, QWidget* current)
    {
        config.webViewWidgetBuilder
            = [this, pages = config.webViewWidgetBuilder, options = webPages](
                  QWidget* panel, const ResourcesWebViewPanelArguments& web, QWidget* shown) {
                  ResourcesWebViewPanelArguments local = web;
                  local.url = server
                                  .plainUrl(web.destination == lumenhall ? QStringLiteral("/chords")
                                          : web.destination == classroom ? QStringLiteral("/never")
                                                                         : QStringLiteral("/other"))
                                  .toString();
                  if (web.destination == quorvel && !shown) {
                      EmbeddedWebViewPageOptions without = options;
                      without.isWebViewAvailable = [] { return false; };
                      return static_cast<QWidget*>(new EmbeddedWebViewPage(local, without, panel));
                  }
                  return pages(panel, local, shown);
              };
        return ResourcesHubPage::build(parent, std::move(config), current);
    }

    EmbeddedWebViewPage* webPage(int destination) const
    {
        for (auto* found : harness->app->findChildren<EmbeddedWebViewPage*>()) {
            if (found->arguments().destination == destination)
                return found;
        }
        return nullptr;
    }

    // Shows the page and waits until its script is ready and the shell has its bridge.
    EmbeddedWebViewPage* showBridgedPage(int destination)
    {
        harness->shell->controller().history().navigateTo(destination);
        EmbeddedWebViewPage* web = nullptr;
        const bool ready = waitFor(
            [&] {
                web = webPage(destination);
                return web && web->navigation() && web->navigation()->isReady()
                    && web->zoomTarget()->isReady()
                    && harness->shell->controller().hasActiveWebViewNavigation();
            },
            longWaitLimitMs);
        EXPECT_TRUE(ready);
        return ready ? web : nullptr;
    }

    // Some handler in the window answers the action now.
    bool answered(AppAction action) const
    {
        for (const AppActionHandlers* handlers : harness->app->findChildren<AppActionHandlers*>()) {
            if (handlers->callbackFor(action))
                return true;
        }
        return false;
    }

    QVariant evaluate(EmbeddedWebViewPage* web, const QString& script)
    {
        return awaitTask(runWebViewJavaScriptForResult(web->controller(), script), waitLimitMs);
    }

    std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> ends
        = BinaryMessenger::createPair();
    std::shared_ptr<WebEngineViewFactory> factory = std::make_shared<WebEngineViewFactory>();
    WebViewZoomChannel zoomChannel {webViewLookupThrough(factory)};
    WebViewMediaChannel mediaChannel {webViewLookupThrough(factory)};
    WebViewSnapshotChannel snapshotChannel {webViewLookupThrough(factory)};
    HttpsTestServer server;
    std::optional<ShellHarness> harness;
};

} // namespace veloran::test
