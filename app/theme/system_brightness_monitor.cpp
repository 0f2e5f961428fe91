/*
 * Tracks the desktop's light or dark preference over D-Bus. The constructor subscribes to the
 * portal's change signal and then reads the current value with a blocking call. Both paths pass
 * their value through the same unwrapping and conversion, but only a later change that differs
 * from the stored brightness is announced.
 */
#include "app/theme/system_brightness_monitor.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

namespace veloran {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Read() answers a variant inside a variant; ReadOne() and the change signal one variant.
QVariant unwrap(QVariant value)
{
    // A doubled variant takes two passes; the limit ends the loop on deeper nesting.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    // A value still in marshalled form is opened only when it holds a variant; other content is
    // returned as it is.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::VariantType) {
            QDBusVariant inner;
            argument >> inner;
            return unwrap(inner.variant());
        }
    }
    return value;
}

} // namespace

SystemBrightnessMonitor::SystemBrightnessMonitor(
    QDBusConnection bus, int initialReadTimeoutMs, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribing comes before the read, so a change made between the two still reaches the slot.
    const bool listening = m_bus.connect(portalService, portalPath, settingsInterface,
        QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
    if (!listening)
        qWarning("Unable to follow the desktop's appearance setting");
    QDBusMessage read = QDBusMessage::createMethodCall(
        portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // Blocks the constructing thread until the answer or the time-out. An error reply leaves the
    // default, light, and the value is stored without a signal, so the creator has to ask for it.
    const QDBusMessage reply = m_bus.call(read, QDBus::Block, initialReadTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_brightness = brightnessForColorScheme(reply.arguments().constFirst());
}

Brightness SystemBrightnessMonitor::brightnessForColorScheme(const QVariant& value)
{
    bool ok = false;
    // A value that does not convert to a number clears ok and counts as light, as do 0 and 2.
    const uint scheme = unwrap(value).toUInt(&ok);
    return ok && scheme == 1 ? Brightness::dark : Brightness::light;
}

void SystemBrightnessMonitor::onSettingChanged(const QDBusMessage& message)
{
    // The arguments are group, key and value; the signal covers other settings too, so the first
    // two are checked.
    const QList<QVariant> args = message.arguments();
    if (args.size() >= 3 && args.at(0).toString() == appearanceGroup
        && args.at(1).toString() == colorSchemeKey) {
        update(brightnessForColorScheme(args.at(2)));
    }
}

void SystemBrightnessMonitor::update(Brightness brightness)
{
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    emit brightnessChanged(brightness);
}

} // namespace veloran
