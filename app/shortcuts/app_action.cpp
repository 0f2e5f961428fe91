/*
 * Holds the fixed table of all application actions and answers every question about an action by
 * looking up its row. An action's enum value is its index into the table, so the table's order and
 * the enum's order must stay the same. Each row carries the action's texts, section, flags and
 * default shortcuts. The shortcut queries filter one list by its locked and viewer marks, and the
 * reverse lookup from identifier to action uses a hash built from the same table. Tables and hash
 * are function-local statics, built on first use and not changed afterwards, so the returned
 * references stay valid.
 */
#include "app/shortcuts/app_action.h"

#include "app/shortcuts/logical_key.h"

#include <QHash>
#include <vector>

namespace veloran {

namespace {

// The bit values must equal those of ShortcutModifier (meta 1, control 2, alt 4, shift 8), because
// resolve() passes them on as a plain integer. So cmd becomes meta, the Ctrl key here, and ctrl
// becomes control, shown as Super.
enum Modifier : unsigned { cmd = 1, ctrl = 2, opt = 4, shf = 8 };

// One default shortcut of an action.
struct FactoryShortcut
{
    bool locked; // built in: the user cannot remove or move it
    // A character code or a LogicalKey constant. Letters are written in lower case, so 'q' is 113;
    // the capital appears only in the displayed label.
    qint64 key;
    // An OR of Modifier bits; 0 means the bare key.
    unsigned modifiers;
    bool viewer; // the focused PDF or web viewer handles it itself

