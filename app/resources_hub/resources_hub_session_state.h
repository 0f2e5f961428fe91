#pragma once

#include "app/app_core_export.h"

namespace veloran {

// What the Resources hub remembers for the rest of the run (never stored): the sub-destination
// it shows, which the shell also reads and writes, and whether its rail is extended. A new run
// opens on "The Lumenhall" with the rail collapsed. GUI thread only.
class VELORAN_APP_CORE_EXPORT ResourcesHubSessionState
{
public:
    ResourcesHubSessionState() = delete;

    static int lastSelectedSubDestinationIndex();
    static void setLastSelectedSubDestinationIndex(int index);
    static bool isSecondaryMenuExpanded();
    static void setSecondaryMenuExpanded(bool expanded);
};

} // namespace veloran
