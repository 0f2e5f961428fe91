#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <stdexcept>

namespace veloran {

class PreferencesStore;

// A preference write that did not reach the store.
class VELORAN_APP_CORE_EXPORT PreferenceWriteError : public std::runtime_error
{
public:
    explicit PreferenceWriteError(const QString& key);
};

// Write through to the store; a failed write throws PreferenceWriteError.
VELORAN_APP_CORE_EXPORT void writeBoolPreference(
    PreferencesStore& preferences, const QString& key, bool value);
VELORAN_APP_CORE_EXPORT void removePreference(PreferencesStore& preferences, const QString& key);

} // namespace veloran
