#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action_callbacks.h"

namespace veloran {

class ShellController;

// The shown web page's actions, present while the page has reported its bridge: its paging
// and zoom steps, its navigation popover (also for the search field) and the magnifying
// glass. The controller outlives the map and its callbacks.
class VELORAN_APP_CORE_EXPORT ShellWebViewActionMap
{
public:
    explicit ShellWebViewActionMap(ShellController& controller);

    AppActionCallbacks actions() const;

private:
    ShellController& m_controller;
};

} // namespace veloran
