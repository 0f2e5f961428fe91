/*
 * Runs the embedded web page widget with real web engine views against local servers and fixture
 * files, and checks what the user sees and what the page reports to its owner. The fixture joins
 * the application's services and the host's channels through a pair of messengers; its show() puts
 * a page into a shared window area and records the page's reports and return requests. Tests then
 * act on the page with mouse clicks, scripts, new arguments or direct calls to its handlers.
 * Loads, scripts and reports finish later, from the event loop, so results are waited for before
 * they are compared. Helper objects stand in for a late server, the desktop's programs and a user
 * who closes dialogs.
 */
#include "app/startup/web_view_services_composition.h"
#include "app/web_pages/platform_web_view_media_controller.h"
#include "app/web_pages/web_view_message_gate.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_platform.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "app/web_pages/widgets/embedded_web_view_panels.h"
#include "app/widgets/circular_progress_indicator.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/unopened_target_message.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "host/channels/web_view_media_channel.h"
#include "host/channels/web_view_zoom_channel.h"
#include "platform/plugin_keys.h"
#include "platform/widgets/web_engine_view_factory.h"
#include "support/await.h"
#include "support/composed_services.h"
#include "support/fake_host_channel_pair.h"
#include "support/hostile_web_pages.h"
#include "support/https_test_server.h"
#include "support/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <gtest/gtest.h>

using namespace veloran;
using namespace veloran::test;

namespace {

// Both strings go into the markup unescaped. The title matters most: tests recognise a loaded page
// by it, so page("A") makes a document whose title is A.
QByteArray page(const char* title, const char* body = "")
{
    return QByteArray("<!DOCTYPE html><html><head><title>") + title + "</title></head><body>" + body
        + "</body></html>";
}

// A port nobody listens on (it was free a moment ago).
quint16 closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The number has to be read before close(), since a
    // server that is not listening reports port 0.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A server that comes up late, on a port chosen before: answers every request with `body`.
class LateServer : public QObject
{
public:
    // Listening can fail, for instance when the port has been taken meanwhile, so the caller
    // checks isListening() before relying on the server.
    LateServer(quint16 port, QByteArray body)
        : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied until it gives null.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // With the socket itself as the context object, the connection ends together with
                // the socket.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The length is counted in bytes, as Content-Length demands, because the body
                    // is a QByteArray.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                        + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n"
                        + m_body);
                    // Closes after the pending bytes are written, so the body is not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    bool isListening() const { return m_server.isListening(); }

private:
    QTcpServer m_server;
    QByteArray m_body;
};

// The web pages as the application composes them: views made by the web-view plug-in bound
// for the run, the host's zoom and media channels at the other end of the messenger.
class EmbeddedWebViewPageTest : public ::testing::Test
{
protected:
    EmbeddedWebViewPageTest()
    {
        // The application's services talk through the second end of the pair and the host's
        // channels answer on the first. Registering both on the same end would leave requests
        // without a receiver.
        webPageOptions = test::composeWebViewServices(factory, ends.second.get());
        zoomChannel.registerWith(ends.first.get());
        mediaChannel.registerWith(ends.first.get());
        area.resize(800, 600);
        area.show();
    }

    // The page goes first, while the services and the fixture's members it works with still exist.
    // Left to the destructor of area, it would outlive the members declared after area, such as
    // the snack host, the options and the reports. A null pointer, as when a test disposed of its
    // page, is harmless here.
    ~EmbeddedWebViewPageTest() override
    {
        delete webPage;
        test::resetComposedServices();
    }

    // The texts and the number 103 come back in the tests' expectations, in the error card, the
    // media message and the reports, so they have to be changed together.
    ResourcesWebViewPanelArguments arguments(const QUrl& url, bool active = true)
    {
        ResourcesWebViewPanelArguments made;
        made.destination = 103;
        made.url = url.toString();
        made.unavailableTitle = QStringLiteral("The Lumenhall is unavailable");
        made.unavailableDescription
            = QStringLiteral("Veloran couldn't load The Lumenhall right now.");
        made.isActive = active;
        made.mediaLabel = QStringLiteral("The Lumenhall");
        made.offersReturnToPage = true;
        return made;
    }

    EmbeddedWebViewPage* show(const ResourcesWebViewPanelArguments& made)
    {
        return show(made, webPageOptions);
    }

    // Overwrites webPage without deleting the page it pointed to, so a test that shows a second
    // page disposes of the first one beforehand. The reports and the count of returns carry on
    // from one page to the next.
    EmbeddedWebViewPage* show(
        const ResourcesWebViewPanelArguments& made, EmbeddedWebViewPageOptions options)
    {
        webPage = new EmbeddedWebViewPage(made, std::move(options), &area);
        QObject::connect(webPage, &EmbeddedWebViewPage::navigationStateChanged, &area,
            [this](const WebViewDestinationNavigationState& state) { reports.push_back(state); });
        QObject::connect(
            webPage, &EmbeddedWebViewPage::returnToPageRequested, &area, [this] { ++returns; });
        // The area has no layout, so the page gets its size here; some tests give it another one
        // afterwards.
        webPage->setGeometry(area.rect());
        webPage->show();
        return webPage;
    }

    // A script's value in the page's own world.
    QVariant evaluateInPage(const QString& script)
    {
        // Shared with the callback because the answer may arrive after the wait has given up; a
        // plain local would be gone by then. The outer optional tells "not answered yet" from an
        // answer that is itself an invalid QVariant, such as a script without a value.
        auto result = std::make_shared<std::optional<QVariant>>();
        webPage->controller()->runJavaScript(
            script, [result](const QVariant& value) { *result = value; });
        if (!waitFor([&] { return result->has_value(); }, waitLimitMs))
            ADD_FAILURE() << "the page did not answer " << script.toStdString();
        // After a timeout the failure is recorded and the caller gets an invalid QVariant, which
        // reads as 0, false or an empty list.
        return result->value_or(QVariant());
    }

    // The page has drawn two frames since it loaded: before its first frame reaches the screen,
    // the renderer drops the clicks it is sent.
    bool paintedSinceLoad()
    {
        // The first callback runs before one frame is drawn and the nested one before the next, so
        // the value 2 means a whole frame lies between them. The counter is reset first, so that a
        // second call on the same document does not pass on an old value. The closing true gives
        // the script a plain result at once, without waiting for the frames.
        evaluateInPage(QStringLiteral("window.testFramesDrawn = 0;"
                                      "requestAnimationFrame(() => requestAnimationFrame(() =>"
                                      " window.testFramesDrawn = 2)); true"));
        return waitFor(
            [&] { return evaluateInPage(QStringLiteral("window.testFramesDrawn")).toInt() == 2; },
            waitLimitMs);
    }

