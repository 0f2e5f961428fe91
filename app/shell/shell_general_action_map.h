#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action_callbacks.h"

namespace veloran {

class ShellController;
class ShellScreen;

// The actions that answer on every screen: Quit, the theme toggle, Back and Forward, About,
// and the shortcuts to Settings, Home, Resources, each finished tool page and each Resources
// page but the logs folder (the hub's own action). Both objects outlive the map and its
// callbacks.
class VELORAN_APP_CORE_EXPORT ShellGeneralActionMap
{
public:
    ShellGeneralActionMap(ShellController& controller, ShellScreen& screen);

    AppActionCallbacks actions() const;

private:
    ShellController& m_controller;
    ShellScreen& m_screen;
};

} // namespace veloran
