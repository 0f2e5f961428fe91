/*
 * Asks the environment at each call and keeps no pointer itself.
 */
#include "app/common/application_messenger.h"

#include "app/common/application_environment.h"

namespace veloran {

BinaryMessenger* applicationMessenger()
{
    return ApplicationEnvironment::instance().messenger();
}

} // namespace veloran
