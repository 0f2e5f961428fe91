#pragma once

// The desktop portal's appearance setting on a private session bus, served from a thread of
// its own, so tests can flip the desktop's brightness while the application runs.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QThread>

namespace veloran::test {

class FakeDesktopPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0;

public slots:
    QDBusVariant Read(const QString& group, const QString& key);
    void setScheme(uint value);

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

// A dbus-daemon of the test's own, and optionally the portal on it.
class PrivateDesktopBus
{
public:
    PrivateDesktopBus();
    ~PrivateDesktopBus();

    bool ok() const { return !m_address.isEmpty(); }

    // Connection names are per process: each bus gets its own.
    QDBusConnection client();

    // Serves the portal with `scheme` (1 prefers dark, 2 light, 0 no preference).
    void startPortal(uint scheme);
    void setScheme(uint scheme);

private:
    void stopPortal();

    QProcess m_daemon;
    QString m_address;
    QThread m_thread;
    FakeDesktopPortal* m_portal = nullptr;
};

} // namespace veloran::test
