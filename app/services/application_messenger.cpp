#include "app/services/application_messenger.h"

#include "app/services/application_environment.h"

namespace veloran {

BinaryMessenger* applicationMessenger()
{
    return ApplicationEnvironment::instance().messenger();
}

} // namespace veloran
