// Back and Forward through the shell with the real Resources hub and real web pages: first
// inside a page's own history, then across destinations; and the web page actions.

#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/shell/shell_web_actions.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_platform.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "app/web_pages/widgets/embedded_web_view_panels.h"
#include "app/widgets/app_theme.h"
#include "engine/binary_messenger.h"
#include "host/channels/web_view_media_channel.h"
#include "host/channels/web_view_zoom_channel.h"
#include "platform/widgets/web_engine_view_factory.h"
#include "support/app_shell_harness.h"
#include "support/composed_services.h"
#include "support/https_test_server.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace veloran;
using namespace veloran::test;

namespace {

// Destination numbers, passed to the history's navigateTo and compared with each page's
// arguments().destination. buildHub gives 103 a page that loads and 100 an address that refuses
// the connection, so the two stand for the working and the failing case.
constexpr int lumenhall = 103;
constexpr int classroom = 100;

// The 5000 pixel block makes the document taller than the window, so paging has somewhere to go
// and atTop() can turn false. The title goes into the HTML unescaped, so pass plain text only.
QByteArray page(const char* title)
{
    return QByteArray("<!DOCTYPE html><html><head><title>") + title
        + "</title></head><body style='margin:0'><div style='height:5000px'>" + title
        + "</div></body></html>";
}

// Runs the whole shell with the hub's web addresses swapped for local ones. The shell holds one
// end of a messenger pair and the zoom and media channels answer on the other; both sides share
// one view factory, so the channels look up the views the shell creates. The tests drive history
// and actions through the controller and then poll, because loads, page reports and channel
// replies arrive later.
class ShellWebPageTest : public ::testing::Test
{
protected:
    ShellWebPageTest()
    {
        // The channels and the server's answers are in place before the harness exists, so the
        // first requests from the shell and its pages already find them.
        zoomChannel.registerWith(ends.first.get());
        mediaChannel.registerWith(ends.first.get());
        server.setResponse(QStringLiteral("/a"), HttpTestResponse::html(page("A")));
        server.setResponse(QStringLiteral("/b"), HttpTestResponse::html(page("B")));
        server.setResponse(QStringLiteral("/other"), HttpTestResponse::html(page("Other")));
        harness.emplace(
            [this](AppShellOptions& options) {
                options.resourcesHubPageBuilder
                    = [this](QWidget* parent, ResourcesHubPageConfig config, QWidget* current) {
                          return buildHub(parent, std::move(config), current);
                      };
            },
            MyApp::Config {}, ThemeMode::light,
            test::ShellHarness::Host {[this](PluginRegistry& registry) {
                                          test::registerWebViews(
                                              registry, factory, ends.second.get());
                                      },
                ends.second.get()});
        harness->show();
    }

    ~ShellWebPageTest() override
    {
        // The shell goes first, while the server, the factory and both messenger ends still live.
        // Left to member destruction, it would end only after this body, and so after the composed
        // services were reset.
        harness.reset();
        test::resetComposedServices();
    }

    // The application's hub, whose web pages load this test's pages instead of the makers'.
    QWidget* buildHub(QWidget* parent, ResourcesHubPageConfig config, QWidget* current)
    {
        config.webViewWidgetBuilder
            = [this, pages = config.webViewWidgetBuilder](
                  QWidget* panel, const ResourcesWebViewPanelArguments& web, QWidget* shown) {
                  // Only the address changes. The destination number stays in the copy, which is
                  // how lumenhallPage() finds the page later.
                  ResourcesWebViewPanelArguments local = web;
                  if (web.destination == lumenhall)
                      local.url = server.plainUrl(QStringLiteral("/a")).toString();
                  else if (web.destination == classroom)
                      local.url = refusedUrl.toString();
                  else
                      local.url = server.plainUrl(QStringLiteral("/other")).toString();
                  return pages(panel, local, shown);
              };
        return ResourcesHubPage::build(parent, std::move(config), current);
    }

