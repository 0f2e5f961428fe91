/*
 * Turns a root destination index into a newly made page whose parent is the widget passed in. The
 * builder from destinationPageBuilder handles the home index itself and passes the others on to
 * buildPageForDestination, so a new kind of page needs its case only there.
 */
#include "app/shell/widgets/app_shell_pages.h"

#include "app/home/widgets/home_page.h"
#include "app/home/widgets/placeholder_page.h"
#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/settings/widgets/settings_page.h"
#include "app/shell/destinations.h"

#include <stdexcept>

namespace veloran {

QWidget* buildPageForDestination(
    int destinationIndex, const DestinationPageArguments&, QWidget* parent)
{
    if (destinationIndex == homeDestinationIndex)
        return new HomePage({}, parent);
    // The table is read only once the index is known to be a tool's; an index that matches no case
    // reaches the throw.
    if (toolDestinationActions().contains(destinationIndex)) {
        const AppDestination& entry = appDestinations()[size_t(destinationIndex)];
        return new PlaceholderPage(entry.title, entry.selectedIcon, parent);
    }
    if (destinationIndex == resourcesDestinationIndex)
        return new ResourcesHubPage(ResourcesHubPageConfig {}, parent);
    if (destinationIndex == settingsDestinationIndex)
        return new SettingsPage(parent);
    throw std::invalid_argument(
        QStringLiteral("Unknown destination index: %1").arg(destinationIndex).toStdString());
}

DestinationPageBuilder destinationPageBuilder(std::shared_ptr<PackageInfo> packageInfo)
{
    // The lambda keeps its own share of packageInfo, so the builder can outlive the caller's
    // pointer.
    return [packageInfo](int destinationIndex, const DestinationPageArguments& arguments,
               QWidget* parent) -> QWidget* {
        if (destinationIndex == homeDestinationIndex)
            return new HomePage(packageInfo, parent);
        return buildPageForDestination(destinationIndex, arguments, parent);
    };
}

} // namespace veloran
