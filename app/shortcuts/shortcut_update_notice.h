#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/app_shortcut.h"

#include <QString>

namespace veloran {

// A default shortcut an action lost after an update: `holder` has `shortcut`, `affected`
// no longer runs from it. `reserved` means the holder has it built in.
struct VELORAN_APP_CORE_EXPORT ShortcutUpdateNotice
{
    AppShortcut shortcut;
    AppAction holder;
    AppAction affected;
    bool reserved;

    // "<affected id>|<holder id>|<shortcut JSON without spaces>"; remembered across runs so a
    // notice is shown once.
    QString id() const;

    bool operator==(const ShortcutUpdateNotice& other) const
    {
        return reserved == other.reserved && id() == other.id();
    }
};

inline size_t qHash(const ShortcutUpdateNotice& notice, size_t seed = 0)
{
    return qHashMulti(seed, notice.id(), notice.reserved);
}

} // namespace veloran
