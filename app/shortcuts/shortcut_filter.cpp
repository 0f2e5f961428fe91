/*
 * Builds the shortcut list for a search, grouped by section, by testing each action against the
 * controller's current shortcuts or its label.
 */
#include "app/shortcuts/shortcut_filter.h"

#include "app/common/search_text.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"

namespace veloran {

namespace {

bool keeps(
    const KeyboardShortcutsController& controller, const ShortcutSearch& search, AppAction action)
{
    // A given shortcut takes precedence over the text, and built-in shortcuts match too. In
    // shortcut mode without one, everything is kept.
    if (search.shortcut)
        return controller.allShortcutsFor(action).contains(*search.shortcut);
    if (search.byShortcut)
        return true;
    return searchTextMatches(label(action), search.text);
}

} // namespace

QList<ShortcutListSection> filteredShortcutList(
    const KeyboardShortcutsController& controller, const ShortcutSearch& search)
{
    QList<ShortcutListSection> listed;
    for (AppActionSection section : allAppActionSections) {
        ShortcutListSection entry {section, {}};
        for (AppAction action : allAppActions()) {
            if (actionSection(action) == section && keeps(controller, search, action))
                entry.actions.append(action);
        }
        // Sections without a match are left out, so an empty result means nothing matched.
        if (!entry.actions.isEmpty())
            listed.append(entry);
    }
    return listed;
}

} // namespace veloran
