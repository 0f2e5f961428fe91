#pragma once

// One real embedded web page, composed as the application composes it (views of the web-view
// plug-in, the host's zoom, media and snapshot channels at the far end of the messenger), taken
// through the hostile pages of tests/fixtures/web/hostile in one view. Beside it, what a
// hostile page must not break is measured: the GUI thread's longest stall, modal boxes and
// nested event loops, the memory of the application and of the page's process, and windows
// outside the main one.

#include "app/startup/web_view_services_composition.h"
#include "app/web_pages/platform_web_view_snapshotter.h"
#include "app/web_pages/web_view_javascript.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_platform.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "app/web_pages/widgets/embedded_web_view_panels.h"
#include "app/widgets/circular_progress_indicator.h"
#include "engine/binary_messenger.h"
#include "host/channels/web_view_channel_support.h"
#include "host/channels/web_view_media_channel.h"
#include "host/channels/web_view_snapshot_channel.h"
#include "host/channels/web_view_zoom_channel.h"
#include "platform/widgets/web_engine_view_factory.h"
#include "support/await.h"
#include "support/composed_services.h"
#include "support/hostile_web_pages.h"
#include "support/https_test_server.h"
#include "support/wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace veloran::test {

// Resident memory of a process in KiB, or -1.
inline long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Ticks on the GUI thread every few milliseconds: the longest gap between two ticks is the
// thread's longest stall. A tick inside a nested event loop, or with a modal box up, is noted
// (the box is closed, so that a test fails instead of hanging).
class GuiStallWatch : public QObject
{
public:
    static constexpr int intervalMs = 5;

    GuiStallWatch()
    {
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        reset();
        m_timer.start();
    }

    void reset()
    {
        m_clock.start();
        m_last = 0;
        longestStallMs = 0;
        nestedLoops = 0;
        modalBoxes = 0;
    }

    qint64 longestStallMs = 0;
    int nestedLoops = 0;
    int modalBoxes = 0;

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        longestStallMs = std::max(longestStallMs, now - m_last - intervalMs);
        m_last = now;
        if (QThread::currentThread()->loopLevel() > m_baseLevel)
            ++nestedLoops;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++modalBoxes;
            modal->close();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    int m_baseLevel = QThread::currentThread()->loopLevel();
};

class HostileWebPageSession
{
public:
    // Far above what a page costs the GUI thread here (a few hundred milliseconds at most, for
    // a search through 4 MB of text on a loaded machine), and below the 5 s a page that held
    // the thread up would cost it (the busy page's script): a sanitizer build stretches every
    // figure.
    static constexpr qint64 stallBoundMs = 4000;

    HostileWebPageSession()
    {
        EmbeddedWebViewPageOptions options = composeWebViewServices(factory, ends.second.get());
        zoomChannel.registerWith(ends.first.get());
        mediaChannel.registerWith(ends.first.get());
        snapshotChannel.registerWith(ends.first.get());
        serveHostileWebPages(server);
        window.resize(800, 600);
        window.show();
        ResourcesWebViewPanelArguments arguments;
        arguments.destination = 103;
        arguments.url = hostileWebPageUrl(server, QStringLiteral("index.html")).toString();
        arguments.unavailableTitle = QStringLiteral("The Lumenhall is unavailable");
        arguments.unavailableDescription
            = QStringLiteral("Veloran couldn't load The Lumenhall right now.");
        arguments.isActive = true;
        arguments.mediaLabel = QStringLiteral("The Lumenhall");
        options.externalUrlLauncher = [this](QUrl url) -> QCoro::Task<bool> {
            openedOutside.push_back(url);
            co_return false;
        };
        options.log = [this](const QString& message, const QString&) { logged.append(message); };
        page = new EmbeddedWebViewPage(arguments, std::move(options), &window);
        page->setGeometry(window.rect());
        page->show();
    }

    // The windows on screen.
    static int visibleWindows()
    {
        int count = 0;
        for (const QWindow* shown : QGuiApplication::topLevelWindows())
            count += shown->isVisible() ? 1 : 0;
        return count;
    }

    ~HostileWebPageSession()
    {
        delete page;
        resetComposedServices();
    }

    QWebEnginePage* controller() const { return page->controller(); }
    WebViewNavigationController* navigation() const { return page->navigation(); }

    // Loaded, no spinner or card, the page script ready (zoom may be forbidden for a while).
    bool settled(int timeoutMs = waitLimitMs)
    {
        const bool done = waitFor(
            [&] {
                return page->controller() && !page->isLoading() && !page->errorCard()->isVisible()
                    && page->navigation()->isReady();
            },
            timeoutMs);
        if (done && windowsAtStart < 0)
            windowsAtStart = visibleWindows();
        return done;
    }

