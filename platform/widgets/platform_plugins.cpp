/*
 * Binds the plug-in keys to the implementations used by the desktop widget application. Each
 * object is built here and given to the registry as a shared pointer to its interface, so code
 * that looks up a key depends on the interface alone. Just two entries need run-time input: the
 * web view factory takes a storage folder and the window control takes the main window.
 */
#include "platform/widgets/platform_plugins.h"

#include "engine/plugin_registry.h"
#include "platform/compiled_package_info.h"
#include "platform/desktop_url_opener.h"
#include "platform/json_file_preferences_store.h"
#include "platform/plugin_keys.h"
#include "platform/screen_display_list.h"
#include "platform/unavailable_share_sheet.h"
#include "platform/widgets/web_engine_view_factory.h"
#include "platform/widgets/widget_window_control.h"
#include "platform/xdg_mail_composer.h"

namespace veloran {

void registerPlatformPlugins(PluginRegistry& registry, QWidget* window)
{
    registry.registerPlugin(
        mailComposerPluginKey, std::shared_ptr<MailComposer>(std::make_shared<XdgMailComposer>()));
    registry.registerPlugin(packageInfoPluginKey,
        std::shared_ptr<PackageInfo>(std::make_shared<CompiledPackageInfo>()));
    // Enters the name alone, with no object behind it, which keeps this plug-in's place in the
    // order.
    registry.registerSlot(QString::fromLatin1(pdfEnginePluginKey.name));
    registry.registerPlugin(
        displayListPluginKey, std::shared_ptr<DisplayList>(std::make_shared<ScreenDisplayList>()));
    registry.registerPlugin(shareSheetPluginKey,
        std::shared_ptr<ShareSheet>(std::make_shared<UnavailableShareSheet>()));
    registry.registerPlugin(preferencesStorePluginKey,
        std::shared_ptr<PreferencesStore>(std::make_shared<JsonFilePreferencesStore>()));
    registry.registerPlugin(
        urlOpenerPluginKey, std::shared_ptr<UrlOpener>(std::make_shared<DesktopUrlOpener>()));
    // The folder makes the factory use its persistent named profile; without one it would use the
    // engine's default profile.
    registry.registerPlugin(webViewFactoryPluginKey,
        std::shared_ptr<WebViewFactory>(
            std::make_shared<WebEngineViewFactory>(WebEngineViewFactory::defaultStorageFolder())));
    registry.registerPlugin(windowControlPluginKey,
        std::shared_ptr<WindowControl>(std::make_shared<WidgetWindowControl>(window)));
}

} // namespace veloran
