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
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
        return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateDesktopBus::~PrivateDesktopBus()
{
    stopPortal();
    QDBusConnection::disconnectFromBus(address_ + "-client");
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateDesktopBus::client()
{
    return QDBusConnection::connectToBus(address_, address_ + "-client");
}

void PrivateDesktopBus::startPortal(uint scheme)
{
    thread_.start();
    portal_ = new FakeDesktopPortal;
    portal_->scheme = scheme;
    portal_->moveToThread(&thread_);
    const QString address = address_;
    FakeDesktopPortal* portal = portal_;
    QMetaObject::invokeMethod(
        portal_,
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
    QMetaObject::invokeMethod(portal_, "setScheme", Qt::QueuedConnection, Q_ARG(uint, scheme));
}

void PrivateDesktopBus::stopPortal()
{
    if (!portal_)
        return;
    const QString name = address_ + "-portal";
    QMetaObject::invokeMethod(
        portal_, [name] { QDBusConnection::disconnectFromBus(name); },
        Qt::BlockingQueuedConnection);
    portal_->deleteLater();
    thread_.quit();
    thread_.wait();
}

} // namespace veloran::test