    // Opens a hostile page in the same view and waits until it is settled.
    bool open(const QString& name)
    {
        if (!settled())
            return false;
        stalls.reset();
        page->controller()->load(hostileWebPageUrl(server, name));
        const bool opened
            = waitFor([&] { return page->controller()->url().fileName() == name; }, waitLimitMs)
            && settled();
        if (!opened)
            std::fprintf(stderr, "%s not settled: at %s, loading %d, error card %d, ready %d\n",
                qPrintable(name), qPrintable(page->controller()->url().toString()),
                page->isLoading(), page->errorCard()->isVisible(), navigation()->isReady());
        return opened;
    }

    QVariant evaluateInPage(const QString& script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        page->controller()->runJavaScript(
            script, [result](const QVariant& value) { *result = value; });
        if (!waitFor([&] { return result->has_value(); }, waitLimitMs))
            ADD_FAILURE() << "the page did not answer " << script.toStdString();
        return result->value_or(QVariant());
    }

    long applicationKb() const { return residentKb(QCoreApplication::applicationPid()); }
    long pageProcessKb() const { return residentKb(page->controller()->renderProcessPid()); }

    // Nothing opened outside the window: no new window of the process, no address handed on.
    void expectNothingOutside()
    {
        EXPECT_EQ(visibleWindows(), windowsAtStart);
        EXPECT_TRUE(openedOutside.empty());
        EXPECT_EQ(stalls.modalBoxes, 0);
        EXPECT_EQ(stalls.nestedLoops, 0);
    }

    // Search, zoom, paging and the glass work on the page now shown.
    void expectToolsWork(const QString& query = QStringLiteral("needle"))
    {
        SCOPED_TRACE("tools");
        WebViewNavigationController* bridge = navigation();
        bridge->search(query);
        EXPECT_TRUE(waitFor(
            [&] { return !bridge->isLoadingText() && !bridge->matches().isEmpty(); }, waitLimitMs))
            << "search for " << query.toStdString() << ": loading " << bridge->isLoadingText()
            << ", text of " << bridge->pageText().value_or(QString()).size() << ", log "
            << logged.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(waitFor(
            [&] {
                return awaitTask(runWebViewJavaScriptForResult(controller(),
                                     QStringLiteral("document.querySelectorAll("
                                                    "'veloran-highlight').length")),
                           waitLimitMs)
                           .toInt()
                    > 0;
            },
            waitLimitMs))
            << "marks on the page";
        bridge->clearSearch();

        SCOPED_TRACE("zoom");
        // A page may forbid zooming for a while: zoom waits for it to allow it again.
        EXPECT_TRUE(waitFor(
            [&] {
                if (bridge->isZoomAllowed())
                    awaitTask(page->zoomTarget()->setZoom(1.25), waitLimitMs);
                return std::abs(controller()->zoomFactor() - 1.25) < 0.01;
            },
            waitLimitMs));
        awaitTask(page->zoomTarget()->setZoom(1.0), waitLimitMs);

        SCOPED_TRACE("paging");
        if (!bridge->atEnd()) {
            awaitTask(bridge->scrollPage(true), waitLimitMs);
            EXPECT_TRUE(waitFor([&] { return !bridge->atTop(); }, waitLimitMs)) << "a page down";
            awaitTask(bridge->scrollToEdge(false), waitLimitMs);
            EXPECT_TRUE(waitFor([&] { return bridge->atTop(); }, waitLimitMs));
        }

        PluginRegistry registry;
        registry.registerPlugin(webViewFactoryPluginKey, std::shared_ptr<WebViewFactory>(factory));
        PlatformWebViewSnapshotter snapshotter(
            composedWebViewServiceOptions(registry, ends.second.get()));
        const std::optional<QByteArray> png
            = awaitTask(snapshotter.snapshot(controller(), QRectF(0, 0, 200, 100), 2), waitLimitMs);
        ASSERT_TRUE(png.has_value()) << "a snapshot for the glass";
        EXPECT_EQ(QImage::fromData(*png).size(), QSize(400, 200));
    }

    std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> ends
        = BinaryMessenger::createPair();
    std::shared_ptr<WebEngineViewFactory> factory = std::make_shared<WebEngineViewFactory>();
    WebViewZoomChannel zoomChannel {webViewLookupThrough(factory)};
    WebViewMediaChannel mediaChannel {webViewLookupThrough(factory)};
    WebViewSnapshotChannel snapshotChannel {webViewLookupThrough(factory)};
    HttpsTestServer server;
    QWidget window;
    EmbeddedWebViewPage* page = nullptr;
    GuiStallWatch stalls;
    std::vector<QUrl> openedOutside;
    QStringList logged;
    int windowsAtStart = -1; // once the first page is shown
};

} // namespace veloran::test
