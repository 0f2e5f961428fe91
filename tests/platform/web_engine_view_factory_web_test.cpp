#include "platform/widgets/web_engine_view_factory.h"
#include "support/https_test_server.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <gtest/gtest.h>

using namespace veloran;
using namespace veloran::test;

// First in this file: the engine starts with the factory's first profile.
TEST(WebEngineViewFactory, PagesOfOneSiteShareOneRendererProcess)
{
    HttpsTestServer server;
    server.setResponse(QStringLiteral("/a"), HttpTestResponse::html("<p>a</p>"));
    server.setResponse(QStringLiteral("/b"), HttpTestResponse::html("<p>b</p>"));
    struct Page
    {
        QUrl url;
        QWebEngineView* view = nullptr;
    };
    Page pages[]
        = {{server.plainUrl(QStringLiteral("/a"))}, {server.plainUrl(QStringLiteral("/b"))}};
    QWidget window;
    window.resize(600, 400);
    WebEngineViewFactory factory;
    for (Page& page : pages) {
        page.view = factory.createWebView(&window);
        page.view->resize(300, 200);
        QSignalSpy finished(page.view->page(), &QWebEnginePage::loadFinished);
        page.view->load(page.url);
        ASSERT_TRUE(finished.wait(30000) && finished.first().first().toBool())
            << page.url.toString().toStdString();
        ASSERT_TRUE(waitFor([&] { return page.view->page()->renderProcessPid() > 0; }));
    }
    // Pages of one site (the embedded pages come from a few) cost one process, not one each.
    EXPECT_EQ(pages[0].view->page()->renderProcessPid(), pages[1].view->page()->renderProcessPid());
}

TEST(WebEngineViewFactory, IdsNameLiveViewsOnly)
{
    QWidget parent;
    WebEngineViewFactory factory;
    QWebEngineView* first = factory.createWebView(&parent);
    QWebEngineView* second = factory.createWebView(&parent);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->parentWidget(), &parent);

    const qint64 firstId = factory.webViewId(first);
    const qint64 secondId = factory.webViewId(second);
    EXPECT_GT(firstId, 0);
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(factory.lookup(firstId), first);
    EXPECT_EQ(factory.lookup(secondId), second);
    EXPECT_EQ(factory.lookup(0), nullptr);
    EXPECT_EQ(factory.lookup(secondId + 100), nullptr);
    // A page is named by the view that shows it; a page no view of the factory shows, by none.
    EXPECT_EQ(factory.webViewIdOfPage(second->page()), secondId);
    QWebEngineView stranger;
    EXPECT_EQ(factory.webViewIdOfPage(stranger.page()), 0);
    EXPECT_EQ(factory.webViewIdOfPage(nullptr), 0);

    delete first;
    EXPECT_EQ(factory.lookup(firstId), nullptr);
    EXPECT_EQ(factory.lookup(secondId), second);

    // An id is never handed out again.
    QWebEngineView* third = factory.createWebView(&parent);
    EXPECT_NE(factory.webViewId(third), firstId);
    EXPECT_EQ(factory.lookup(firstId), nullptr);
}

TEST(WebEngineViewFactory, PageIsMadeInTheGivenProfile)
{
    QWebEngineProfile profile(QStringLiteral("factory-test"));
    QWidget parent;
    WebEngineViewFactory factory;
    QWebEngineView* view = factory.createWebView(&parent, &profile);
    EXPECT_EQ(view->page()->profile(), &profile);
    delete view; // the page must go before its profile
}

TEST(WebEngineViewFactory, ViewOutlivingTheFactoryIsHarmless)
{
    QWidget parent;
    auto factory = std::make_unique<WebEngineViewFactory>();
    QWebEngineView* view = factory->createWebView(&parent);
    factory.reset();
    delete view;
}
