#pragma once

#include "app/app_core_export.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

// An action that puts a settings group back to values saved earlier.
using SettingsRestore = std::function<QCoro::Task<>()>;

// What the settings resetter needs of the controller behind one settings group.
class VELORAN_APP_CORE_EXPORT SettingsResetTarget
{
public:
    virtual ~SettingsResetTarget() = default;

    virtual bool isAtFactoryDefaults() const = 0;
    // An action that restores the values the group has now. It holds copies of the values and
    // a pointer to the controller, which must outlive it.
    virtual SettingsRestore restorerForCurrentValues() const = 0;
    virtual QCoro::Task<> resetToFactoryDefaults() = 0;
};

} // namespace veloran
