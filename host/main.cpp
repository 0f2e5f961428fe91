#include "engine/widgets/engine_view.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "host/single_instance.h"
#include "host/unix_signal_watcher.h"
#include "host/veloran_application.h"

#include <QLoggingCategory>
#include <QSessionManager>
#include <cstdio>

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

    // Two runs would each rewrite the settings and the documents' cache from their own view
    // of them: a second start brings the running one to the front instead.
    veloran::SingleInstance instance;
    switch (instance.claim()) {
    case veloran::SingleInstance::Role::first:
        break;
    case veloran::SingleInstance::Role::handedOver:
        std::fprintf(stderr, "Veloran is already running; its window was brought to the front.\n");
        return 0;
    case veloran::SingleInstance::Role::unanswered:
        std::fprintf(stderr,
            "Veloran is already running but did not answer; not starting a second "
            "copy.\n");
        return 1;
    }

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
    QObject::connect(&instance, &veloran::SingleInstance::activationRequested, &window, [&window] {
        std::fprintf(stderr, "Veloran: another start was handed over to this window.\n");
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    return app.exec();
}
