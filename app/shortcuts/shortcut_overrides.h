#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/app_shortcut.h"

#include <QList>
#include <initializer_list>
#include <utility>

namespace veloran {

// The user's shortcut list of each action that has one, in insertion order. The order is
// kept in the stored JSON and decides which customised action owns a shared default.
class VELORAN_APP_CORE_EXPORT ShortcutOverrides
{
public:
    using Entry = std::pair<AppAction, QList<AppShortcut>>;

    ShortcutOverrides() = default;
    // A repeated action keeps its first place and takes its last list.
    ShortcutOverrides(std::initializer_list<Entry> entries);

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    bool contains(AppAction action) const { return find(action) != nullptr; }
    // Null when the action has no override.
    const QList<AppShortcut>* find(AppAction action) const;
    QList<AppAction> actions() const;

    // An existing entry keeps its place; a new one is appended.
    void set(AppAction action, QList<AppShortcut> shortcuts);
    void remove(AppAction action);
    void clear() { m_entries.clear(); }

    QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return m_entries.cend(); }

    bool operator==(const ShortcutOverrides& other) const = default;

private:
    QList<Entry> m_entries;
};

} // namespace veloran
