#include "host/app_delegate.h"

#include "engine/async.h"
#include "host/channels/app_menu_channel.h"

#include <QCoreApplication>

namespace veloran {

AppDelegate::AppDelegate(QObject* parent)
    : AppDelegate(Options {}, parent)
{ }

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent)
    , m_quit(options.quit ? std::move(options.quit) : [] { QCoreApplication::quit(); })
    , m_termination([this] { terminate(); }, options.exitWatchdog)
{
    // A refused exit must not leave the application running without its window.
    connect(&m_termination, &TerminationController::terminationRefused, this, [this] {
        if (m_window && !m_window->isVisible())
            m_window->show();
    });
}

void AppDelegate::showAboutDialog()
{
    sendMenuAction(QStringLiteral("showAbout"));
}

void AppDelegate::showSettings()
{
    sendMenuAction(QStringLiteral("showSettings"));
}

void AppDelegate::showUserManual()
{
    sendMenuAction(QStringLiteral("showUserManual"));
}

void AppDelegate::requestTermination()
{
    m_termination.requestTermination();
}

void AppDelegate::windowClosed()
{
    // Let the close finish before the exit listener starts.
    QMetaObject::invokeMethod(this, &AppDelegate::requestTermination, Qt::QueuedConnection);
}

void AppDelegate::sendMenuAction(const QString& method)
{
    // Bring the window forward before the application reacts to the item.
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
    }
    if (!m_appMenuChannel || !m_appMenuChannel->channel())
        return;
    detach(m_appMenuChannel->channel()->invokeMethod(method));
}

void AppDelegate::terminate()
{
    // The window accepts its close now that the exit is granted (it may be closed already).
    if (m_window)
        m_window->close();
    m_quit();
}

} // namespace veloran