    EmbeddedWebViewPage* lumenhallPage() const
    {
        // Searches the live widget tree on each call and gives null until the page has been built,
        // so tests either wait for a result or assert it.
        for (auto* found : harness->app->findChildren<EmbeddedWebViewPage*>()) {
            if (found->arguments().destination == lumenhall)
                return found;
        }
        return nullptr;
    }

    void run(AppAction action)
    {
        // Asks for the actions anew on each run, since the set changes with the shown page. The
        // local map keeps the callback alive while it runs, even if the action changes what the
        // shell offers.
        AppActionCallbacks actions = harness->shell->controller().actions();
        const auto it = actions.find(action);
        // An assertion in a helper leaves only the helper: a missing action marks the test as
        // failed, but the caller goes on to its next line.
        ASSERT_NE(it, actions.end());
        it->second();
    }

    bool hasAction(AppAction action) const
    {
        return harness->shell->controller().actions().count(action) > 0;
    }

    // The page must already exist, as the result of lumenhallPage() is used without a null check.
    QUrl shownUrl() const { return lumenhallPage()->controller()->url(); }

    static int viewportHeight(EmbeddedWebViewPage* web)
    {
        // The script's answer comes asynchronously and may arrive after the wait has given up.
        // Shared ownership lets the late callback write to a live value instead of a dead local.
        auto height = std::make_shared<std::optional<int>>();
        web->controller()->runJavaScript(QStringLiteral("window.innerHeight"),
            [height](const QVariant& value) { *height = value.toInt(); });
        if (!waitFor([&] { return height->has_value(); }, waitLimitMs))
            return 0;
        return height->value_or(0);
    }

    // What the shell last took from the page's reports.
    WebViewDestinationNavigationState shellWebState() const
    {
        const auto& states = harness->shell->controller().webViewNavigationStates();
        const auto it = states.find(lumenhall);
        return it == states.end() ? WebViewDestinationNavigationState() : it->second;
    }

    std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> ends
        = BinaryMessenger::createPair();
    std::shared_ptr<WebEngineViewFactory> factory = std::make_shared<WebEngineViewFactory>();
    // Both channels are built from the factory, so it has to stay declared above them.
    WebViewZoomChannel zoomChannel {webViewLookupThrough(factory)};
    WebViewMediaChannel mediaChannel {webViewLookupThrough(factory)};
    HttpsTestServer server;
    // Nobody listens there (it was free a moment ago).
    QUrl refusedUrl = [] {
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The address is built while the probe still
        // listens; the probe closes when the lambda ends.
        probe.listen(QHostAddress::LocalHost, 0);
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
    }();
    // Optional, so that the constructor can fill it after the channels and server are set up and
    // the destructor can empty it before the services are reset.
    std::optional<ShellHarness> harness;
};

} // namespace