    // The page is loaded, shows neither spinner, bar nor card, and its page script is ready.
    bool settledWithoutError()
    {
        // The conditions change at different moments, so they are tested together until they hold
        // at the same time. The page must have a web view: without one navigation() is null.
        return waitFor(
            [&] {
                return !webPage->isLoading() && !webPage->spinner()->isVisible()
                    && !webPage->progressBar()->isVisible() && !webPage->errorCard()->isVisible()
                    && webPage->navigation()->isReady();
            },
            waitLimitMs);
    }

    // A failed load ends loading too, so tests that expect success check lastError() or the title
    // afterwards.
    bool waitUntilLoaded()
    {
        return waitFor([&] { return !webPage->isLoading(); }, waitLimitMs);
    }

    QString errorDescription() const { return webPage->errorCard()->description()->text(); }

    // Declared first and therefore destroyed last: the two channels below are registered with one
    // of these ends.
    std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> ends
        = BinaryMessenger::createPair();
    // Has to stay above the channels, whose initialisers use it to find the web view a message is
    // about.
    std::shared_ptr<WebEngineViewFactory> factory = std::make_shared<WebEngineViewFactory>();
    WebViewZoomChannel zoomChannel {webViewLookupThrough(factory)};
    WebViewMediaChannel mediaChannel {webViewLookupThrough(factory)};
    // Serves the same paths twice: plainUrl() gives a plain http address, and url() an https one
    // whose certificate the engine does not accept.
    HttpsTestServer server;
    QWidget area;
    SnackMessageHost snackHost {&area};
    // A child of area, replaced by show(). Tests that delete the page themselves set this to null
    // or assign a new page straight away, so that the destructor does not delete it twice.
    EmbeddedWebViewPage* webPage = nullptr;
    EmbeddedWebViewPageOptions webPageOptions; // as the application composes them
    std::vector<WebViewDestinationNavigationState> reports;
    int returns = 0;
};

} // namespace

TEST_F(EmbeddedWebViewPageTest, LoadsWithTheBridgeAndReportsItsObjects)
{
    server.setResponse(QStringLiteral("/a"), HttpTestResponse::html(page("A")));
    show(arguments(server.plainUrl(QStringLiteral("/a"))));
    ASSERT_TRUE(waitUntilLoaded());
    EXPECT_FALSE(webPage->lastError());
    EXPECT_FALSE(webPage->progressBar()->isVisible());
    EXPECT_FALSE(webPage->spinner()->isVisible());
    EXPECT_FALSE(webPage->errorCard()->isVisible());
    // The page script is injected after the load.
    ASSERT_TRUE(waitFor([&] { return webPage->navigation()->isReady(); }, waitLimitMs));
    // The report may come later than the end of the load, so it is waited for before back() is
    // used; on an empty vector that would be undefined.
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }, waitLimitMs));
    const WebViewDestinationNavigationState& last = reports.back();
    EXPECT_EQ(last.destination, 103);
    // The report carries pointers to the page's own objects, so identity is compared and not
    // contents.
    EXPECT_EQ(last.navigation, webPage->navigation());
    EXPECT_EQ(last.zoomTarget, webPage->zoomTarget());
    EXPECT_EQ(last.controller, webPage->controller());
    EXPECT_FALSE(last.canGoBack);
    // The host was asked to let the user zoom this view.
    EXPECT_TRUE(waitFor([&] { return zoomChannel.isEnabled(webPage->webView()); }, waitLimitMs));
}

// Counts the frames a widget is drawn in.
class PaintCounter : public QObject
{
public:
    // The counter is a child of the widget it watches, so it is removed together with it.
    explicit PaintCounter(QWidget* widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false below lets the event go on to the widget, which is painted as usual.
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Making the first web view starts the web engine, which takes seconds: a page is drawn,
// loading, before its view is made, whether it is built before its window is shown or put into
// a window already on screen (as the program puts the shell into its shown window).
TEST_F(EmbeddedWebViewPageTest, TheViewIsMadeAfterTheWindowsFirstFrame)
{
    server.setResponse(QStringLiteral("/a"), HttpTestResponse::html(page("A")));
    struct Case
    {
        const char* name;
        bool windowShownFirst;
    };
    for (const Case& c : {Case {"built before the window is shown", false},
             Case {"put into a window on screen", true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(640, 480);
        if (c.windowShownFirst) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));
        }
        auto tree = std::make_unique<QWidget>();
        tree->resize(640, 480);
        int made = 0;
        // Stays -1 until the builder runs. It becomes 0 when the view is made inside the page's
        // constructor, before a counter exists, or before the first paint; either would fail the
        // check for more than 0 below.
        int paintsWhenMade = -1;
        bool exposedWhenMade = false;
        PaintCounter* counter = nullptr;
        EmbeddedWebViewPageOptions options = webPageOptions;
        // Notes the state of the window at the moment the view is made, then passes on to the
        // builder the application uses, so the view itself is the usual one. The fixture's options
        // are left unchanged because only the copy gets this builder.
        options.controllerBuilder = [&](QWidget* parent) {
            ++made;
            paintsWhenMade = counter ? counter->paints : 0;
            // The window handle is null until the native window has been created, hence the first
            // half of the test.
            exposedWhenMade = window.windowHandle() && window.windowHandle()->isExposed();
            return webPageOptions.controllerBuilder(parent);
        };
        auto* built = new EmbeddedWebViewPage(
            arguments(server.plainUrl(QStringLiteral("/a"))), std::move(options), tree.get());
        counter = new PaintCounter(built);
        built->setGeometry(tree->rect());
        // Checked before the event loop runs again: the page is already loading and has no view
        // yet. The tree is not shown, so isVisible() would be false for the spinner and the bar;
        // isVisibleTo() asks whether they would show along with the page.
        EXPECT_TRUE(built->isLoading());
        EXPECT_FALSE(built->webView());
        EXPECT_TRUE(built->spinner()->isVisibleTo(built));
        EXPECT_TRUE(built->progressBar()->isVisibleTo(built));

        // The builder's tree goes into the window.
        tree->setParent(&window);
        // The window now owns the tree, so the unique_ptr lets go of it to avoid a second
        // deletion. The explicit show() is needed because a widget given a new parent is hidden by
        // setParent().
        tree.release()->show();
        if (!c.windowShownFirst)
            window.show();
        // The count must be exactly 1: a builder that ran twice would make this wait fail.
        ASSERT_TRUE(waitFor([&] { return made == 1; }, waitLimitMs));
        EXPECT_TRUE(exposedWhenMade);
        EXPECT_GT(paintsWhenMade, 0);
        ASSERT_TRUE(waitFor([&] { return !built->isLoading(); }, waitLimitMs));
        EXPECT_FALSE(built->lastError());
        EXPECT_TRUE(built->webView()->isVisible());
        EXPECT_EQ(built->controller()->url(), server.plainUrl(QStringLiteral("/a")));
    }
}

TEST_F(EmbeddedWebViewPageTest, TopBarRunsIndeterminatelyAtZeroAndHundred)
{
    HttpTestResponse stalled;
    // The response does not finish, so the load stays open and the bar remains up while the test
    // feeds in its own progress values.
    stalled.stall = true;
    server.setResponse(QStringLiteral("/slow"), stalled);
    show(arguments(server.plainUrl(QStringLiteral("/slow"))));
    struct Case
    {
        int progress;
        bool determinate;
    };
    for (const Case& c :
        {Case {0, false}, Case {1, true}, Case {50, true}, Case {99, true}, Case {100, false}}) {
        SCOPED_TRACE(c.progress);
        webPage->handleProgress(c.progress);
        ASSERT_TRUE(webPage->progressBar()->isVisible());
        // A progress bar with a maximum of 0 is drawn by Qt as a busy bar without a value.
        // Progress 0 and 100 must give that form, while 1, 50 and 99 must show their number.
        EXPECT_EQ(webPage->progressBar()->maximum() > 0, c.determinate);
        if (c.determinate) {
            EXPECT_EQ(webPage->progressBar()->value(), c.progress);
        }
    }
}

TEST_F(EmbeddedWebViewPageTest, CancelledLoadShowsNoCardAndKeepsTheSpinner)
{
    HttpTestResponse stalled;
    stalled.stall = true;
    server.setResponse(QStringLiteral("/slow"), stalled);
    show(arguments(server.plainUrl(QStringLiteral("/slow"))));
    WebResourceError cancelled;
    cancelled.type = WebResourceErrorType::cancelled;
    cancelled.code = -3;
    // The error is handed straight to the page. As the server holds the request open, nothing else
    // ends this load, and the state below is the handler's own result.
    webPage->handleWebResourceError(cancelled);
    EXPECT_TRUE(webPage->isLoading());
    EXPECT_TRUE(webPage->spinner()->isVisible());
    EXPECT_FALSE(webPage->errorCard()->isVisible());
    EXPECT_FALSE(webPage->lastError());
}

TEST_F(EmbeddedWebViewPageTest, RefusedPortShowsTheCardWithTheEntrysTexts)
{
    show(arguments(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()))));
    ASSERT_TRUE(waitFor([&] { return webPage->errorCard()->isVisible(); }, waitLimitMs));
    EXPECT_FALSE(webPage->isLoading());
    EXPECT_FALSE(webPage->spinner()->isVisible());
    EXPECT_FALSE(webPage->progressBar()->isVisible());
    EXPECT_EQ(
        webPage->errorCard()->title()->text(), QStringLiteral("The Lumenhall is unavailable"));
    // The title comes from the page's arguments, but the description is the one for this kind of
    // error and not the arguments' unavailableDescription.
    EXPECT_EQ(errorDescription(), QStringLiteral("Could not connect to the server."));
    EXPECT_EQ(webPage->errorCard()->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_EQ(
        webPage->errorCard()->openInBrowserButton()->text(), QStringLiteral("Open in Browser"));
}

