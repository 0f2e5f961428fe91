#pragma once

#include "app/app_core_export.h"

#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace veloran {

using QuitStep = std::function<QCoro::Task<>()>;

// Runs the steps in order, each awaited. A failing step is printed ("Quit flow error: " and
// the failure) and the next one still runs: the window must close even when the placement,
// the support archive or the log cannot be finished.
VELORAN_APP_CORE_EXPORT QCoro::Task<> runQuitSequence(std::vector<QuitStep> steps);

} // namespace veloran