TEST_F(ShellWebPageTest, BackAndForwardInsideTheWebPageThenAcrossDestinations)
{
    const int start = harness->location();
    harness->shell->controller().history().navigateTo(lumenhall);
    ASSERT_TRUE(waitFor([&] { return harness->location() == lumenhall; }, waitLimitMs));
    EmbeddedWebViewPage* web = lumenhallPage();
    ASSERT_TRUE(web);
    // Six pages start at once: on a busy machine their processes take a while.
    ASSERT_TRUE(waitFor([&] { return !web->isLoading(); }, longWaitLimitMs));
    web->controller()->load(server.plainUrl(QStringLiteral("/b")));
    // Waits on the shell's record, not on the page itself: the same Back action is run twice
    // below, and the first must find the shell aware of the page's history.
    ASSERT_TRUE(waitFor([&] { return shellWebState().canGoBack; }, waitLimitMs));

    // Back: first inside the page, then to the destination before it.
    run(AppAction::back);
    // The address alone is not enough. The page must also have nothing left behind it, so that the
    // next Back leaves the destination.
    ASSERT_TRUE(waitFor(
        [&] { return shownUrl() == server.plainUrl(QStringLiteral("/a")) && !web->canGoBack(); },
        waitLimitMs));
    EXPECT_EQ(harness->location(), lumenhall);
    ASSERT_TRUE(waitFor([&] { return shellWebState().canGoForward; }, waitLimitMs));
    run(AppAction::back);
    ASSERT_TRUE(waitFor([&] { return harness->location() == start; }, waitLimitMs));
    // Leaving the destination keeps its page alive and still at /a, with /b ahead of it for the
    // Forward steps.
    EXPECT_EQ(shownUrl(), server.plainUrl(QStringLiteral("/a")));

    // Forward: back to the destination, then inside the page.
    run(AppAction::forward);
    ASSERT_TRUE(waitFor([&] { return harness->location() == lumenhall; }, waitLimitMs));
    // The location has changed, but Forward is meant for the page only once the shell also names
    // an active web view destination.
    ASSERT_TRUE(waitFor(
        [&] {
            return harness->shell->controller()
                .effectiveActiveWebViewDestinationIndex()
                .has_value();
        },
        waitLimitMs));
    ASSERT_TRUE(waitFor([&] { return shellWebState().canGoForward; }, waitLimitMs));
    run(AppAction::forward);
    ASSERT_TRUE(
        waitFor([&] { return shownUrl() == server.plainUrl(QStringLiteral("/b")); }, waitLimitMs));
    EXPECT_EQ(harness->location(), lumenhall);
}

TEST_F(ShellWebPageTest, WebActionsFollowTheShownPage)
{
    EXPECT_FALSE(hasAction(AppAction::webNextPage));
    harness->shell->controller().history().navigateTo(lumenhall);
    EmbeddedWebViewPage* web = nullptr;
    // The wait's condition also assigns the pointer, so it is set once the assertion has passed.
    ASSERT_TRUE(waitFor([&] { return (web = lumenhallPage()) != nullptr; }, waitLimitMs));
    ASSERT_TRUE(waitFor(
        [&] {
            // navigation() is tested for null before use, and the action has to be on offer too,
            // because run() fails without it.
            return web->navigation() && web->navigation()->isReady()
                && hasAction(AppAction::webNextPage);
        },
        longWaitLimitMs));

    // Paging moves the page by its viewport, once the shown view has laid it out.
    ASSERT_TRUE(waitFor([&] { return viewportHeight(web) > 100; }, waitLimitMs));
    EXPECT_TRUE(web->navigation()->atTop());
    run(AppAction::webNextPage);
    ASSERT_TRUE(waitFor([&] { return !web->navigation()->atTop(); }, waitLimitMs));
    run(AppAction::webFirstPage);
    ASSERT_TRUE(waitFor([&] { return web->navigation()->atTop(); }, waitLimitMs));

    // Zoom steps through the host; at the top step Zoom In does nothing.
    ASSERT_TRUE(waitFor([&] { return web->zoomTarget()->isReady(); }, waitLimitMs));
    run(AppAction::webZoomIn);
    ASSERT_TRUE(waitFor([&] { return web->zoomTarget()->zoom() == 1.1; }, waitLimitMs));
    // Reads the factor from the view itself, which shows that the step went beyond the target's
    // own value.
    EXPECT_DOUBLE_EQ(web->webView()->zoomFactor(), 1.1);
    // Awaited, so the steps that follow start from 3.0.
    awaitTask(web->zoomTarget()->setZoom(3.0), waitLimitMs);
    run(AppAction::webZoomIn);
    // The action returns nothing to wait on, so a second step up goes straight to the target and
    // is awaited before the factor is read.
    awaitTask(stepWebZoom(web->zoomTarget(), true), waitLimitMs);
    EXPECT_DOUBLE_EQ(web->webView()->zoomFactor(), 3.0);
    run(AppAction::webZoomOut);
    // One step down from 3.0 gives 2.5, so neither extra Zoom In was counted past the top.
    ASSERT_TRUE(waitFor([&] { return web->zoomTarget()->zoom() == 2.5; }, waitLimitMs));

    // Home: the web actions are gone.
    harness->shell->controller().history().navigateTo(0);
    ASSERT_TRUE(waitFor([&] { return !hasAction(AppAction::webNextPage); }, waitLimitMs));
}

