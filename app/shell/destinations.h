#pragma once

#include "app/app_core_export.h"
#include "app/common/destination_indexes.h"
#include "app/shortcuts/app_action.h"
#include "app/theme/icon_glyph.h"

#include <QString>
#include <array>
#include <map>
#include <optional>

namespace veloran {

// One entry of the side menu: a root destination, or the quit row. The constants of
// appDestinations() are compared by address.
struct AppDestination
{
    QString title; // the app bar title while the destination is shown
    IconGlyph icon; // drawn outlined
    IconGlyph selectedIcon; // the same glyph, drawn filled: selected entry, placeholder page
    QString label;
    bool isVisible; // listed on every platform
    bool startsGroup; // a divider precedes it
    bool isToDo; // an unfinished tool page: disabled entry with the "TO DO" ribbon
};

// The ten root destinations (0-9) followed by the quit row (10).
VELORAN_APP_CORE_EXPORT const std::array<AppDestination, rootDestinationCount + 1>&
appDestinations();

// The action of each tool destination (1-7) and of each Resources sub-destination (0-9).
VELORAN_APP_CORE_EXPORT const std::map<int, AppAction>& toolDestinationActions();
VELORAN_APP_CORE_EXPORT const std::map<int, AppAction>& resourcesSubDestinationActions();

// Navigation locations name the places the user can be: 0-9 the root destinations, 100-108
// the Resources sub-destinations (100-105 are also the six web pages' indexes). Open Logs
// Folder (sub-destination 8) is an action and has no location.

// 100-108 give 8 (Resources); 0-9 themselves; anything else 0.
VELORAN_APP_CORE_EXPORT int rootDestinationIndexForNavigationLocation(int location);
// The web page's index (100-105) of sub-destinations 0-5; throws std::invalid_argument for
// any other.
VELORAN_APP_CORE_EXPORT int webViewDestinationIndexForResourcesSubDestination(
    int subDestinationIndex);
VELORAN_APP_CORE_EXPORT bool isWebViewBackedResourcesSubDestination(int subDestinationIndex);
// 6 → 106, 7 → 108, 9 → 107, the web pages as above; throws std::invalid_argument for 8.
VELORAN_APP_CORE_EXPORT int navigationLocationForResourcesSubDestination(int subDestinationIndex);
// The app bar title of Resources sub-destinations 0-9 ("The Lumenhall" … "Support"); empty
// for any other index.
VELORAN_APP_CORE_EXPORT QString resourcesSubDestinationTitle(int subDestinationIndex);

// The sub-destination a location names (the inverse of
// navigationLocationForResourcesSubDestination); none for any other location.
VELORAN_APP_CORE_EXPORT std::optional<int> resourcesSubDestinationIndexForNavigationLocation(
    int location);

} // namespace veloran
