#include "app/startup/configure_desktop_window.h"

#include "app/shell/window_state_service.h"
#include "engine/async.h"
#include "engine/plugin_registry.h"
#include "platform/display_list.h"
#include "platform/plugin_keys.h"
#include "platform/preferences_store.h"
#include "platform/window_control.h"

#include <stdexcept>

namespace veloran {

namespace {

template<class T> std::shared_ptr<T> requirePlugin(const PluginRegistry& registry, PluginKey<T> key)
{
    std::shared_ptr<T> plugin = registry.plugin(key);
    if (!plugin) {
        throw std::runtime_error(QStringLiteral("The platform plug-in %1 is not registered.")
                                     .arg(QLatin1String(key.name))
                                     .toStdString());
    }
    return plugin;
}

// The part that does not hold up start-up. Takes shared ownership of everything it uses.
QCoro::Task<> finishWindowPreparation(std::shared_ptr<WindowControl> window,
    std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<WindowStateService> restorer)
{
    window->setMinimumSize(
        QSizeF(WindowStateService::minimumWidth, WindowStateService::minimumHeight));
    // Nothing else shows the window: it shows even when its placement could not be restored,
    // and the failure goes on as an uncaught error.
    std::exception_ptr failure;
    try {
        co_await restorer->restoreAndApply();
    } catch (...) {
        failure = std::current_exception();
    }
    window->show();
    window->focus();
    // The store outlives the restorer that refers to it.
    restorer.reset();
    preferences.reset();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

QCoro::Task<> configureDesktopWindow(const PluginRegistry& registry)
{
    const std::shared_ptr<WindowControl> window = requirePlugin(registry, windowControlPluginKey);
    const std::shared_ptr<DisplayList> displays = requirePlugin(registry, displayListPluginKey);
    co_await window->initialize();
    const std::shared_ptr<PreferencesStore> preferences
        = requirePlugin(registry, preferencesStorePluginKey);

    // Used only to restore; it never schedules a save.
    auto restorer = std::make_shared<WindowStateService>(*preferences,
        std::make_shared<WindowControlStateAdapter>(window),
        std::make_shared<DisplayListBoundsProvider>(displays));

    WindowControl::ShowOptions options;
    options.size = QSizeF(WindowStateService::defaultWidth, WindowStateService::defaultHeight);
    options.center = true;
    co_await window->waitUntilReadyToShow(options);

    detach(finishWindowPreparation(window, preferences, std::move(restorer)));
}

} // namespace veloran
