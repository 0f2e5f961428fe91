#pragma once

#include "engine/plugin_registry.h"

namespace veloran {

class DisplayList;
class MailComposer;
class PackageInfo;
class PreferencesStore;
class ShareSheet;
class UrlOpener;
class WebViewFactory;
class WindowControl;

// The keys of the platform plug-ins, listed in the order the host registers them.
inline constexpr PluginKey<MailComposer> mailComposerPluginKey {"veloran.platform.mail_composer"};
inline constexpr PluginKey<PackageInfo> packageInfoPluginKey {"veloran.platform.package_info"};
// A slot only: the PDF engine is QtPdf, reached through the pdfview library, not the registry.
inline constexpr PluginKey<void> pdfEnginePluginKey {"veloran.platform.pdf_engine"};
inline constexpr PluginKey<DisplayList> displayListPluginKey {"veloran.platform.displays"};
inline constexpr PluginKey<ShareSheet> shareSheetPluginKey {"veloran.platform.share_sheet"};
inline constexpr PluginKey<PreferencesStore> preferencesStorePluginKey {
    "veloran.platform.preferences"};
inline constexpr PluginKey<UrlOpener> urlOpenerPluginKey {"veloran.platform.url_opener"};
inline constexpr PluginKey<WebViewFactory> webViewFactoryPluginKey {"veloran.platform.web_view"};
inline constexpr PluginKey<WindowControl> windowControlPluginKey {
    "veloran.platform.window_control"};

} // namespace veloran
