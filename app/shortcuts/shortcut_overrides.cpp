/*
 * Keeps a list of action and shortcut-list pairs in insertion order, searched linearly; `set` is
 * the one place that adds an entry, so an action never appears twice.
 */
#include "app/shortcuts/shortcut_overrides.h"

namespace veloran {

ShortcutOverrides::ShortcutOverrides(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

const QList<AppShortcut>* ShortcutOverrides::find(AppAction action) const
{
    for (const Entry& entry : m_entries) {
        if (entry.first == action)
            return &entry.second;
    }
    // A found list is returned by address inside `m_entries`, so a later `set`, `remove` or
    // `clear` can leave the caller's pointer dangling.
    return nullptr;
}

QList<AppAction> ShortcutOverrides::actions() const
{
    QList<AppAction> actions;
    actions.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        actions.append(entry.first);
    return actions;
}

void ShortcutOverrides::set(AppAction action, QList<AppShortcut> shortcuts)
{
    for (Entry& entry : m_entries) {
        if (entry.first == action) {
            entry.second = std::move(shortcuts);
            return;
        }
    }
    m_entries.append({action, std::move(shortcuts)});
}

void ShortcutOverrides::remove(AppAction action)
{
    m_entries.removeIf([action](const Entry& entry) { return entry.first == action; });
}

} // namespace veloran
