/*
 * Checks zooming at two levels: a service that turns calls into host messages and passes the
 * host's zoom reports to listeners, and a target on top of it that applies limits and readiness.
 * Calls go from the service to the fake host, while `report` sends messages the other way, as a
 * pinch would. For the target tests the host remembers the last zoom set, and messages handed to
 * the navigation controller play the page script, whose "ready" must arrive before a zoom is sent.
 */
#include "app/web_pages/platform_web_view_zoom_controller.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "engine/async.h"
#include "support/await.h"
#include "support/fake_host_channel_pair.h"
#include "support/wait.h"

#include <QCborMap>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::FakeHostChannelPair;

namespace {

QCborValue cborMap(std::initializer_list<std::pair<QString, QCborValue>> entries)
{
    QCborMap map;
    for (const auto& [key, value] : entries)
        map.insert(key, value);
    return map;
}

// A zoom service over a fake host; pages the test names have ids, others have none.
struct Fixture
{
    FakeHostChannelPair host {QStringLiteral("veloran/web_view_zoom")};
    QWebEnginePage page;
    QWebEnginePage pageWithoutId;
    QStringList logs;
    std::unique_ptr<PlatformWebViewZoomController> zoom;

    Fixture()
    {
        WebViewServiceOptions options;
        options.messenger = [this] { return host.applicationEnd(); };
        // Only `page` has an id, 7. The other page stands for a view the host does not know, for
        // which calls are skipped.
        options.webViewIdentifier = [this](const QWebEnginePage* p) -> std::optional<qint64> {
            if (p == &page)
                return 7;
            return std::nullopt;
        };
        options.log = [this](const QString& message, const QString&) { logs.append(message); };
        zoom = std::make_unique<PlatformWebViewZoomController>(std::move(options));
    }

    // Plays the host's side by calling into the application and waiting for the reply. Success
    // with a null value is expected for reports that are ignored as well, so a malformed one is
    // dropped without an error to the host.
    void report(const QString& method, const QCborValue& arguments)
    {
        const MethodResult result
            = test::awaitTask(host.hostChannel().invokeMethod(method, arguments));
        EXPECT_TRUE(result.isSuccess());
        EXPECT_TRUE(result.value().isNull());
    }
};

TEST(PlatformWebViewZoomController, SendsEachMethodWithTheViewsId)
{
    Fixture f;
    f.host.reply = [](const MethodCall& call) -> std::optional<MethodResult> {
        if (call.method == QStringLiteral("getMagnification"))
            return MethodResult::success(1.5);
        if (call.method == QStringLiteral("setMagnification"))
            return MethodResult::success(2); // an integer reply is a double too
        return MethodResult::success();
    };
    test::awaitTask(f.zoom->enableZoom(&f.page));
    test::awaitTask(f.zoom->restoreZoom(&f.page));
    EXPECT_EQ(test::awaitTask(f.zoom->getZoom(&f.page)), 1.5);
    // The arguments after the page are the zoom wanted, 2.0, and the current one, 1.5. The host
    // answers with the integer 2, which must come back as 2.0.
    EXPECT_EQ(test::awaitTask(f.zoom->setZoom(&f.page, 2.0, 1.5)), 2.0);

    ASSERT_EQ(f.host.calls.size(), 4);
    const QStringList methods {
        "enableMagnification", "restoreMagnification", "getMagnification", "setMagnification"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.host.calls[i].method, methods[i]);
        EXPECT_EQ(
            f.host.calls[i].arguments.toMap().value(QStringLiteral("webViewId")).toInteger(), 7);
    }
    // The current zoom is not sent.
    const QCborMap sent = f.host.calls[3].arguments.toMap();
    // Two entries, the id and the magnification, leave no room for the current zoom.
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.value(QStringLiteral("magnification")), QCborValue(2.0));
    EXPECT_TRUE(f.logs.isEmpty());
}