TEST_F(EmbeddedWebViewPageTest, UntrustedCertificateShowsTheDateAndTimeHint)
{
    server.setResponse(QStringLiteral("/secure"), HttpTestResponse::html(page("Secure")));
    show(arguments(server.url(QStringLiteral("/secure"))));
    ASSERT_TRUE(waitFor([&] { return webPage->errorCard()->isVisible(); }, waitLimitMs));
    // Asserted and not just expected, because the next lines look into the error.
    ASSERT_TRUE(webPage->lastError());
    EXPECT_EQ(webPage->lastError()->type, WebResourceErrorType::failedSslHandshake);
    // The hint follows the error's own text, so just the end of the description is compared.
    EXPECT_TRUE(errorDescription().endsWith(webResourceDateAndTimeHint()))
        << errorDescription().toStdString();
    EXPECT_EQ(webPage->lastError()->url, server.url(QStringLiteral("/secure")));
}

TEST_F(EmbeddedWebViewPageTest, RetryAfterTheServerComesUpLoadsThePage)
{
    const quint16 port = closedPort();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/later").arg(port));
    show(arguments(url));
    ASSERT_TRUE(waitFor([&] { return webPage->errorCard()->isVisible(); }, waitLimitMs));

    // Takes the very port that refused the first load, so the retry can succeed without a change
    // of address.
    LateServer late(port, page("Up at last"));
    ASSERT_TRUE(late.isListening());
    QTest::mouseClick(webPage->errorCard()->retryButton(), Qt::LeftButton);
    // Both changes happen within the click itself: the card makes way for the loading state before
    // the server has answered.
    EXPECT_TRUE(webPage->isLoading());
    EXPECT_FALSE(webPage->errorCard()->isVisible());
    // The title proves that the late server's document arrived; the end of loading alone would
    // also follow a second failure.
    ASSERT_TRUE(
        waitFor([&] { return webPage->controller()->title() == QStringLiteral("Up at last"); },
            waitLimitMs));
    ASSERT_TRUE(waitUntilLoaded());
    EXPECT_FALSE(webPage->lastError());
    EXPECT_EQ(webPage->controller()->url(), url);
}

TEST_F(EmbeddedWebViewPageTest, FailedPageAddressFallsBackToTheCurrentThenTheStartAddress)
{
    server.setResponse(QStringLiteral("/start"), HttpTestResponse::html(page("Start")));
    const QUrl start = server.plainUrl(QStringLiteral("/start"));
    show(arguments(start));
    ASSERT_TRUE(waitUntilLoaded());
    // Hands the page an error for a chosen address without a real failed load, so the view stays
    // on the document it has.
    const auto fail = [&](const QString& url) {
        WebResourceError error;
        error.code = -102;
        error.type = WebResourceErrorType::connection;
        error.url = QUrl(url);
        webPage->handleWebResourceError(error);
    };
    struct Case
    {
        const char* failing;
        QUrl expected;
    };
    // An http or https address with a host is taken as it is. A different scheme, a missing host
    // and an empty address are passed over in favour of the view's current address, which at this
    // point is the start address.
    const Case whileOnAWebPage[] = {
        {"https://other.example/x", QUrl(QStringLiteral("https://other.example/x"))},
        {"ftp://files.example/x", start},
        {"http:/no-host", start},
        {"", start},
    };
    for (const Case& c : whileOnAWebPage) {
        SCOPED_TRACE(c.failing);
        fail(QString::fromLatin1(c.failing));
        EXPECT_EQ(webPage->failedPageUri(), c.expected);
    }
    // On a document that is not a web address, the start address.
    QSignalSpy loaded(webPage->controller(), &QWebEnginePage::loadFinished);
    webPage->controller()->setHtml(QStringLiteral("<p>local</p>"));
    ASSERT_TRUE(loaded.wait(waitLimitMs));
    // Neither the failing data address nor the document set by setHtml() is a web address, so the
    // last choice, the start address, is left.
    fail(QStringLiteral("data:text/plain,x"));
    EXPECT_EQ(webPage->failedPageUri(), start);

    // Open in Browser opens the same address; a refusal says so.
    std::vector<QUrl> opened;
    // The first page goes when the event loop next runs; clearing the pointer keeps the fixture
    // from deleting it again.
    webPage->deleteLater();
    webPage = nullptr;
    EmbeddedWebViewPageOptions options = webPageOptions;
    // Records the address and answers false, which the page must take as a refusal by the device.
    options.externalUrlLauncher = [&opened](QUrl url) -> QCoro::Task<bool> {
        opened.push_back(url);
        co_return false;
    };
    show(arguments(start), options);
    ASSERT_TRUE(waitUntilLoaded());
    fail(QStringLiteral("https://other.example/y"));
    QTest::mouseClick(webPage->errorCard()->openInBrowserButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackHost.isShowingMessage(); }, waitLimitMs));
    // The message carries the address on its second line, so the user still has it when nothing
    // opened.
    EXPECT_EQ(snackHost.currentText(),
        QStringLiteral("Unable to open the link on this device.\nhttps://other.example/y"));
    EXPECT_EQ(opened, std::vector<QUrl>({QUrl(QStringLiteral("https://other.example/y"))}));
}

