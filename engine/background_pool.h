#pragma once

#include "engine/engine_export.h"

#include <chrono>

class QThreadPool;

namespace veloran {

// The threads our own background jobs run on (file reads, hashing, settings writes): pass it
// to QtConcurrent::run. Qt's painting borrows the global pool to fill and convert large images
// in parallel and waits for it on the GUI thread, so a long job of ours there would freeze the
// window until the job ends.
//
// One per application, from any thread. The application's end waits for its jobs, up to
// backgroundPoolStopLimit; a job still running then is left to end with the process.
VELORAN_ENGINE_EXPORT QThreadPool& backgroundPool();

inline constexpr std::chrono::milliseconds backgroundPoolStopLimit {2000};

} // namespace veloran
