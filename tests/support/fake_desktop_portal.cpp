/*
 * Plays the desktop's appearance setting over D-Bus, on a daemon started for the test. The
 * constructor launches the daemon and reads its address, which both the client and the portal
 * connect to. The portal object lives in a worker thread, so after startPortal() its registration,
 * changes and disconnection are carried out there through invoked calls.
 */
#include "support/fake_desktop_portal.h"

namespace veloran::test {

QDBusVariant FakeDesktopPortal::Read(const QString& group, const QString& key)
{
    if (group != "org.freedesktop.appearance" || key != "color-scheme")
        return QDBusVariant(QVariant());
    // The portal answers a variant inside a variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
}

void FakeDesktopPortal::setScheme(uint value)
{
    scheme = value;
    emit SettingChanged("org.freedesktop.appearance", "color-scheme", QDBusVariant(value));
}

PrivateDesktopBus::PrivateDesktopBus()
{
    m_daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    // If the daemon fails to start or prints nothing in time, the address stays empty and ok()
    // answers false.
    if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
        return;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateDesktopBus::~PrivateDesktopBus()
{
    stopPortal();
    QDBusConnection::disconnectFromBus(m_address + "-client");
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateDesktopBus::client()
{
    return QDBusConnection::connectToBus(m_address, m_address + "-client");
}

void PrivateDesktopBus::startPortal(uint scheme)
{
    // The thread must already run its event loop for the blocking call below to return.
    m_thread.start();
    m_portal = new FakeDesktopPortal;
    m_portal->scheme = scheme;
    m_portal->moveToThread(&m_thread);
    const QString address = m_address;
    FakeDesktopPortal* portal = m_portal;
    QMetaObject::invokeMethod(
        m_portal,
        [address, portal] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, address + "-portal");
            bus.registerObject("/org/freedesktop/portal/desktop", portal,
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
            bus.registerService("org.freedesktop.portal.Desktop");
        },
        Qt::BlockingQueuedConnection);
}

void PrivateDesktopBus::setScheme(uint scheme)
{
    // Queued, so this returns before the value changes; a test has to wait for the signal to
    // arrive.
    QMetaObject::invokeMethod(m_portal, "setScheme", Qt::QueuedConnection, Q_ARG(uint, scheme));
}

void PrivateDesktopBus::stopPortal()
{
    if (!m_portal)
        return;
    const QString name = m_address + "-portal";
    // Blocks until the connection is closed, so no D-Bus call can reach the portal once its
    // deletion is requested.
    QMetaObject::invokeMethod(
        m_portal, [name] { QDBusConnection::disconnectFromBus(name); },
        Qt::BlockingQueuedConnection);
    // Deletion is left to the portal's own thread, and wait() holds until that thread has ended.
    m_portal->deleteLater();
    m_thread.quit();
    m_thread.wait();
}

} // namespace veloran::test