TEST_F(EmbeddedWebViewPageTest, ReportsCollapseWithinAFrameAndFollowTheGeneration)
{
    server.setResponse(QStringLiteral("/a"), HttpTestResponse::html(page("A")));
    // The page starts inactive, so that becoming active can be tried as a separate change at the
    // end.
    ResourcesWebViewPanelArguments made = arguments(server.plainUrl(QStringLiteral("/a")), false);
    show(made);
    ASSERT_TRUE(waitUntilLoaded());
    // A generation change while hidden gives a report under the new generation; it comes
    // after everything the load asked for.
    made.generation = 1;
    webPage->reconfigure(made);
    // Once the report with generation 1 is there, the reports of the load have been delivered too,
    // and the list can be cleared without stray ones turning up in the count below.
    ASSERT_TRUE(
        waitFor([&] { return !reports.empty() && reports.back().generation == 1; }, waitLimitMs));
    reports.clear();

    // Two changes in one frame: one report, with the newer generation.
    made.generation = 2;
    webPage->reconfigure(made);
    made.generation = 3;
    // No events are processed between the two calls, so they fall into the same frame. Generation
    // 2 must not appear in a report of its own.
    webPage->reconfigure(made);
    // Waiting for the collapsed report here puts the next change into another frame; without the
    // wait, the three changes could end in a single report.
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }, waitLimitMs));
    // Becoming active reports again, in a later frame.
    made.isActive = true;
    webPage->reconfigure(made);
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 2; }, waitLimitMs));
    // Exactly two: generations 2 and 3 made one report, and becoming active made the other. Being
    // an assertion, it also guards the indexing below.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].generation, 3);
    EXPECT_EQ(reports[1].generation, 3);
}

TEST_F(EmbeddedWebViewPageTest, GoBackAndForwardWalkTheViewsHistory)
{
    server.setResponse(
        QStringLiteral("/a"), HttpTestResponse::html(page("A", "<a id='next' href='/b'>next</a>")));
    server.setResponse(QStringLiteral("/b"), HttpTestResponse::html(page("B")));
    show(arguments(server.plainUrl(QStringLiteral("/a"))));
    ASSERT_TRUE(waitUntilLoaded());
    webPage->controller()->load(server.plainUrl(QStringLiteral("/b")));
    // The history now holds /a and /b with the view on the second entry, so back is possible and
    // forward is not.
    ASSERT_TRUE(waitFor(
        [&] { return !reports.empty() && reports.back().canGoBack && !webPage->isLoading(); },
        waitLimitMs));
    EXPECT_FALSE(reports.back().canGoForward);

    // The step is taken through the report's own function, as the owner of the page would do it,
    // and not through the view's history.
    awaitTask(reports.back().goBack(), waitLimitMs);
    ASSERT_TRUE(waitFor(
        [&] {
            // The address and the two flags are tested together because the report that carries
            // the flags can arrive after the address has changed. Calling back() inside the test
            // reads the newest report on each attempt.
            return webPage->controller()->url() == server.plainUrl(QStringLiteral("/a"))
                && reports.back().canGoForward && !reports.back().canGoBack;
        },
        waitLimitMs));

    awaitTask(reports.back().goForward(), waitLimitMs);
    ASSERT_TRUE(waitFor(
        [&] {
            return webPage->controller()->url() == server.plainUrl(QStringLiteral("/b"))
                && reports.back().canGoBack && !reports.back().canGoForward;
        },
        waitLimitMs));
    // At the end of the history, going forward does nothing.
    awaitTask(reports.back().goForward(), waitLimitMs);
    // Indices count from 0, so 1 is still /b, the last of the two entries.
    EXPECT_EQ(webPage->controller()->history()->currentItemIndex(), 1);
}

TEST_F(EmbeddedWebViewPageTest, PlayingMediaIsPausedWhenThePageIsHidden)
{
    show(arguments(QUrl::fromLocalFile(QStringLiteral(VELORAN_TEST_FIXTURES "/web/media.html"))));
    ASSERT_TRUE(waitUntilLoaded());
    // The web engine takes its mouse and keyboard input in the view's focus proxy; clicks sent to
    // the view itself would not reach the page.
    QWidget* input = webPage->webView()->focusProxy();
    ASSERT_TRUE(input);
    // A real click counts as a user's action, and the fixture page announces in its title that the
    // sound has started.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(waitFor(
        [&] { return webPage->controller()->title() == QStringLiteral("playing"); }, waitLimitMs));

    // A copy of the arguments in use, so that nothing but isActive differs when the page is
    // reconfigured.
    ResourcesWebViewPanelArguments hidden = webPage->arguments();
    hidden.isActive = false;
    webPage->hide();
    webPage->reconfigure(hidden);
    // Muting and pausing are checked one after the other: the view must fall silent, and the
    // element must also really be paused.
    ASSERT_TRUE(waitFor([&] { return webPage->controller()->isAudioMuted(); }, waitLimitMs));
    auto paused = std::make_shared<std::optional<bool>>();
    ASSERT_TRUE(waitFor(
        [&] {
            // Each attempt asks again and returns the latest answer that has arrived, which may
            // belong to an earlier attempt. The shared pointer keeps the place for late answers
            // alive.
            webPage->controller()->runJavaScript(QStringLiteral("sound.paused"),
                [paused](const QVariant& value) { *paused = value.toBool(); });
            return paused->value_or(false);
        },
        waitLimitMs));
    // Paused for sure: no message.
    awaitTask(webPageOptions.mediaController->resume(webPage->controller()), waitLimitMs);
    EXPECT_FALSE(snackHost.isShowingMessage());

    // Shown again, it may be heard again (it does not restart).
    hidden.isActive = true;
    webPage->show();
    webPage->reconfigure(hidden);
    // Checked without waiting: the sound is given back within reconfigure().
    EXPECT_FALSE(webPage->controller()->isAudioMuted());
}

