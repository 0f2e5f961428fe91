#pragma once

#include "app/app_core_export.h"
#include "engine/plugin_registry.h"

#include <QPointer>
#include <memory>

namespace veloran {

class BinaryMessenger;

// What the host handed this run, for the process-wide services and for screens made later.
struct ApplicationEnvironmentOptions
{
    // The platform plug-ins; a copy of the host's registry shares its plug-ins.
    PluginRegistry registry;
    // The application's end of the messenger (the host's channels); not owned.
    BinaryMessenger* messenger = nullptr;
    // The setting's value at start-up; web pages made later read it, so a change in
    // Settings reaches the next run.
    bool playVideosInFullScreen = false;
};

// The run's platform plug-ins, looked up by key, the messenger to the host and the start-up
// values that pages read when they are made. The application's composition configures it
// once (composeApplicationServices); until then it holds no plug-in, no messenger (calls to
// the host answer not-implemented) and the settings' defaults. GUI thread.
class VELORAN_APP_CORE_EXPORT ApplicationEnvironment
{
public:
    // Made on first use, never destroyed.
    static ApplicationEnvironment& instance();

    void configure(ApplicationEnvironmentOptions options);

    // Null when the host registered none under the key.
    template<class T> std::shared_ptr<T> plugin(PluginKey<T> key) const
    {
        return m_options.registry.plugin(key);
    }
    // Null until configured, and once the messenger is gone.
    BinaryMessenger* messenger() const;
    bool playVideosInFullScreen() const { return m_options.playVideosInFullScreen; }

private:
    ApplicationEnvironment() = default;

    ApplicationEnvironmentOptions m_options;
    QPointer<BinaryMessenger> m_messenger;
};

} // namespace veloran
