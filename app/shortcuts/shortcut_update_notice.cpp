/*
 * Joins both action ids and the shortcut's compact JSON into one comparable key.
 */
#include "app/shortcuts/shortcut_update_notice.h"

namespace veloran {

QString ShortcutUpdateNotice::id() const
{
    return actionId(affected) + QLatin1Char('|') + actionId(holder) + QLatin1Char('|')
        + QString::fromStdString(shortcut.toJson().dump());
}

} // namespace veloran