TEST_F(EmbeddedWebViewPageTest, PlayersInFramesOfOtherOriginsArePausedWhenThePageIsHidden)
{
    show(arguments(
        QUrl::fromLocalFile(QStringLiteral(VELORAN_TEST_FIXTURES "/web/media_in_frame.html"))));
    ASSERT_TRUE(waitUntilLoaded());
    QWidget* input = webPage->webView()->focusProxy();
    ASSERT_TRUE(input);
    const auto title = [&] { return webPage->controller()->title(); };
    ASSERT_TRUE(waitFor(
        [&] {
            // The frame may not be ready for input at the first click, so the click is repeated
            // until the title changes. The inner wait of 500 ms gives a click time to work before
            // another is sent.
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
            return waitFor([&] { return title() == QStringLiteral("frame playing"); }, 500);
        },
        waitLimitMs))
        << "the frame never played: " << title().toStdString();

    ResourcesWebViewPanelArguments hidden = webPage->arguments();
    hidden.isActive = false;
    webPage->hide();
    webPage->reconfigure(hidden);
    // The title tells what happens in the frame, since a script run in the top document cannot
    // look into a frame of another origin.
    EXPECT_TRUE(waitFor([&] { return title() == QStringLiteral("frame paused"); }, waitLimitMs))
        << "the frame still plays";
    // Paused for sure: no message.
    awaitTask(webPageOptions.mediaController->resume(webPage->controller()), waitLimitMs);
    EXPECT_FALSE(snackHost.isShowingMessage());
}

TEST_F(EmbeddedWebViewPageTest, MediaMessageOnlyWhileStillHiddenTheSameWay)
{
    // The host never answers: each pause ends when its wait runs out.
    FakeHostChannelPair host(QString::fromLatin1(PlatformWebViewMediaController::channelName));
    // An empty optional stands for no reply, so the pause cannot be confirmed by the host.
    host.reply = [](const MethodCall&) { return std::optional<MethodResult>(); };
    PlatformWebViewMediaController::Options mediaOptions;
    PluginRegistry platform;
    // A registry of its own with the fixture's factory: the views are the same as elsewhere, while
    // the media requests go to the silent host above.
    platform.registerPlugin(webViewFactoryPluginKey, std::shared_ptr<WebViewFactory>(factory));
    mediaOptions.service = composedWebViewServiceOptions(platform, host.applicationEnd());
    // The page says one element plays on.
    mediaOptions.runScript
        = [](QWebEnginePage*, QString) -> QCoro::Task<QVariant> { co_return QVariant(1); };
    // Short, because the message is due once this wait has run out.
    mediaOptions.timeout = std::chrono::milliseconds(100);
    auto media = std::make_shared<PlatformWebViewMediaController>(mediaOptions);
    EmbeddedWebViewPageOptions options = webPageOptions;
    options.mediaController = media;
    server.setResponse(QStringLiteral("/a"), HttpTestResponse::html(page("A")));
    show(arguments(server.plainUrl(QStringLiteral("/a"))), options);
    ASSERT_TRUE(waitUntilLoaded());

    // Hidden and shown again before the pause completes: nothing.
    ResourcesWebViewPanelArguments made = webPage->arguments();
    made.isActive = false;
    // Both changes come before the event loop runs again, so the pause is still waiting for its
    // answer when the page becomes active. Its late result then no longer fits the page's state
    // and must stay silent.
    webPage->reconfigure(made);
    made.isActive = true;
    webPage->reconfigure(made);
    awaitTask(media->resume(webPage->controller()), waitLimitMs);
    EXPECT_FALSE(snackHost.isShowingMessage());

    // Hidden for good: the message, whose action returns to the page.
    made.isActive = false;
    webPage->reconfigure(made);
    ASSERT_TRUE(waitFor([&] { return snackHost.isShowingMessage(); }, waitLimitMs));
    EXPECT_EQ(snackHost.currentText(),
        QStringLiteral("Audio or video in The Lumenhall may still be playing."));
    // The button is looked up through the host and kept: the last check in this test uses the same
    // one again.
    auto* action = snackHost.findChild<QPushButton*>();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), QStringLiteral("Go Back"));
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(returns, 1);

    // A page whose return nobody follows only tells.
    made.offersReturnToPage = false;
    // The page has to become active first, because a change from active to inactive is what starts
    // another pause.
    made.isActive = true;
    webPage->reconfigure(made);
    // Removes the first message; otherwise the wait below would be met by the old one.
    snackHost.clearMessages();
    ASSERT_FALSE(snackHost.isShowingMessage());
    made.isActive = false;
    webPage->reconfigure(made);
    ASSERT_TRUE(waitFor([&] { return snackHost.isShowingMessage(); }, waitLimitMs));
    EXPECT_EQ(snackHost.currentText(),
        QStringLiteral("Audio or video in The Lumenhall may still be playing."));
    // The same text appears, but the action is explicitly hidden, since a request to return would
    // have no receiver.
    EXPECT_TRUE(action->isHidden());
}

// A page given nothing does without: no web view of the run's plug-in, no opener, and the
// Open in Browser button of its unsupported panel only says that the link did not open.
TEST_F(EmbeddedWebViewPageTest, WithoutOptionsThePageReachesForNothingOfTheRun)
{
    // No response was set for this address and none is needed: without a web view nothing is
    // requested.
    show(arguments(server.plainUrl(QStringLiteral("/a"))), EmbeddedWebViewPageOptions {});
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }, waitLimitMs));
    ASSERT_TRUE(webPage->unsupportedPanel());
    EXPECT_TRUE(webPage->unsupportedPanel()->isVisible());
    EXPECT_FALSE(webPage->webView());
    EXPECT_FALSE(webPage->zoomTarget());
    QTest::mouseClick(webPage->unsupportedPanel()->openInBrowserButton(), Qt::LeftButton);
    // With no launcher to ask, the click ends in the same kind of message as a refused one.
    EXPECT_TRUE(waitFor([&] { return snackHost.isShowingMessage(); }, waitLimitMs));
}

