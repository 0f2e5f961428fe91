/*
 * Holds a boolean setting whose in-memory value leads and whose stored copy follows. A subclass
 * can fetch the stored value with readInitialValue() and hand it to the constructor; after that
 * the store is only written, never read again.
 */
#include "app/controllers/boolean_setting_controller.h"

#include "app/controllers/settings_preferences.h"
#include "platform/preferences_store.h"

namespace veloran {

BooleanSettingController::BooleanSettingController(
    PreferencesStore* preferences, QString key, bool initialValue, QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
    , key_(std::move(key))
    , value_(initialValue)
{
}

bool BooleanSettingController::readInitialValue(
    const PreferencesStore& preferences, const QString& key)
{
    return preferences.getBool(key).value_or(false);
}

QCoro::Task<> BooleanSettingController::setValue(bool value)
{
    // An equal value ends here without a signal or a write, so resetting a setting that is already
    // false costs nothing.
    if (value == value_)
        co_return;
    value_ = value;
    emit changed();
    writeBoolPreference(*preferences_, key_, value);
}

QCoro::Task<> BooleanSettingController::resetToFactoryDefaults()
{
    return setValue(false);
}

bool BooleanSettingController::isAtFactoryDefaults() const
{
    return !value_;
}

SettingsRestore BooleanSettingController::restorerForCurrentValues() const
{
    // The restorer is made in a const method but must later call the non-const setValue().
    auto* self = const_cast<BooleanSettingController*>(this);
    const bool saved = value_;
    return [self, saved] { return self->setValue(saved); };
}

} // namespace veloran
