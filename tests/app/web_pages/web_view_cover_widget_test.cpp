/*
 * Checks a counted cover for web views and the navigator observer that takes it for modal routes.
 * Each cover() adds a holder and returns its release; the host hears of the first holder and of
 * the last release, and nothing in between. With the observer attached, a pushed dialog is a
 * holder until its exit transition has ended or the route is destroyed. The navigator fixture
 * builds on the cover fixture, so its tests can compare the number of holders with the calls that
 * reached the host.
 */
#include "app/web_pages/web_view_cover.h"
#include "app/web_pages/widgets/web_view_cover_observer.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/navigator.h"
#include "app/widgets/navigator_observer.h"
#include "engine/binary_messenger.h"
#include "support/fake_host_channel.h"
#include "support/wait.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

const QString covered = QStringLiteral(R"(setCovered {"covered": true})");
const QString uncovered = QStringLiteral(R"(setCovered {"covered": false})");

class WebViewCoverTest : public ::testing::Test
{
protected:
    WebViewCoverTest()
    {
        auto ends = BinaryMessenger::createPair();
        hostEnd = std::move(ends.first);
        appEnd = std::move(ends.second);
        host = std::make_unique<test::FakeHostChannel>(hostEnd.get(), WebViewCover::channelName);
        BinaryMessenger* app = appEnd.get();
        cover = std::make_unique<WebViewCover>(WebViewCover::Options {[app] { return app; },
            [this](const QString& message, const QString&) { logged << message; }});
    }

    std::unique_ptr<BinaryMessenger> hostEnd;
    // The cover reaches this messenger through a plain pointer, so it is declared before the cover
    // and destroyed after it.
    std::unique_ptr<BinaryMessenger> appEnd;
    std::unique_ptr<test::FakeHostChannel> host;
    std::unique_ptr<WebViewCover> cover;
    QStringList logged;
};

