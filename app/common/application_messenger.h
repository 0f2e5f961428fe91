#pragma once

#include "app/app_core_export.h"

namespace veloran {

class BinaryMessenger;

// The application's end of the messenger to the host, from the run's environment. The
// process-wide services that talk to the host's channels look it up at every call, so a
// service made before start-up still reaches the host afterwards. Null until start-up
// configured the environment (or once the messenger is gone): calls then answer
// not-implemented.
VELORAN_APP_CORE_EXPORT BinaryMessenger* applicationMessenger();

} // namespace veloran
