#include "app/main/app_shell_pages.h"

#include "app/navigation/destinations.h"
#include "app/pages/home_page.h"
#include "app/pages/placeholder_page.h"
#include "app/pages/resources_hub_page.h"
#include "app/pages/settings_page.h"

#include <stdexcept>

namespace veloran {

QWidget* buildPageForDestination(
    int destinationIndex, const DestinationPageArguments&, QWidget* parent)
{
    if (destinationIndex == homeDestinationIndex)
        return new HomePage({}, parent);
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
    return [packageInfo](int destinationIndex, const DestinationPageArguments& arguments,
               QWidget* parent) -> QWidget* {
        if (destinationIndex == homeDestinationIndex)
            return new HomePage(packageInfo, parent);
        return buildPageForDestination(destinationIndex, arguments, parent);
    };
}

} // namespace veloran
