#include "host/main_window.h"

#include "engine/widgets/engine_view.h"
#include "host/app_delegate.h"
#include "host/channels/app_menu_channel.h"
#include "host/channels/lens_cursor_channel.h"
#include "host/channels/web_view_barrier_channel.h"
#include "host/channels/web_view_cover_channel.h"
#include "host/channels/web_view_media_channel.h"
#include "host/channels/web_view_snapshot_channel.h"
#include "host/channels/web_view_zoom_channel.h"
#include "platform/plugin_keys.h"
#include "platform/web_view_factory.h"
#include "platform/widgets/platform_plugins.h"
#include "platform/widgets/web_view_window_surface.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

namespace veloran {

namespace {
constexpr QSize initialSize(1024, 768);
} // namespace

MainWindow::MainWindow(AppDelegate* delegate, const QString& appLibraryPath, QWidget* parent)
    : QMainWindow(parent)
    , m_delegate(delegate)
{
    setWindowTitle(QStringLiteral("Veloran"));
    resize(initialSize);
    buildMenus();
    startUp(appLibraryPath);
}

MainWindow::~MainWindow()
{
    if (m_delegate)
        m_delegate->setAppMenuChannel(nullptr);
    // The channels' handlers go before the engine view (and its messenger); the lens cursor
    // before the cover it reads.
    m_lensCursorChannel.reset();
    m_appMenuChannel.reset();
    m_webViewSnapshotChannel.reset();
    m_webViewCoverChannel.reset();
    m_webViewBarrierChannel.reset();
    m_webViewZoomChannel.reset();
    m_webViewMediaChannel.reset();
}

void MainWindow::buildMenus()
{
    // No key shortcuts here: keys belong to the application's dispatcher. The Settings
    // item takes the shortcut the application sends (see AppMenuChannel).
    QMenu* appMenu = menuBar()->addMenu(QStringLiteral("Veloran"));
    m_aboutAction = appMenu->addAction(QStringLiteral("About Veloran"));
    m_aboutAction->setObjectName(QStringLiteral("showAboutDialog"));
    appMenu->addSeparator();
    m_settingsAction = appMenu->addAction(QStringLiteral("Settings…"));
    m_settingsAction->setObjectName(AppMenuChannel::settingsItemName);
    appMenu->addSeparator();
    m_quitAction = appMenu->addAction(QStringLiteral("Quit Veloran"));
    m_quitAction->setObjectName(QStringLiteral("quit"));

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("Help"));
    m_userManualAction = helpMenu->addAction(QStringLiteral("User's Manual"));
    m_userManualAction->setObjectName(QStringLiteral("showUserManual"));

    if (m_delegate) {
        connect(
            m_aboutAction, &QAction::triggered, m_delegate.data(), &AppDelegate::showAboutDialog);
        connect(
            m_settingsAction, &QAction::triggered, m_delegate.data(), &AppDelegate::showSettings);
        connect(m_userManualAction, &QAction::triggered, m_delegate.data(),
            &AppDelegate::showUserManual);
        connect(
            m_quitAction, &QAction::triggered, m_delegate.data(), &AppDelegate::requestTermination);
    }
}

void MainWindow::startUp(const QString& appLibraryPath)
{
    m_engineView = new EngineView(this);
    if (!appLibraryPath.isEmpty())
        m_engineView->setLibraryPath(appLibraryPath);

    // Installing the content may resize the window; it keeps its initial geometry.
    const QRect frame = geometry();
    setCentralWidget(m_engineView);
    setGeometry(frame);

    registerPlatformPlugins(m_engineView->registry(), this);
    // The application's web views arrive after the first frame; the window is made once.
    prepareWindowForWebViews(this);

    // The web-view channels register here, in this order, before the application menu:
    // veloran/web_view_media, veloran/web_view_zoom (wheel and pinch monitors),
    // veloran/web_view_barrier, veloran/web_view_cover, veloran/web_view_snapshot and
    // veloran/magnifying_glass_cursor.
    BinaryMessenger* messenger = m_engineView->messenger();
    const WebViewLookup lookup = webViewLookupThrough(
        std::weak_ptr<WebViewFactory>(m_engineView->registry().plugin(webViewFactoryPluginKey)));
    m_webViewMediaChannel = std::make_unique<WebViewMediaChannel>(lookup);
    m_webViewMediaChannel->registerWith(messenger);
    m_webViewZoomChannel = std::make_unique<WebViewZoomChannel>(lookup);
    m_webViewZoomChannel->registerWith(messenger);
    m_webViewBarrierChannel = std::make_unique<WebViewBarrierChannel>();
    m_webViewBarrierChannel->registerWith(messenger);
    m_webViewCoverChannel = std::make_unique<WebViewCoverChannel>();
    m_webViewCoverChannel->registerWith(messenger);
    m_webViewSnapshotChannel = std::make_unique<WebViewSnapshotChannel>(lookup);
    m_webViewSnapshotChannel->registerWith(messenger);
    m_lensCursorChannel = std::make_unique<LensCursorChannel>(m_engineView);
    // The lens cursor stays silent while the application covers the web views.
    WebViewCoverChannel* cover = m_webViewCoverChannel.get();
    m_lensCursorChannel->setCoveredSource([cover] { return cover->isCovered(); });
    m_lensCursorChannel->registerWith(m_engineView->messenger());

    m_appMenuChannel = std::make_unique<AppMenuChannel>(menuBar());
    m_appMenuChannel->registerWith(m_engineView->messenger());
    if (m_delegate)
        m_delegate->setAppMenuChannel(m_appMenuChannel.get());

    m_engineView->start();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Closing the window is a request to end the application, which the exit gate decides.
    if (event->isAccepted() && m_delegate && !m_delegate->termination().isTerminationGranted())
        m_delegate->windowClosed();
}

} // namespace veloran
