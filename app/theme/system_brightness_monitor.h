#pragma once

#include "app/app_core_export.h"
#include "app/theme/brightness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace veloran {

// The desktop's light or dark preference, read from the desktop portal's appearance setting
// ("org.freedesktop.appearance" "color-scheme") and followed while the application runs.
// Light when there is no portal, no answer or no preference.
class VELORAN_APP_CORE_EXPORT SystemBrightnessMonitor : public QObject
{
    Q_OBJECT

public:
    // The first value is read at construction, waiting at most `initialReadTimeoutMs` so the
    // first frame is drawn in the right brightness.
    explicit SystemBrightnessMonitor(QDBusConnection bus = QDBusConnection::sessionBus(),
        int initialReadTimeoutMs = 300, QObject* parent = nullptr);

    Brightness brightness() const { return m_brightness; }

    // The brightness for a portal colour-scheme value (1 prefers dark, anything else light).
    static Brightness brightnessForColorScheme(const QVariant& value);

signals:
    void brightnessChanged(veloran::Brightness brightness);

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void update(Brightness brightness);

    QDBusConnection m_bus;
    Brightness m_brightness = Brightness::light;
};

} // namespace veloran