TEST_F(EmbeddedWebViewPageTest, WithoutAWebViewTheUnsupportedPanelOpensTheStartAddress)
{
    std::vector<QUrl> opened;
    EmbeddedWebViewPageOptions options = webPageOptions;
    // Says no although the fixture's factory could make a view, so the panel must follow this
    // function and not the plug-in.
    options.isWebViewAvailable = [] { return false; };
    options.externalUrlLauncher = [&opened](QUrl url) -> QCoro::Task<bool> {
        opened.push_back(url);
        co_return true;
    };
    show(arguments(QUrl(QStringLiteral("https://lumenhall.example/community"))), options);
    ASSERT_TRUE(webPage->unsupportedPanel());
    EXPECT_TRUE(webPage->unsupportedPanel()->isVisible());
    EXPECT_FALSE(webPage->controller());
    EXPECT_FALSE(webPage->isLoading());
    EXPECT_FALSE(webPage->navigation());
    const auto* message
        = webPage->unsupportedPanel()->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(),
        QStringLiteral("Embedded web browser is currently not supported on macOS."));

    // A report is sent even without a view; its controller and navigation are null, which the
    // receiver has to expect.
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }, waitLimitMs));
    EXPECT_EQ(reports.back().controller, nullptr);
    EXPECT_EQ(reports.back().navigation, nullptr);

    QTest::mouseClick(webPage->unsupportedPanel()->openInBrowserButton(), Qt::LeftButton);
    // Compared straight after the click, so the launcher is called within it. Its answer of true
    // means that no message follows.
    EXPECT_EQ(
        opened, std::vector<QUrl>({QUrl(QStringLiteral("https://lumenhall.example/community"))}));
    EXPECT_FALSE(snackHost.isShowingMessage());
}

// The engine ends a navigation that loads no document with a stop, as it ends one that a newer
// navigation replaces: the page stays as it was, loaded, with its bridge.
TEST_F(EmbeddedWebViewPageTest, LinksThatLoadNoDocumentEndTheLoad)
{
    serveHostileWebPages(server);
    const QUrl links = hostileWebPageUrl(server, QStringLiteral("links.html"));
    std::vector<QUrl> opened;
    EmbeddedWebViewPageOptions options = webPageOptions;
    options.externalUrlLauncher = [&opened](QUrl url) -> QCoro::Task<bool> {
        opened.push_back(url);
        co_return true;
    };
    show(arguments(links), options);
    ASSERT_TRUE(settledWithoutError());
    for (const char* id : {"mail", "no-content", "download", "unknown-scheme"}) {
        SCOPED_TRACE(id);
        int stops = 0;
        // Counts the stops of this link alone. It starts before the click so that a quick stop is
        // not missed, and it is disconnected below while the counter it refers to still exists.
        const QMetaObject::Connection watch = QObject::connect(webPage->controller(),
            &QWebEnginePage::loadingChanged, webPage, [&stops](const QWebEngineLoadingInfo& info) {
                if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
                    ++stops;
            });
        // A click made by a script does not count as a user's action, which is why these links may
        // not even show a message.
        evaluateInPage(QStringLiteral("document.getElementById('%1').click(); true")
                           .arg(QString::fromLatin1(id)));
        ASSERT_TRUE(waitFor([&] { return stops > 0; }, waitLimitMs));
        QObject::disconnect(watch);
        // Settled means more than stopped: the spinner, the bar and the card are hidden, and the
        // bridge of the unchanged document is still ready.
        EXPECT_TRUE(settledWithoutError());
        EXPECT_FALSE(webPage->lastError());
        EXPECT_EQ(webPage->controller()->url(), links);
    }
    // Nothing left the window, and links a script followed say nothing.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(snackHost.isShowingMessage());

    // A load that a newer one replaces is only cancelled: the newer one ends it.
    server.setResponse(QStringLiteral("/slow"), [] {
        HttpTestResponse stalled;
        stalled.stall = true;
        return stalled;
    }());
    server.setResponse(QStringLiteral("/next"), HttpTestResponse::html(page("Next")));
    // The timer belongs to the document on show, which stays in place because /slow never answers.
    // After 200 ms it starts the second navigation while the first is still under way.
    evaluateInPage(QStringLiteral("location.href = '/slow'; setTimeout(function () {"
                                  " location.href = '/next'; }, 200); true"));
    // Waits for the new title first, because the old document could still read as settled.
    ASSERT_TRUE(waitFor(
        [&] { return webPage->controller()->title() == QStringLiteral("Next"); }, waitLimitMs));
    EXPECT_TRUE(settledWithoutError());
}

namespace {

// Takes the addresses the desktop would be asked to open, in place of its programs.
class DesktopOpenRecorder : public QObject
{
    Q_OBJECT

public:
    // The handlers apply to the whole process, so the destructor takes them back, scheme by
    // scheme; otherwise later tests would call an object that is gone.
    explicit DesktopOpenRecorder(QStringList schemes)
        : m_schemes(std::move(schemes))
    {
        for (const QString& scheme : std::as_const(m_schemes))
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~DesktopOpenRecorder() override
    {
        for (const QString& scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
    }

    std::vector<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, so it has to remain a slot of a class with
    // Q_OBJECT. That macro, in a source file, is also why the .moc file is included at the end.
    void open(const QUrl& url) { opened.push_back(url); }

private:
    QStringList m_schemes;
};

} // namespace

// The user's click on a link that needs another program opens nothing outside the window: the
// page stays, and a message shows the address to copy.
TEST_F(EmbeddedWebViewPageTest, ALinkToAnotherProgramShowsItsAddressToCopy)
{
    serveHostileWebPages(server);
    const QUrl links = hostileWebPageUrl(server, QStringLiteral("links.html"));
    // Covers the schemes of the links in the table below, so an address that did reach the desktop
    // would be recorded here and start no program.
    DesktopOpenRecorder desktop(
        {QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("veloran-unknown")});
    std::vector<QUrl> launched;
    QStringList logged;
    EmbeddedWebViewPageOptions options = webPageOptions;
    options.externalUrlLauncher = [&launched](QUrl url) -> QCoro::Task<bool> {
        launched.push_back(url);
        co_return true;
    };
    options.log = [&logged](const QString& message, const QString&) { logged.append(message); };
    show(arguments(links), options);
    ASSERT_TRUE(settledWithoutError());
    // The clicks below are real mouse events, which the renderer drops until the page has been
    // drawn.
    ASSERT_TRUE(paintedSinceLoad());
    const struct
    {
        const char* id;
        const char* address;
    } cases[] = {
        {"mail", "mailto:support@veloran.example?subject=Hello"},
        {"telephone", "tel:+15550100"},
        {"unknown-scheme", "veloran-unknown:open"},
        {"mail-new-window", "mailto:news@veloran.example"},
    };
    for (const auto& link : cases) {
        SCOPED_TRACE(link.id);
        const QString address = QString::fromLatin1(link.address);
        // Clears the message of the previous link, which would otherwise satisfy the wait for this
        // one.
        snackHost.clearMessages();
        // Gives a point inside the link: 5 pixels from its left edge and half way down. A box at
        // left 8 and top 40 with a height of 18 gives 13 and 49. The script's array arrives as a
        // list of variants.
        const QVariantList box = evaluateInPage(
            QStringLiteral("var r = document.getElementById('%1').getBoundingClientRect();"
                           "[r.left + 5, r.top + r.height / 2]")
                .arg(QString::fromLatin1(link.id)))
                                     .toList();
        QTest::mouseClick(webPage->webView()->focusProxy(), Qt::LeftButton, {},
            QPoint(box.value(0).toInt(), box.value(1).toInt()));
        ASSERT_TRUE(waitFor([&] { return snackHost.isShowingMessage(); }, waitLimitMs));
        EXPECT_EQ(snackHost.currentText(), unopenedTargetText(unopenedLinkText(), address));
        auto* copy = snackHost.findChild<QPushButton*>(QStringLiteral("snackAction"));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
        QTest::mouseClick(copy, Qt::LeftButton);
        // The clipboard gets the bare address, without the sentence that surrounds it in the
        // message.
        EXPECT_EQ(QApplication::clipboard()->text(), address);
        // Filtering by this link's address leaves out the lines of the earlier ones, so the
        // expected count stays 1 in each round.
        EXPECT_EQ(logged.filter(address).size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(settledWithoutError());
        EXPECT_FALSE(webPage->lastError());
        EXPECT_EQ(webPage->controller()->url(), links);
    }
    // There are two ways out of the window, the desktop's handlers and the page's launcher, and
    // neither may have been used.
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_TRUE(launched.empty());
}

// Closes every modal box a page opens with a nested event loop, and counts them.
class ModalBoxCloser : public QObject
{
public:
    ModalBoxCloser()
    {
        m_timer.setInterval(50);
        // A modal box runs an event loop of its own, in which this timer still fires. Without it,
        // a dialog that did appear would hold up the test for good; this way it is closed and
        // shows up in the count.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++closed;
                modal->close();
            }
        });
        m_timer.start();
    }
    int closed = 0;

private:
    QTimer m_timer;
};

