#pragma once

#include "app/app_core_export.h"
#include "app/common/settings_reset_target.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace veloran {

class PreferencesStore;

// A settings group made of one boolean preference whose factory default (and value when
// absent) is false. The named controllers give the value its name.
class VELORAN_APP_CORE_EXPORT BooleanSettingController : public QObject, public SettingsResetTarget
{
    Q_OBJECT

public:
    QCoro::Task<> resetToFactoryDefaults() override;
    bool isAtFactoryDefaults() const override;
    SettingsRestore restorerForCurrentValues() const override;

signals:
    void changed();

protected:
    BooleanSettingController(
        PreferencesStore* preferences, QString key, bool initialValue, QObject* parent);

    static bool readInitialValue(const PreferencesStore& preferences, const QString& key);

    bool value() const { return m_value; }
    // On a change: the value changes and listeners hear of it before the write; a failed
    // write fails the task. Callers that do not await pass the task to detach().
    QCoro::Task<> setValue(bool value);

private:
    PreferencesStore* m_preferences;
    QString m_key;
    bool m_value;
};

} // namespace veloran
