#include "engine/widgets/engine_view.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "host/unix_signal_watcher.h"
#include "host/veloran_application.h"

#include <QLoggingCategory>
#include <QSessionManager>

int main(int argc, char** argv)
{
    // The web engine inside the application library needs shared GL contexts before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt's per-application folders use the bundle identifier, like the app's own folders.
    QCoreApplication::setApplicationName(QStringLiteral("com.corvessa.veloran"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("corvessa.com"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvessa.veloran"));

    // The web engine reports its whole configuration at every start; a terminal stays quiet
    // unless asked (QT_LOGGING_RULES="qt.webenginecontext.info=true" overrides this).
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));

    veloran::VeloranApplication app(argc, argv);
    // Closing the window is one of the exit requests; the exit gate decides, not Qt.
    app.setQuitOnLastWindowClosed(false);

    veloran::AppDelegate delegate;
    veloran::UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &veloran::UnixSignalWatcher::signalReceived, &delegate,
        &veloran::AppDelegate::requestTermination);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
        &veloran::AppDelegate::requestTermination);

    veloran::MainWindow window(&delegate);
    delegate.setWindow(&window);
    // The application places the window from the stored placement and then shows it, so that
    // it never first appears somewhere else; without the application the host shows it.
    if (window.engineView()->state() == veloran::EngineView::State::Failed)
        window.show();
    QObject::connect(
        window.engineView(), &veloran::EngineView::failed, &window, [&window] { window.show(); });
    return app.exec();
}
