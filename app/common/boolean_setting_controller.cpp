/*
 * Keeps one boolean in memory and writes each change through to the preferences store. The
 * constructor does no reading, so a subclass can pass it the result of readInitialValue(). Reset
 * and restore both go through setValue(), so they notify and persist like any other change.
 */
#include "app/common/boolean_setting_controller.h"

#include "app/common/settings_preferences.h"
#include "platform/preferences_store.h"

namespace veloran {

BooleanSettingController::BooleanSettingController(
    PreferencesStore* preferences, QString key, bool initialValue, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_key(std::move(key))
    , m_value(initialValue)
{ }

bool BooleanSettingController::readInitialValue(
    const PreferencesStore& preferences, const QString& key)
{
    return preferences.getBool(key).value_or(false);
}

QCoro::Task<> BooleanSettingController::setValue(bool value)
{
    if (value == m_value)
        co_return;
    m_value = value;
    emit changed();
    writeBoolPreference(*m_preferences, m_key, value);
}

QCoro::Task<> BooleanSettingController::resetToFactoryDefaults()
{
    return setValue(false);
}

bool BooleanSettingController::isAtFactoryDefaults() const
{
    return !m_value;
}

SettingsRestore BooleanSettingController::restorerForCurrentValues() const
{
    auto* self = const_cast<BooleanSettingController*>(this);
    const bool saved = m_value;
    // The lambda holds the value as it was when the restorer was made, so a later reset cannot
    // alter it.
    return [self, saved] { return self->setValue(saved); };
}

} // namespace veloran
