#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action_callbacks.h"

namespace veloran {

class ShellController;

// The shown document's actions, present while a document is shown and its copy is at hand:
// the page distributions, the zoom steps, the page moves (through the holder's one-at-a-time
// navigation), the navigation popover and its tabs, and the magnifying glass. The controller
// outlives the map and its callbacks.
class VELORAN_APP_CORE_EXPORT ShellPdfActionMap
{
public:
    explicit ShellPdfActionMap(ShellController& controller);

    AppActionCallbacks actions() const;

private:
    ShellController& m_controller;
};

} // namespace veloran
