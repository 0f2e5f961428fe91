/*
 * Builds the map from the general actions to callbacks on the shell controller and the screen. A
 * fixed list comes first; two loops then add the tool and Resources pages, and an action listed
 * twice keeps the callback assigned last. Back, Forward and Resources read the shell's state when
 * they run, not when the map is built.
 */
#include "app/shell/shell_general_action_map.h"

#include "app/shell/destinations.h"
#include "app/shell/shell_controller.h"
#include "app/shell/shell_screen.h"
#include "engine/async.h"

namespace veloran {

ShellGeneralActionMap::ShellGeneralActionMap(ShellController& controller, ShellScreen& screen)
    : m_controller(controller)
    , m_screen(screen)
{ }

AppActionCallbacks ShellGeneralActionMap::actions() const
{
    // Captured by value, so the callbacks hold the shell and screen themselves and not this map
    // object.
    ShellController* shell = &m_controller;
    ShellScreen* screen = &m_screen;
    AppActionCallbacks general {
        {AppAction::quit, [shell] { detach(shell->quitApplication()); }},
        {AppAction::toggleDarkMode, [shell] { shell->toggleDarkMode(); }},
        {AppAction::settings, [shell] { shell->navigateFromShortcut(settingsDestinationIndex); }},
        {AppAction::back,
            [shell, screen] {
                // Recorded before the check: a page reached within the last 250 ms may be the very
                // entry that makes Back possible.
                shell->recordPendingPage();
                if (!shell->effectiveCanGoBack())
                    return;
                // With nothing to go back to, the return above leaves the side menu as it is.
                screen->closeSideMenu();
                detach(shell->handleInAppBack());
            }},
        {AppAction::forward,
            [shell, screen] {
                shell->recordPendingPage();
                if (!shell->effectiveCanGoForward())
                    return;
                screen->closeSideMenu();
                detach(shell->handleForward());
            }},
        {AppAction::home, [shell] { shell->navigateFromShortcut(homeDestinationIndex); }},
        {AppAction::about, [screen] { screen->showAboutDialog(); }},
        {AppAction::resources,
            [shell] {
                shell->navigateFromShortcut(navigationLocationForResourcesSubDestination(
                    shell->activeResourcesSubDestinationIndex()));
            }},
    };
    // Only finished tool pages answer their shortcut.
    for (const auto& [destination, action] : toolDestinationActions()) {
        // The destination indexes the list unchecked, so each one in the table must be a valid
        // position there.
        if (!appDestinations()[size_t(destination)].isToDo)
            general[action] = [shell, destination] { shell->navigateFromShortcut(destination); };
    }
    // Open Logs Folder (8) is the hub's own action.
    for (const auto& [subDestination, action] : resourcesSubDestinationActions()) {
        if (subDestination != 8)
            general[action] = [shell, subDestination] {
                shell->navigateToResourcesSubDestination(subDestination);
            };
    }
    return general;
}

} // namespace veloran
