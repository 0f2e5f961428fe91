#include "app/common/application_environment.h"

#include "engine/binary_messenger.h"

namespace veloran {

ApplicationEnvironment& ApplicationEnvironment::instance()
{
    // Never destroyed: services made for the whole run look things up until the process ends.
    static ApplicationEnvironment* const environment = new ApplicationEnvironment();
    return *environment;
}

void ApplicationEnvironment::configure(ApplicationEnvironmentOptions options)
{
    m_messenger = options.messenger;
    // Only the guarded copy is read; the plain pointer could outlive its messenger.
    options.messenger = nullptr;
    m_options = std::move(options);
}

BinaryMessenger* ApplicationEnvironment::messenger() const
{
    return m_messenger.data();
}

} // namespace veloran