TEST_F(EmbeddedWebViewPageTest, JavaScriptDialogsAreNotShownAndLoggedOnce)
{
    serveHostileWebPages(server);
    server.setResponse(QStringLiteral("/next"), HttpTestResponse::html(page("Next")));
    ModalBoxCloser boxes;
    QStringList logged;
    EmbeddedWebViewPageOptions options = webPageOptions;
    options.log = [&logged](const QString& message, const QString&) { logged.append(message); };
    show(arguments(hostileWebPageUrl(server, QStringLiteral("alerts.html"))), options);
    ASSERT_TRUE(settledWithoutError());
    // Alerts return, confirms answer false, prompts null: the page went on loading.
    EXPECT_EQ(webPage->controller()->title(), QStringLiteral("Alerts: confirm=false prompt=null"));
    // Waits until the page has asked at least five times, so that the single log line checked
    // below really stands for many dialogs.
    ASSERT_TRUE(waitFor(
        [&] { return evaluateInPage(QStringLiteral("window.alertsAsked || 0")).toInt() >= 5; },
        waitLimitMs));
    EXPECT_EQ(boxes.closed, 0);
    EXPECT_EQ(logged.filter(QStringLiteral("dialogs are not shown")).size(), 1)
        << logged.join(QLatin1Char('\n')).toStdString();

    // Leaving never asks, also after the user has used the page.
    QTest::mouseClick(webPage->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
    webPage->controller()->load(server.plainUrl(QStringLiteral("/next")));
    ASSERT_TRUE(waitFor(
        [&] { return webPage->controller()->title() == QStringLiteral("Next"); }, waitLimitMs));
    EXPECT_EQ(boxes.closed, 0);
}

// What the page's bridge refuses is written where the page writes, not elsewhere in the run.
TEST_F(EmbeddedWebViewPageTest, TheBridgesRefusalsAreLoggedByThePage)
{
    server.setResponse(QStringLiteral("/a"), HttpTestResponse::html(page("A")));
    QStringList logged;
    EmbeddedWebViewPageOptions options = webPageOptions;
    options.log = [&logged](const QString& message, const QString&) { logged.append(message); };
    show(arguments(server.plainUrl(QStringLiteral("/a"))), options);
    ASSERT_TRUE(settledWithoutError());
    // One character over the limit, the shortest message that must be refused. It goes straight to
    // the bridge, without the help of a page script.
    webPage->navigation()->handleMessage(
        QString(WebViewMessageGate::defaultMaxLength + 1, QLatin1Char('x')));
    EXPECT_EQ(logged.filter(QStringLiteral("Ignoring a web page message of")).size(), 1)
        << logged.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EmbeddedWebViewPageTest, NewWindowsMakeNoPageAndWebAddressesLoadInTheView)
{
    serveHostileWebPages(server);
    show(arguments(hostileWebPageUrl(server, QStringLiteral("window_open.html"))));
    ASSERT_TRUE(settledWithoutError());
    // The counters are kept by the page's own script; "|| 0" covers the time before they are set.
    const auto windowsOpened
        = [&] { return evaluateInPage(QStringLiteral("window.windowsOpened || 0")).toInt(); };
    // Looks through the whole tree below the page widget, so a page made for a new window and left
    // there would raise the count above 1.
    const auto livePages = [&] { return webPage->findChildren<QWebEnginePage*>().size(); };
    // The loops of window.open() without a user action get no window.
    ASSERT_TRUE(waitFor(
        [&] {
            // At least 300 refusals show that the loops have really run; a count of 0 opened
            // windows would otherwise prove little.
            return evaluateInPage(QStringLiteral("(window.windowsRefused || 0) >= 300")).toBool();
        },
        waitLimitMs));
    EXPECT_EQ(windowsOpened(), 0);

    // With a click the page gets a window for a moment; it is closed, no page stays behind, and
    // the view stays where it is.
    QTest::mouseClick(webPage->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 50));
    ASSERT_TRUE(waitFor(
        [&] {
            // The double negation turns a variable not yet set into false, so the wait goes on
            // until a window was opened and closed again.
            return evaluateInPage(QStringLiteral("!!window.lastOpened && window.lastOpened.closed"))
                .toBool();
        },
        waitLimitMs));
    EXPECT_EQ(livePages(), 1) << "the view's own page only";
    EXPECT_EQ(webPage->controller()->url(),
        hostileWebPageUrl(server, QStringLiteral("window_open.html")));

    // A link to a new window loads its web address in this view.
    const QUrl links = hostileWebPageUrl(server, QStringLiteral("links.html"));
    webPage->controller()->load(links);
    // The address is waited for first: right after load() the old page can still look settled.
    ASSERT_TRUE(waitFor([&] { return webPage->controller()->url() == links; }, waitLimitMs));
    ASSERT_TRUE(settledWithoutError());
    ASSERT_TRUE(paintedSinceLoad());
    // The position is worked out before the click is sent, because the function that asks the page
    // for it is an argument of the call.
    QTest::mouseClick(webPage->webView()->focusProxy(), Qt::LeftButton, {}, [&] {
        const QVariantList rect = evaluateInPage(
            QStringLiteral(
                "var r = document.getElementById('blank-target').getBoundingClientRect();"
                "[r.left + 5, r.top + r.height / 2]"))
                                      .toList();
        return QPoint(rect.value(0).toInt(), rect.value(1).toInt());
    }());
    ASSERT_TRUE(waitFor(
        [&] {
            return webPage->controller()->url()
                == hostileWebPageUrl(server, QStringLiteral("index.html"));
        },
        waitLimitMs));
    EXPECT_EQ(livePages(), 1);
}

