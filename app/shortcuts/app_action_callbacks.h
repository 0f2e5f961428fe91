#pragma once

#include "app/shortcuts/app_action.h"

#include <functional>
#include <map>

namespace veloran {

// What a screen does for each action it answers.
using AppActionCallback = std::function<void()>;
using AppActionCallbacks = std::map<AppAction, AppActionCallback>;

} // namespace veloran
