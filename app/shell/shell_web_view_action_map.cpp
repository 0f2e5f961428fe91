/*
 * Assembles the shortcut actions for the web page the shell is showing, adding the shell's own
 * three to the page's paging and zoom actions.
 */
#include "app/shell/shell_web_view_action_map.h"

#include "app/shell/shell_controller.h"
#include "app/shell/shell_web_actions.h"

namespace veloran {

ShellWebViewActionMap::ShellWebViewActionMap(ShellController& controller)
    : m_controller(controller)
{ }

AppActionCallbacks ShellWebViewActionMap::actions() const
{
    // Keep this return ahead of the lines below, which dereference the state without a null check.
    if (!m_controller.hasActiveWebViewNavigation())
        return {};
    const WebViewDestinationNavigationState* web = m_controller.activeWebViewNavigationState();
    // The callbacks capture the controller rather than this map, so they stay usable after the map
    // has gone.
    ShellController* shell = &m_controller;
    AppActionCallbacks actions = webViewPageActions(web->navigation, web->zoomTarget);
    actions[AppAction::webViewNavigation] = [shell] { shell->openWebViewNavigation(); };
    actions[AppAction::webSearchField] = [shell] { shell->openWebViewNavigation(); };
    actions[AppAction::webMagnifyingGlass] = [shell] { shell->toggleMagnifyingGlass(); };
    return actions;
}

} // namespace veloran
