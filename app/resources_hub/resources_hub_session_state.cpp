/*
 * Keeps two process-wide values in file-local variables behind static accessors. The index is
 * stored as given, without a range check, so readers must allow for other values.
 */
#include "app/resources_hub/resources_hub_session_state.h"

namespace veloran {

namespace {
int lastSelected = 0;
bool secondaryMenuExpanded = false;
} // namespace

int ResourcesHubSessionState::lastSelectedSubDestinationIndex()
{
    return lastSelected;
}

void ResourcesHubSessionState::setLastSelectedSubDestinationIndex(int index)
{
    lastSelected = index;
}

bool ResourcesHubSessionState::isSecondaryMenuExpanded()
{
    return secondaryMenuExpanded;
}

void ResourcesHubSessionState::setSecondaryMenuExpanded(bool expanded)
{
    secondaryMenuExpanded = expanded;
}

} // namespace veloran