    // fromInt takes the bits without checking them: shf | cmd is 9, which gives a shortcut with
    // shift and meta set.
    AppShortcut resolve() const { return AppShortcut(key, ShortcutModifiers::fromInt(modifiers)); }
};

// A default that the user may replace, and so the only kind that factoryShortcuts() returns.
constexpr FactoryShortcut replaceable(qint64 key, unsigned modifiers = 0)
{
    return {false, key, modifiers, false};
}

// Locked, but still dispatched by the application, unlike a viewer key. Quit and the two PDF zoom
// actions use it; being customizable as well, they can gain further shortcuts while this one
// stays.
constexpr FactoryShortcut builtIn(qint64 key, unsigned modifiers = 0)
{
    return {true, key, modifiers, false};
}

// Sets locked together with viewer, which is what keeps the viewer shortcuts a subset of the
// locked ones. A viewer key that was not locked would also turn up among the replaceable defaults.
constexpr FactoryShortcut viewerKey(qint64 key, unsigned modifiers = 0)
{
    return {true, key, modifiers, true};
}

struct ActionRow
{
    // The enumerator's spelling, used only by toString(). It differs from the id: webZoomIn has
    // the id webViewer.zoomIn.
    const char* name;
    // Must be unique and must not change: stored overrides are keyed by it, and of two equal ids
    // actionFromId() would find only the later action.
    const char* id;
    // UTF-8 text, since some labels contain an arrow character.
    const char* label;
    AppActionSection section;
    // The order matters, as the queries return the shortcuts in it. May be empty: the PDF tab
    // actions and the settings reset start without a shortcut.
    std::vector<FactoryShortcut> shortcuts;
    bool repeatable;
    // False just for the scroll, select-all and copy rows, whose shortcuts are all viewer keys.
    bool customizable;
};

using S = AppActionSection;
// Rows in declaration order of AppAction.
const std::array<ActionRow, appActionCount>& rows()
{
    // The key lists used by both the PDF and the web rows are written once and copied into each,
    // so an edit here changes both viewers. They must be declared before the table that copies
    // them. These bare arrows do not collide with the page shortcuts on the same keys, because a
    // shortcut's modifiers take part in its comparison.
    static const std::vector<FactoryShortcut> arrowKeysForViewer = {
        viewerKey(LogicalKey::arrowUp),
        viewerKey(LogicalKey::arrowDown),
        viewerKey(LogicalKey::arrowLeft),
        viewerKey(LogicalKey::arrowRight),
    };

    // Only the first entry can be replaced by the user; Page Up and Shift+Space belong to the
    // viewer. Space without Shift is in the next list, so the modifier alone decides the
    // direction.
    static const std::vector<FactoryShortcut> previousPageKeys = {
        replaceable(LogicalKey::arrowUp, cmd),
        viewerKey(LogicalKey::pageUp),
        viewerKey(LogicalKey::space, shf),
    };

    static const std::vector<FactoryShortcut> nextPageKeys = {
        replaceable(LogicalKey::arrowDown, cmd),
        viewerKey(LogicalKey::pageDown),
        viewerKey(LogicalKey::space),
    };

    // The modifiers add up to 9, so the replaceable entry reads Ctrl+Shift+↑, one Shift away from
    // the previous-page default Ctrl+↑.
    static const std::vector<FactoryShortcut> firstPageKeys = {
        replaceable(LogicalKey::arrowUp, shf | cmd),
        viewerKey(LogicalKey::home),
    };

    static const std::vector<FactoryShortcut> lastPageKeys = {
        replaceable(LogicalKey::arrowDown, shf | cmd),
        viewerKey(LogicalKey::end),
    };

    // A new action needs its enumerator and its row at the same position, and appActionCount
    // raised. A surplus row does not compile, but a missing one leaves the last entry with null
    // texts, and a swapped pair silently exchanges two actions. A combination may occur in several
    // rows when their sections do not overlap: Ctrl+F opens the search field of the PDF viewer,
    // web viewer, settings and about sections alike.
    static const std::array<ActionRow, appActionCount> table = {{
        {"quit", "general.quit", "Quit Application", S::general, {builtIn('q', cmd)}, false, true},
        {"toggleDarkMode", "general.toggleDarkMode", "Toggle Dark Mode", S::general,
            {replaceable('t', cmd)}, false, true},
        {"settings", "general.settings", "Settings", S::general, {replaceable(',', cmd)}, false,
            true},
        {"back", "general.back", "Back", S::general, {replaceable(LogicalKey::arrowLeft, cmd)},
            false, true},
        {"forward", "general.forward", "Forward", S::general,
            {replaceable(LogicalKey::arrowRight, cmd)}, false, true},
        {"home", "general.home", "Home", S::general, {replaceable('h', ctrl)}, false, true},
        {"scales", "general.scales", "Scales", S::general, {replaceable('1', ctrl)}, false, true},
        {"rootCycles", "general.rootCycles", "Root Cycles", S::general, {replaceable('2', ctrl)},
            false, true},
        {"series", "general.series", "Series", S::general, {replaceable('3', ctrl)}, false, true},
        {"equivalentIcs", "general.equivalentIcs", "Equivalent ICs", S::general,
            {replaceable('4', ctrl)}, false, true},
        {"threePIcsAndScales", "general.threePIcsAndScales", "3p ICs & Scales", S::general,
            {replaceable('5', ctrl)}, false, true},
        {"threePIcsMatrices", "general.threePIcsMatrices", "3p ICs Matrices", S::general,
            {replaceable('6', ctrl)}, false, true},
        {"sketch", "general.sketch", "Sketch", S::general, {replaceable('0', ctrl)}, false, true},
        {"about", "general.about", "About Veloran", S::general, {replaceable('i', ctrl)}, false,
            true},
        {"resources", "general.resources", "Resources", S::general, {replaceable('r', ctrl)}, false,
            true},
        {"orvanta", "general.resources.orvanta", "Resources ➜ The Orvanta", S::general,
            {replaceable('a', ctrl | shf)}, false, true},
        {"lumenhall", "general.resources.lumenhall", "Resources ➜ The Lumenhall", S::general,
            {replaceable('c', ctrl | shf)}, false, true},
        {"openLogsFolder", "general.resources.openLogsFolder", "Resources ➜ Open Logs Folder",
            S::general, {replaceable('g', ctrl | shf)}, false, true},
        {"handbook", "general.resources.handbook", "Resources ➜ Brindlebook", S::general,
            {replaceable('h', ctrl | shf)}, false, true},
        {"aiAssistant", "general.resources.aiAssistant", "Resources ➜ AI Assistant", S::general,
            {replaceable('i', ctrl | shf)}, false, true},
        {"lumenhallClassroom", "general.resources.lumenhallClassroom",
            "Resources ➜ Lumenhall's Classroom", S::general, {replaceable('l', ctrl | shf)}, false,
            true},
        {"quorvel", "general.resources.quorvel", "Resources ➜ Quorvel", S::general,
            {replaceable('m', ctrl | shf)}, false, true},
        {"tavelline", "general.resources.tavelline", "Resources ➜ Tavelline", S::general,
            {replaceable('o', ctrl | shf)}, false, true},
        {"support", "general.resources.support", "Resources ➜ Support", S::general,
            {replaceable('s', ctrl | shf)}, false, true},
        {"userManual", "general.resources.userManual", "Resources ➜ User's Manual", S::general,
            {replaceable('u', ctrl | shf)}, false, true},
        {"collapseMenu", "resources.collapseMenu", "Collapse Menu", S::resources,
            {replaceable(LogicalKey::arrowLeft, opt | shf)}, false, true},
        {"expandMenu", "resources.expandMenu", "Expand Menu", S::resources,
            {replaceable(LogicalKey::arrowRight, opt | shf)}, false, true},
        {"pdfSearchField", "pdfViewer.searchField", "PDF Navigation ➜ Search ➜ Search text field",
            S::pdfViewer, {replaceable('f', cmd)}, false, true},
        {"verticalSinglePage", "pdfViewer.verticalSinglePage", "Vertical Single Page Distribution",
            S::pdfViewer, {replaceable('1', cmd)}, false, true},
        {"verticalDoublePage", "pdfViewer.verticalDoublePage", "Vertical Double Page Distribution",
            S::pdfViewer, {replaceable('2', cmd)}, false, true},
        {"horizontalSinglePage", "pdfViewer.horizontalSinglePage",
            "Horizontal Single Page Distribution", S::pdfViewer, {replaceable('3', cmd)}, false,
            true},
        {"previousPage", "pdfViewer.previousPage", "Previous Page", S::pdfViewer, previousPageKeys,
            true, true},
        {"nextPage", "pdfViewer.nextPage", "Next Page", S::pdfViewer, nextPageKeys, true, true},
        {"firstPage", "pdfViewer.firstPage", "First Page", S::pdfViewer, firstPageKeys, false,
            true},
        {"lastPage", "pdfViewer.lastPage", "Last Page", S::pdfViewer, lastPageKeys, false, true},
        {"zoomIn", "pdfViewer.zoomIn", "Zoom In", S::pdfViewer, {builtIn('=', cmd)}, true, true},
        {"zoomOut", "pdfViewer.zoomOut", "Zoom Out", S::pdfViewer, {builtIn('-', cmd)}, true, true},
        {"scroll", "pdfViewer.scroll", "Scroll", S::pdfViewer, arrowKeysForViewer, false, false},
        {"selectAllText", "pdfViewer.selectAllText", "Select All Text", S::pdfViewer,
            {viewerKey('a', cmd)}, false, false},
        {"copyText", "pdfViewer.copyText", "Copy Selected Text", S::pdfViewer,
            {viewerKey('c', cmd)}, false, false},
        {"pdfNavigation", "pdfViewer.pdfNavigation", "PDF Navigation", S::pdfViewer,
            {replaceable('n', ctrl)}, false, true},
        {"pdfMagnifyingGlass", "pdfViewer.magnifyingGlass", "Magnifying Glass", S::pdfViewer,
            {replaceable('l', ctrl)}, false, true},
        {"pdfSearchTab", "pdfViewer.searchTab", "PDF Navigation ➜ Search", S::pdfViewer, {}, false,
            true},
        {"pdfTableOfContentTab", "pdfViewer.tableOfContentTab", "PDF Navigation ➜ Table of Content",
            S::pdfViewer, {}, false, true},
        {"pdfThumbnailsTab", "pdfViewer.thumbnailsTab", "PDF Navigation ➜ Thumbnails", S::pdfViewer,
            {}, false, true},
        {"webViewNavigation", "webViewer.webViewNavigation", "Web View Navigation", S::webViewer,
            {replaceable('n', ctrl)}, false, true},
        {"webMagnifyingGlass", "webViewer.magnifyingGlass", "Magnifying Glass", S::webViewer,
            {replaceable('l', ctrl)}, false, true},
        {"webSearchField", "webViewer.searchField",
            "Web View Navigation ➜ Search ➜ Search text field", S::webViewer,
            {replaceable('f', cmd)}, false, true},
        {"webPreviousPage", "webViewer.previousPage", "Previous Page", S::webViewer,
            previousPageKeys, true, true},
        {"webNextPage", "webViewer.nextPage", "Next Page", S::webViewer, nextPageKeys, true, true},
        {"webFirstPage", "webViewer.firstPage", "First Page", S::webViewer, firstPageKeys, false,
            true},
        {"webLastPage", "webViewer.lastPage", "Last Page", S::webViewer, lastPageKeys, false, true},
        {"webZoomIn", "webViewer.zoomIn", "Zoom In", S::webViewer, {replaceable('=', cmd)}, true,
            true},
        {"webZoomOut", "webViewer.zoomOut", "Zoom Out", S::webViewer, {replaceable('-', cmd)}, true,
            true},
        {"webScroll", "webViewer.scroll", "Scroll", S::webViewer, arrowKeysForViewer, false, false},
        {"webSelectAllText", "webViewer.selectAllText", "Select All Text", S::webViewer,
            {viewerKey('a', cmd)}, false, false},
        {"webCopyText", "webViewer.copyText", "Copy Selected Text", S::webViewer,
            {viewerKey('c', cmd)}, false, false},
        {"settingsSearchField", "settings.searchField", "Search text field", S::settings,
            {replaceable('f', cmd)}, false, true},
        {"resetAllSettings", "settings.resetAll", "Reset All Settings", S::settings, {}, false,
            true},
        {"aboutLibrariesSearchField", "about.librariesSearchField", "Libraries ➜ Search text field",
            S::about, {replaceable('f', cmd)}, false, true},
    }};
    return table;
}

// The index is not checked, so the action must be one of the declared enumerators; a number cast
// to AppAction from outside 0 to 59 would read past the table.
const ActionRow& row(AppAction action)
{
    return rows()[static_cast<size_t>(indexOf(action))];
}

// Keeps the row's order and returns an empty list when nothing matches. For nextPage, the filter
// for unlocked entries yields Ctrl+↓, while those for locked and for viewer entries both yield
// Page Down and Space.
template<class Predicate> QList<AppShortcut> resolvedWhere(AppAction action, Predicate keep)
{
    QList<AppShortcut> shortcuts;
    for (const FactoryShortcut& shortcut : row(action).shortcuts) {
        if (keep(shortcut))
            shortcuts.append(shortcut.resolve());
    }
    return shortcuts;
}

} // namespace

const std::array<AppAction, appActionCount>& allAppActions()
{
    // Casting 0 to 59 reaches every action only while the enumerators have no explicit values and
    // therefore no gaps.
    static const std::array<AppAction, appActionCount> actions = [] {
        std::array<AppAction, appActionCount> all {};
        for (int i = 0; i < appActionCount; ++i)
            all[static_cast<size_t>(i)] = static_cast<AppAction>(i);
        return all;
    }();
    return actions;
}

QString actionId(AppAction action)
{
    return QString::fromLatin1(row(action).id);
}

// The match is exact and case-sensitive: pdfViewer.zoomIn finds zoomIn, but the bare name zoomIn
// finds nothing. Unknown text, such as the id of an action that no longer exists, gives no value,
// so callers must test the result.
std::optional<AppAction> actionFromId(const QString& id)
{
    // Built once, on the first call, from the table's own ids, so it needs no upkeep when an
    // action is added.
    static const QHash<QString, AppAction> byId = [] {
        QHash<QString, AppAction> map;
        for (const AppAction action : allAppActions())
            map.insert(actionId(action), action);
        return map;
    }();
    const auto it = byId.constFind(id);
    if (it == byId.constEnd())
        return std::nullopt;
    return *it;
}

QString label(AppAction action)
{
    // Decoded as UTF-8, unlike the ids and names: the ➜ in labels such as the Resources entries
    // does not exist in Latin-1 and would come out garbled.
    return QString::fromUtf8(row(action).label);
}

AppActionSection actionSection(AppAction action)
{
    return row(action).section;
}

bool isRepeatable(AppAction action)
{
    return row(action).repeatable;
}

bool isCustomizable(AppAction action)
{
    return row(action).customizable;
}

// Together with lockedShortcuts() this splits the row's list in two, with no entry in both. It is
// empty for quit, whose single default is locked.
QList<AppShortcut> factoryShortcuts(AppAction action)
{
    return resolvedWhere(action, [](const FactoryShortcut& s) { return !s.locked; });
}

// Includes the viewer keys; a caller that wants only those the application dispatches has to leave
// out viewerShortcuts().
QList<AppShortcut> lockedShortcuts(AppAction action)
{
    return resolvedWhere(action, [](const FactoryShortcut& s) { return s.locked; });
}

QList<AppShortcut> viewerShortcuts(AppAction action)
{
    return resolvedWhere(action, [](const FactoryShortcut& s) { return s.viewer; });
}

// Built from the row's name, not from its id or label, so it is no key for actionFromId().
QString toString(AppAction action)
{
    return QStringLiteral("AppAction.") + QString::fromLatin1(row(action).name);
}

} // namespace veloran