TEST(PlatformWebViewZoomController, FailuresAreOneLineAndANeutralValue)
{
    Fixture f;
    f.host.reply = [](const MethodCall&) -> std::optional<MethodResult> {
        return MethodResult::error(QStringLiteral("WEBVIEW_NOT_FOUND"),
            QStringLiteral("No webview for the given identifier."));
    };
    test::awaitTask(f.zoom->enableZoom(&f.page));
    test::awaitTask(f.zoom->restoreZoom(&f.page));
    // A failed read gives no value instead of a made-up zoom such as 1.0, so the caller can tell
    // that nothing is known.
    EXPECT_EQ(test::awaitTask(f.zoom->getZoom(&f.page)), std::nullopt);
    EXPECT_EQ(test::awaitTask(f.zoom->setZoom(&f.page, 2.0, 1.0)), std::nullopt);
    const QString error = QStringLiteral("WEBVIEW_NOT_FOUND: No webview for the given identifier.");
    // The four calls fail in the same way, and each line names its own action, so the log shows
    // which one it was.
    EXPECT_EQ(f.logs,
        (QStringList {"Unable to enable the zoom of web view 7: " + error,
            "Unable to restore the zoom of web view 7: " + error,
            "Unable to read the zoom of web view 7: " + error,
            "Unable to set the zoom of web view 7: " + error}));

    // No host end yet: not implemented, logged the same way.
    f.logs.clear();
    f.host.removeHandler();
    EXPECT_EQ(test::awaitTask(f.zoom->getZoom(&f.page)), std::nullopt);
    EXPECT_EQ(f.logs, QStringList {"Unable to read the zoom of web view 7: not implemented"});

    // A page without an id is skipped without a call or a line.
    f.logs.clear();
    // The earlier calls are dropped so that the check below sees only what the page without an id
    // causes.
    f.host.calls.clear();
    test::awaitTask(f.zoom->enableZoom(&f.pageWithoutId));
    EXPECT_EQ(test::awaitTask(f.zoom->getZoom(&f.pageWithoutId)), std::nullopt);
    EXPECT_TRUE(f.host.calls.isEmpty());
    EXPECT_TRUE(f.logs.isEmpty());
}

TEST(PlatformWebViewZoomController, OnlyWellFormedReportsReachTheViewsListeners)
{
    Fixture f;
    QList<double> heard;
    QList<double> otherHeard;
    // Listening returns a function that ends it. Two listeners on one page show that each gets
    // every accepted report and that releasing one leaves the other in place.
    const auto release = f.zoom->listenToZoom(&f.page, [&](double z) { heard.append(z); });
    const auto other = f.zoom->listenToZoom(&f.page, [&](double z) { otherHeard.append(z); });

    struct Case
    {
        const char* name;
        QString method;
        QCborValue arguments;
        bool heard;
    };
    // The id must be an integer, so 7.0 is refused, while the magnification may be an integer or a
    // double, so 2 is heard as 2.0. Text, NaN, a missing value, another id, a non-map and a wrong
    // method are each dropped.
    const Case cases[] = {
        {"a double", "magnificationChanged", cborMap({{"webViewId", 7}, {"magnification", 1.5}}),
            true},
        {"an integer", "magnificationChanged", cborMap({{"webViewId", 7}, {"magnification", 2}}),
            true},
        {"another view", "magnificationChanged",
            cborMap({{"webViewId", 8}, {"magnification", 1.5}}), false},
        {"id as a double", "magnificationChanged",
            cborMap({{"webViewId", 7.0}, {"magnification", 1.5}}), false},
        {"no magnification", "magnificationChanged", cborMap({{"webViewId", 7}}), false},
        {"text magnification", "magnificationChanged",
            cborMap({{"webViewId", 7}, {"magnification", "2"}}), false},
        {"not finite", "magnificationChanged",
            cborMap({{"webViewId", 7}, {"magnification", qQNaN()}}), false},
        {"not a map", "magnificationChanged", QCborValue(7), false},
        {"another method", "setMagnification", cborMap({{"webViewId", 7}, {"magnification", 1.5}}),
            false},
    };
    for (const Case& c : cases) {
        // The list grows from case to case, so the change in size, 0 or 1, tells whether this one
        // report was heard.
        const qsizetype before = heard.size();
        f.report(c.method, c.arguments);
        EXPECT_EQ(heard.size() - before, c.heard ? 1 : 0) << c.name;
    }
    EXPECT_EQ(heard, (QList<double> {1.5, 2.0}));
    EXPECT_EQ(otherHeard, heard);

    release();
    release(); // twice changes nothing
    f.report(QStringLiteral("magnificationChanged"),
        cborMap({{"webViewId", 7}, {"magnification", 2.5}}));
    // The released listener stays at its two values while the other one still receives 2.5.
    EXPECT_EQ(heard.size(), 2);
    EXPECT_EQ(otherHeard.last(), 2.5);
    other();
    // No listener for the page without an id, and a release that does nothing.
    f.zoom->listenToZoom(&f.pageWithoutId, [&](double) { ADD_FAILURE(); })();
}

// Adds what a zoom target needs: a navigation controller whose page scripts are recorded and
// finish at once, and a host that keeps a zoom of its own.
struct TargetFixture : Fixture
{
    QStringList pageCalls;
    WebViewNavigationController navigation {[this](QString script) -> QCoro::Task<> {
        pageCalls.append(script);
        return readyTask();
    }};
    double hostZoom = 1.25;

    TargetFixture()
    {
        // Replaces the reply with one that has state: a set stores the value, and every call
        // answers with the stored zoom, so a read after a set sees it.
        host.reply = [this](const MethodCall& call) -> std::optional<MethodResult> {
            if (call.method == QStringLiteral("setMagnification"))
                hostZoom = call.arguments.toMap().value(QStringLiteral("magnification")).toDouble();
            return MethodResult::success(hostZoom);
        };
    }

