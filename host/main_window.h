#pragma once

#include "host/host_export.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

class QAction;

namespace veloran {

class AppDelegate;
class AppMenuChannel;
class EngineView;
class WebViewBarrierChannel;
class WebViewCoverChannel;
class WebViewMediaChannel;
class WebViewSnapshotChannel;
class WebViewZoomChannel;
class LensCursorChannel;

// The one main window. Its menu bar and initial size stand where an interface file would;
// the constructor then runs the start-up: engine view as content (keeping the initial
// geometry), platform plug-ins, native channels, and finally the engine start.
class VELORAN_HOST_EXPORT MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // `delegate` receives the menu actions and, when the window closes, the request to end
    // the application. `appLibraryPath` empty means libApp.so beside the executable.
    explicit MainWindow(
        AppDelegate* delegate, const QString& appLibraryPath = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    EngineView* engineView() const { return m_engineView; }
    // Null until registered during start-up.
    AppMenuChannel* appMenuChannel() const { return m_appMenuChannel.get(); }

    QAction* aboutAction() const { return m_aboutAction; }
    QAction* settingsAction() const { return m_settingsAction; }
    QAction* quitAction() const { return m_quitAction; }
    QAction* userManualAction() const { return m_userManualAction; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void startUp(const QString& appLibraryPath);

    QPointer<AppDelegate> m_delegate;
    EngineView* m_engineView = nullptr;
    std::unique_ptr<AppMenuChannel> m_appMenuChannel;
    std::unique_ptr<WebViewMediaChannel> m_webViewMediaChannel;
    std::unique_ptr<WebViewZoomChannel> m_webViewZoomChannel;
    std::unique_ptr<WebViewBarrierChannel> m_webViewBarrierChannel;
    std::unique_ptr<WebViewCoverChannel> m_webViewCoverChannel;
    std::unique_ptr<WebViewSnapshotChannel> m_webViewSnapshotChannel;
    std::unique_ptr<LensCursorChannel> m_lensCursorChannel;
    QAction* m_aboutAction = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_userManualAction = nullptr;
};

} // namespace veloran
