#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action_section.h"
#include "app/shortcuts/app_shortcut.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace veloran {

// Everything the user can trigger from the keyboard. The declaration order matters: it is the
// order of every search over all actions (the first found wins), the order inside a section of
// the shortcuts dialog and the tie order of equal section ranks in dispatch.
enum class AppAction {
    quit,
    toggleDarkMode,
    settings,
    back,
    forward,
    home,
    scales,
    rootCycles,
    series,
    equivalentIcs,
    threePIcsAndScales,
    threePIcsMatrices,
    sketch,
    about,
    resources,
    orvanta,
    lumenhall,
    openLogsFolder,
    handbook,
    aiAssistant,
    lumenhallClassroom,
    quorvel,
    tavelline,
    support,
    userManual,
    collapseMenu,
    expandMenu,
    pdfSearchField,
    verticalSinglePage,
    verticalDoublePage,
    horizontalSinglePage,
    previousPage,
    nextPage,
    firstPage,
    lastPage,
    zoomIn,
    zoomOut,
    scroll,
    selectAllText,
    copyText,
    pdfNavigation,
    pdfMagnifyingGlass,
    pdfSearchTab,
    pdfTableOfContentTab,
    pdfThumbnailsTab,
    webViewNavigation,
    webMagnifyingGlass,
    webSearchField,
    webPreviousPage,
    webNextPage,
    webFirstPage,
    webLastPage,
    webZoomIn,
    webZoomOut,
    webScroll,
    webSelectAllText,
    webCopyText,
    settingsSearchField,
    resetAllSettings,
    aboutLibrariesSearchField,
};

inline constexpr int appActionCount = 60;

constexpr int indexOf(AppAction action)
{
    return static_cast<int>(action);
}

// Every action, in declaration order.
VELORAN_APP_CORE_EXPORT const std::array<AppAction, appActionCount>& allAppActions();

// The stable identifier: key of the stored overrides and part of change-notice ids.
VELORAN_APP_CORE_EXPORT QString actionId(AppAction action);
VELORAN_APP_CORE_EXPORT std::optional<AppAction> actionFromId(const QString& id);
VELORAN_APP_CORE_EXPORT QString label(AppAction action);
VELORAN_APP_CORE_EXPORT AppActionSection actionSection(AppAction action);
// A held key runs the action again on every key repeat.
VELORAN_APP_CORE_EXPORT bool isRepeatable(AppAction action);
// The user may add, change and remove the action's shortcuts.
VELORAN_APP_CORE_EXPORT bool isCustomizable(AppAction action);

// The default shortcuts the user may replace, in order.
VELORAN_APP_CORE_EXPORT QList<AppShortcut> factoryShortcuts(AppAction action);
// The built-in shortcuts that always stay with the action.
VELORAN_APP_CORE_EXPORT QList<AppShortcut> lockedShortcuts(AppAction action);
// The built-in shortcuts the PDF or web viewer handles itself while it has the focus, so the
// application never dispatches them. All of them are also locked.
VELORAN_APP_CORE_EXPORT QList<AppShortcut> viewerShortcuts(AppAction action);

// "AppAction.quit" and so on.
VELORAN_APP_CORE_EXPORT QString toString(AppAction action);

} // namespace veloran
