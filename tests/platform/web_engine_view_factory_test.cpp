/*
 * Checks how WebEngineViewFactory makes web views and names them by number: an id leads to its
 * view while that view lives and to null afterwards. The tests also cover the order of destruction
 * between view, profile and factory.
 */
#include "platform/web_engine_view_factory.h"

#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <gtest/gtest.h>

using namespace veloran;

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
    // Ids are positive, which leaves 0 free to stand for no view.
    EXPECT_GT(firstId, 0);
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(factory.lookup(firstId), first);
    EXPECT_EQ(factory.lookup(secondId), second);
    EXPECT_EQ(factory.lookup(0), nullptr);
    EXPECT_EQ(factory.lookup(secondId + 100), nullptr);

    // Deleted directly, without a call to the factory, which must still stop resolving this id and
    // keep the other.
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
    // The factory goes first, so deleting the view must not reach back into it; the test passes by
    // not crashing.
    factory.reset();
    delete view;
}