// A web page that becomes the shown content takes the keyboard: Page Down typed at the window
// scrolls it without a click.
TEST_F(ShellWebPageTest, TheShownPageTakesTheKeyboard)
{
    // The keyboard, as a window manager gives it.
    harness->app->activateWindow();
    QApplication::setActiveWindow(harness->app.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness->app.get(), waitLimitMs));
    harness->shell->controller().history().navigateTo(lumenhall);
    EmbeddedWebViewPage* web = nullptr;
    ASSERT_TRUE(waitFor([&] { return (web = lumenhallPage()) != nullptr; }, waitLimitMs));
    ASSERT_TRUE(waitFor(
        [&] { return web->navigation() && web->navigation()->isReady(); }, longWaitLimitMs));
    ASSERT_TRUE(waitFor([&] { return viewportHeight(web) > 100; }, waitLimitMs));
    QWebEngineView* view = web->webView();
    ASSERT_TRUE(waitFor(
        [&] {
            // Focus may sit on a child widget inside the web view rather than on the view itself,
            // so both count.
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == view || view->isAncestorOf(focus));
        },
        waitLimitMs))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "no focus");
    EXPECT_TRUE(web->navigation()->atTop());
    // The key goes to the window, not to the view, so it reaches the page only if the page really
    // holds the focus.
    QTest::keyClick(harness->app->windowHandle(), Qt::Key_PageDown);
    EXPECT_TRUE(waitFor([&] { return !web->navigation()->atTop(); }, waitLimitMs));
}

TEST_F(ShellWebPageTest, ErrorCardFollowsTheTheme)
{
    harness->shell->controller().history().navigateTo(classroom);
    EmbeddedWebViewPage* web = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            // Searches again on each poll, since the page appears some time after navigation; the
            // card is looked at only once a page is found.
            for (auto* found : harness->app->findChildren<EmbeddedWebViewPage*>()) {
                if (found->arguments().destination == classroom)
                    web = found;
            }
            return web && web->errorCard()->isVisible();
        },
        longWaitLimitMs));
    EXPECT_EQ(
        web->errorCard()->title()->text(), QStringLiteral("Lumenhall's Classroom is unavailable"));
    auto* frame = web->errorCard()->findChild<WebViewCardFrame*>();
    ASSERT_TRUE(frame);
    // The shell starts light, so the first round checks the starting look and the second an actual
    // switch with the card already showing.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        awaitTask(harness->app->themeController()->setDarkMode(dark), waitLimitMs);
        const AppTheme& theme = appThemeOf(web);
        // Stops here if the page has not taken the new theme, as the colour checks below would
        // otherwise compare with the wrong surface.
        ASSERT_EQ(theme.brightness(), dark ? Brightness::dark : Brightness::light);
        // The card's surface, inside its border.
        EXPECT_TRUE(waitFor(
            [&] {
                // Samples the middle of the card's top edge, three pixels down. Each poll grabs a
                // new picture, so a late repaint is still seen.
                return frame->grab().toImage().pixelColor(frame->width() / 2, 3)
                    == theme.colorScheme.surface;
            },
            waitLimitMs));
        // The blank failed page around the card takes the theme's surface too.
        EXPECT_TRUE(waitFor(
            [&] {
                // Samples near the lower left corner, away from the card: with a page 600 high,
                // the point is (8, 592).
                return web->webView()->grab().toImage().pixelColor(8, web->height() - 8)
                    == theme.colorScheme.surface;
            },
            waitLimitMs));
    }
}
