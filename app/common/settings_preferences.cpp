/*
 * Turns the store's false return into an exception that names the key, so a caller cannot overlook
 * a failed write. Called inside a coroutine, as in setValue(), the exception is kept in the task
 * and rethrown to whoever awaits it.
 */
#include "app/common/settings_preferences.h"

#include "app/common/settings_reset_target.h"
#include "platform/preferences_store.h"

namespace veloran {

PreferenceWriteError::PreferenceWriteError(const QString& key)
    : std::runtime_error(("Unable to write the preference " + key).toStdString())
{ }

void writeBoolPreference(PreferencesStore& preferences, const QString& key, bool value)
{
    if (!preferences.setBool(key, value))
        throw PreferenceWriteError(key);
}

void removePreference(PreferencesStore& preferences, const QString& key)
{
    if (!preferences.remove(key))
        throw PreferenceWriteError(key);
}

} // namespace veloran
