#include "app/main/app_shell_resources_placeholder.h"

#include "app/navigation/destinations.h"
#include "app/navigation/resources_hub_session_state.h"
#include "app/pages/placeholder_page.h"

namespace veloran {

namespace {
constexpr int subDestinationCount = 10;
constexpr int openLogsFolderSubDestination = 8;
} // namespace

ResourcesHubPlaceholderPage::ResourcesHubPlaceholderPage(
    const ResourcesHubPageArguments& arguments, QWidget* parent)
    : QStackedWidget(parent)
    , m_arguments(arguments)
{
    setObjectName(QStringLiteral("resourcesHubPlaceholder"));
    const AppDestination& resources = appDestinations()[size_t(resourcesDestinationIndex)];
    for (int i = 0; i < subDestinationCount; ++i)
        addWidget(
            new PlaceholderPage(resourcesSubDestinationTitle(i), resources.selectedIcon, this));
    int selected = arguments.initialSubDestinationIndex;
    if (selected == openLogsFolderSubDestination || selected < 0 || selected >= subDestinationCount)
        selected = 0;
    setCurrentIndex(selected);
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(selected);
    if (m_arguments.onSubDestinationChanged)
        m_arguments.onSubDestinationChanged(selected);
}

void ResourcesHubPlaceholderPage::reconfigure(
    const ResourcesHubPageArguments& arguments, bool showOpenLogsFolder)
{
    m_arguments = arguments;
    m_showOpenLogsFolder = showOpenLogsFolder;
    const int wanted = arguments.selectedSubDestinationIndex;
    if (wanted == openLogsFolderSubDestination || wanted < 0 || wanted >= subDestinationCount
        || wanted == currentIndex())
        return;
    setCurrentIndex(wanted);
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(wanted);
}

QWidget* ResourcesHubPlaceholderPage::build(QWidget* parent,
    const ResourcesHubPageArguments& arguments, QWidget* current, bool showOpenLogsFolder)
{
    auto* page = qobject_cast<ResourcesHubPlaceholderPage*>(current);
    if (!page)
        page = new ResourcesHubPlaceholderPage(arguments, parent);
    page->reconfigure(arguments, showOpenLogsFolder);
    return page;
}

} // namespace veloran