    int setCalls() const
    {
        return static_cast<int>(std::count_if(host.calls.begin(), host.calls.end(),
            [](const MethodCall& c) { return c.method == QStringLiteral("setMagnification"); }));
    }
};

TEST(WebViewZoomTarget, ZoomsWithinItsLimitsOnlyWhileThePageAllowsIt)
{
    TargetFixture f;
    WebViewZoomTarget target(&f.navigation, &f.page, *f.zoom);
    // The constructor starts the read but cannot wait for it, so the host's 1.25 arrives only once
    // events have run.
    ASSERT_TRUE(test::waitFor([&] { return target.zoom() == 1.25; })); // read at creation
    EXPECT_TRUE(target.fits().isEmpty());
    EXPECT_EQ(target.minZoom(), 1.0);
    EXPECT_EQ(target.maxZoom(), 3.0);

    // Not ready: nothing is sent.
    EXPECT_FALSE(target.isReady());
    test::awaitTask(target.setZoom(2.0));
    // The request ends without reaching the host, so it is not held back and sent later when the
    // page becomes ready.
    EXPECT_EQ(f.setCalls(), 0);

    QSignalSpy changed(&target, &ZoomTarget::changed);
    f.navigation.handleMessage(QStringLiteral(R"({"type":"ready"})"));
    EXPECT_TRUE(target.isReady());
    // At least one signal is required and not an exact number, because becoming ready also starts
    // a fresh read of the zoom.
    EXPECT_GE(changed.count(), 1);

    struct Case
    {
        double asked;
        double sent;
    };
    // The request is clamped to 1.0 to 3.0 before it is sent: 5 becomes 3.0, 0.5 becomes 1.0, and
    // 1.75 passes unchanged.
    for (const Case c : {Case {5, 3.0}, Case {0.5, 1.0}, Case {1.75, 1.75}}) {
        test::awaitTask(target.setZoom(c.asked));
        EXPECT_EQ(f.host.calls.last().arguments.toMap().value(QStringLiteral("magnification")),
            QCborValue(c.sent));
        EXPECT_EQ(target.zoom(), c.sent);
    }

    // A document that forbids zooming.
    f.navigation.handleMessage(QStringLiteral(R"({"type":"zoomAllowed","allowed":false})"));
    EXPECT_FALSE(target.isReady());
    // The count is taken after zooming was forbidden, so it has to stay the same across the next
    // request.
    const int sets = f.setCalls();
    test::awaitTask(target.setZoom(2.0));
    EXPECT_EQ(f.setCalls(), sets);
}

TEST(WebViewZoomTarget, PinchesReportedByTheHostUpdateItUntilDisposed)
{
    TargetFixture f;
    // Held by pointer so that the test can destroy the target after disposing it, while the
    // fixture it refers to still lives.
    auto target = std::make_unique<WebViewZoomTarget>(&f.navigation, &f.page, *f.zoom);
    ASSERT_TRUE(test::waitFor([&] { return target->zoom() == 1.25; }));
    QSignalSpy changed(target.get(), &ZoomTarget::changed);
    f.report(QStringLiteral("magnificationChanged"),
        cborMap({{"webViewId", 7}, {"magnification", 3.4}})); // pinches may pass 3
    // The upper limit of 3 binds only what the target asks for; a reported 3.4 is shown as it is,
    // because the page really has that zoom.
    EXPECT_EQ(target->zoom(), 3.4);
    EXPECT_EQ(changed.count(), 1);
    f.report(QStringLiteral("magnificationChanged"),
        cborMap({{"webViewId", 7}, {"magnification", 3.4}}));
    EXPECT_EQ(changed.count(), 1); // unchanged: silent

    // The script becoming ready reads the zoom again.
    f.hostZoom = 2.0;
    f.navigation.handleMessage(QStringLiteral(R"({"type":"ready"})"));
    EXPECT_TRUE(test::waitFor([&] { return target->zoom() == 2.0; }));

    target->dispose();
    // Counted after dispose, so a signal sent by dispose itself would not matter; only later ones
    // would fail the check.
    const int count = static_cast<int>(changed.count());
    // Both sources are tried after dispose, a host report and a page message, and neither may
    // change the zoom or emit a signal.
    f.report(QStringLiteral("magnificationChanged"),
        cborMap({{"webViewId", 7}, {"magnification", 1.1}}));
    f.navigation.handleMessage(QStringLiteral(R"({"type":"scroll","atTop":false,"atEnd":true})"));
    EXPECT_EQ(target->zoom(), 2.0);
    EXPECT_EQ(changed.count(), count);
    target.reset(); // destroying after dispose is harmless
}

} // namespace