namespace {

// A button over the page's top left corner that starts `action` (a user's click).
QByteArray pageWithButton(const char* action)
{
    // The button covers the corner from 0 to 200 in both directions and the video starts at 250,
    // so a click at (50, 50) reaches the button alone. The script builds its sound itself: a 44
    // byte WAV header and 8000 samples of one byte at 8000 per second, which is one second.
    // Unsigned 8 bit samples rest at 128, so that value is silence. The size field holds 36 + 8000
    // = 8036. Looping keeps the video from ending during a test. The action is inserted as script
    // text, unescaped.
    return QByteArray("<!DOCTYPE html><html><head><title>Full</title></head><body>"
                      "<button id='go' style='position:fixed;left:0;top:0;width:200px;"
                      "height:200px;z-index:1'>Go</button><video id='video' "
                      "style='position:absolute;left:250px;top:250px;width:100px'></video>"
                      "<script>"
                      "function silentWav() {"
                      "  var rate = 8000, bytes = new Uint8Array(44 + rate),"
                      "      view = new DataView(bytes.buffer);"
                      "  function text(at, s) { for (var i = 0; i < s.length; i++)"
                      "    bytes[at + i] = s.charCodeAt(i); }"
                      "  text(0, 'RIFF'); view.setUint32(4, 36 + rate, true); text(8, 'WAVEfmt ');"
                      "  view.setUint32(16, 16, true); view.setUint16(20, 1, true);"
                      "  view.setUint16(22, 1, true); view.setUint32(24, rate, true);"
                      "  view.setUint32(28, rate, true); view.setUint16(32, 1, true);"
                      "  view.setUint16(34, 8, true); text(36, 'data');"
                      "  view.setUint32(40, rate, true); bytes.fill(128, 44);"
                      "  return URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));"
                      "}"
                      "var video = document.getElementById('video'); video.loop = true;"
                      "video.src = silentWav();"
                      "document.getElementById('go').onclick = function () { ")
        + action + "; };</script></body></html>";
}

} // namespace

// A page's request for full screen (a video's full-screen button) is granted within the window:
// the view fills the window above everything in it, until Escape or the page itself ends it,
// and the view is back in its place.
TEST_F(EmbeddedWebViewPageTest, FullScreenFillsTheWindowUntilEscapeOrThePageEndsIt)
{
    server.setResponse(QStringLiteral("/full"),
        HttpTestResponse::html(pageWithButton("video.requestFullscreen()")));
    show(arguments(server.plainUrl(QStringLiteral("/full"))));
    // Smaller than the area and away from its corner, so that filling the window and returning to
    // the page give different geometries.
    webPage->setGeometry(100, 80, 500, 400);
    ASSERT_TRUE(settledWithoutError());
    // Both rounds use the same page, so the second one also shows that full screen can be entered
    // again after it has ended.
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "the page");
        // The view was moved to another parent and back in the round before, so new frames are
        // awaited before the next click.
        ASSERT_TRUE(paintedSinceLoad());
        QWebEngineView* view = webPage->webView();
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
        ASSERT_TRUE(waitFor([&] { return webPage->isFullScreen(); }, waitLimitMs));
        // The view itself is moved out of the page and into the window's widget, which lets it
        // cover what lies around the page.
        EXPECT_EQ(view->parentWidget(), &area);
        EXPECT_EQ(view->geometry(), area.rect());
        EXPECT_TRUE(view->isVisible());
        // The document has to know of the change as well as the widget, and it may learn of it a
        // little later.
        EXPECT_TRUE(waitFor(
            [&] { return evaluateInPage(QStringLiteral("!!document.fullscreenElement")).toBool(); },
            waitLimitMs));
        if (byEscape)
            QTest::keyClick(view->focusProxy(), Qt::Key_Escape);
        else
            evaluateInPage(QStringLiteral("document.exitFullscreen(); true"));
        ASSERT_TRUE(waitFor([&] { return !webPage->isFullScreen(); }, waitLimitMs));
        // The view returns to the page and fills it again, at 500 by 400 with its origin at the
        // page's corner.
        EXPECT_EQ(view->parentWidget(), webPage);
        EXPECT_EQ(view->geometry(), webPage->rect());
        EXPECT_TRUE(waitFor(
            [&] {
                // If the document still believed it was in full screen, its next request would not
                // start from a clean state.
                return !evaluateInPage(QStringLiteral("!!document.fullscreenElement")).toBool();
            },
            waitLimitMs));
    }
}

// With "play videos in full screen" on at start-up, a video that starts playing fills the window;
// with it off it plays in the page.
TEST_F(EmbeddedWebViewPageTest, AVideoPlaysFullScreenAsTheStartUpSettingSays)
{
    server.setResponse(
        QStringLiteral("/video"), HttpTestResponse::html(pageWithButton("video.play()")));
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "in the page");
        // The setting is passed in when a page is made, so each round needs a new page. In the
        // first round the pointer is null and nothing happens.
        delete webPage;
        EmbeddedWebViewPageOptions options = webPageOptions;
        options.playVideosInFullScreen = fullScreen;
        show(arguments(server.plainUrl(QStringLiteral("/video"))), options);
        ASSERT_TRUE(settledWithoutError());
        ASSERT_TRUE(paintedSinceLoad());
        QTest::mouseClick(webPage->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
        // The page's script declares video as a global variable, so it can be asked directly
        // whether it plays.
        ASSERT_TRUE(waitFor(
            [&] { return !evaluateInPage(QStringLiteral("video.paused")).toBool(); }, waitLimitMs));
        if (fullScreen) {
            ASSERT_TRUE(waitFor([&] { return webPage->isFullScreen(); }, waitLimitMs));
            EXPECT_EQ(webPage->webView()->geometry(), area.rect());
        } else {
            // There is no event to wait for when nothing should happen, so two more drawn frames
            // give a wrongly started full screen the time to show.
            ASSERT_TRUE(paintedSinceLoad());
            EXPECT_FALSE(webPage->isFullScreen());
            EXPECT_FALSE(evaluateInPage(QStringLiteral("!!document.fullscreenElement")).toBool());
        }
    }
}

#include "embedded_web_view_page_web_test.moc"