TEST_F(WebViewCoverTest, OnlyTheFirstCoverAndTheLastReleaseReachTheHost)
{
    struct Case
    {
        const char* name;
        // Indices into releases: {1, 2, 0} releases the second holder first and the first holder
        // last.
        std::vector<int> releaseOrder;
    };
    const Case cases[] = {
        {"in order", {0, 1, 2}},
        {"reversed", {2, 1, 0}},
        {"middle first", {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->clear();
        std::vector<WebViewCover::Release> releases;
        for (int i = 0; i < 3; ++i)
            releases.push_back(cover->cover());
        EXPECT_EQ(cover->count(), 3);
        // Stops before the last index, so two of the three holders are released, each twice. If
        // repeats counted, the four calls would take the count from 3 to -1 and not to 1.
        for (std::size_t i = 0; i + 1 < c.releaseOrder.size(); ++i) {
            releases[std::size_t(c.releaseOrder[i])]();
            // The same release again changes nothing.
            releases[std::size_t(c.releaseOrder[i])]();
        }
        EXPECT_EQ(cover->count(), 1);
        ASSERT_TRUE(host->waitForCalls(1));
        EXPECT_EQ(host->calls(), QStringList {covered}) << "no uncover while one holder is left";
        releases[std::size_t(c.releaseOrder.back())]();
        ASSERT_TRUE(host->waitForCalls(2));
        EXPECT_EQ(host->calls(), (QStringList {covered, uncovered}));
        EXPECT_EQ(cover->count(), 0);
        // All three releases are spent by now, so calling them again must leave the count at zero.
        for (auto& release : releases)
            release();
        EXPECT_EQ(cover->count(), 0);
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(WebViewCoverTest, AFailedCallIsLoggedAndTheCountCarriesOn)
{
    struct Case
    {
        const char* name;
        std::optional<MethodResult> answer; // none: the host has no handler for the channel
        QString failure;
    };
    // The order matters: the second case destroys the host, so a case that needs it to answer has
    // to come earlier.
    const Case cases[] = {
        {"error", MethodResult::error("WEBVIEW_NOT_FOUND", "gone"),
            QStringLiteral("WEBVIEW_NOT_FOUND: gone")},
        {"not implemented", std::nullopt, QStringLiteral("not implemented")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        if (c.answer)
            host->answerWith(*c.answer);
        else
            host.reset();
        // Two covers and two releases make only two calls to the host, the first cover and the
        // last release, hence two log lines below.
        WebViewCover::Release first = cover->cover();
        WebViewCover::Release second = cover->cover();
        first();
        second();
        // The failures come back after the releases have returned, so the log has to be waited
        // for.
        ASSERT_TRUE(test::waitFor([&] { return logged.size() == 2; }));
        EXPECT_EQ(logged,
            (QStringList {"Unable to cover the web views: " + c.failure,
                "Unable to uncover the web views: " + c.failure}));
        EXPECT_EQ(cover->count(), 0);
    }
}

class CoveredNavigatorTest : public WebViewCoverTest
{
protected:
    CoveredNavigatorTest()
    {
        observer = std::make_unique<WebViewCoverObserver>(*cover);
        navigator = new Navigator(&window);
        navigator->setFirstScreen(new QWidget);
        navigator->addObserver(observer.get());
        window.resize(640, 480);
        navigator->resize(640, 480);
        window.show();
    }

    // The window deletes the navigator, its child, after this body has run. Detaching here keeps
    // that teardown from reaching the observer. The pointer is null when a test has already
    // deleted the navigator.
    ~CoveredNavigatorTest() override
    {
        if (navigator)
            navigator->removeObserver(observer.get());
    }

    // The navigator takes over the route. The returned pointer turns null once the route is
    // destroyed, which the tests rely on when they look at a dialog after popping it.
    QPointer<OverlayRoute> pushDialog()
    {
        auto route = std::make_unique<DialogRoute>([](DialogRoute*, QWidget* parent) {
            auto* label = new QLabel(QStringLiteral("Dialog"), parent);
            label->setFixedSize(200, 100);
            return label;
        });
        return navigator->push(std::move(route));
    }

    std::unique_ptr<WebViewCoverObserver> observer;
    QWidget window;
    QPointer<Navigator> navigator;
};

TEST_F(CoveredNavigatorTest, AModalRouteKeepsTheCoverUntilItsExitTransitionHasEnded)
{
    struct Case
    {
        const char* name;
        bool waitForEntrance;
    };
    for (const Case c : {Case {"shown", true}, Case {"popped during its entrance", false}}) {
        SCOPED_TRACE(c.name);
        host->clear();
        QPointer<OverlayRoute> dialog = pushDialog();
        // The cover is taken during the push itself, before any frame of the entrance has been
        // waited for.
        EXPECT_EQ(cover->count(), 1);
        if (c.waitForEntrance)
            ASSERT_TRUE(test::waitFor([&] { return dialog->animationValue() >= 1.0; }));
        else
            EXPECT_LT(dialog->animationValue(), 1.0);
        ASSERT_TRUE(navigator->pop());
        EXPECT_EQ(cover->count(), 1) << "the closing transition still draws over the web views";
        // pop() only starts the exit transition, so the route still exists here.
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(test::waitFor([&] { return cover->count() == 0; }));
        // The route may be gone by the time the count is seen to drop; if it still exists, its
        // animation must have run back to zero.
        EXPECT_TRUE(!dialog || dialog->animationValue() <= 0.0)
            << "released before the exit transition ended";
        ASSERT_TRUE(host->waitForCalls(2));
        EXPECT_EQ(host->calls(), (QStringList {covered, uncovered}));
    }
}

TEST_F(CoveredNavigatorTest, StackedRoutesAndOtherHoldersShareOneCover)
{
    // A holder that is not a route, taken before the dialogs, so the two pushes below send nothing
    // to the host.
    WebViewCover::Release drawer = cover->cover();
    pushDialog();
    pushDialog();
    EXPECT_EQ(cover->count(), 3);
    navigator->popUntilFirst();
    // Both dialogs go and the drawer stays: the count falls from 3 to 1, and the host is not told
    // to uncover.
    ASSERT_TRUE(test::waitFor([&] { return cover->count() == 1; }));
    ASSERT_TRUE(host->waitForCalls(1));
    EXPECT_EQ(host->calls(), QStringList {covered});
    drawer();
    ASSERT_TRUE(host->waitForCalls(2));
    EXPECT_EQ(host->calls(), (QStringList {covered, uncovered}));
}

TEST_F(CoveredNavigatorTest, ARouteThatGoesUnheardGivesItsCoverBackWhenDestroyed)
{
    pushDialog();
    EXPECT_EQ(cover->count(), 1);
    // The navigator stops telling the cover before it goes, as the root application does.
    navigator->removeObserver(observer.get());
    // With the observer detached nobody reports the end of the route, so the cover has to come
    // back through the destruction of the route itself. Deleting the navigator also clears the
    // pointer, and the fixture's destructor then skips its own removal.
    delete navigator;
    EXPECT_EQ(cover->count(), 0);
}

} // namespace
