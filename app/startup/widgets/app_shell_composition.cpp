/*
 * Turns the plug-in registry into the options that the pages and the shell are built from. The two
 * page composers wrap their plug-ins in callbacks; makeAppShellBuilder calls both, gathers the
 * remaining plug-ins and returns a lambda holding all of it. The registry is read during these
 * calls and not when the lambda runs, so plug-ins must be registered beforehand. Each run of the
 * lambda copies the prepared parts into fresh options, adds the root application's config and the
 * shared service instances, and makes an AppShell.
 */
#include "app/startup/widgets/app_shell_composition.h"

#include "app/log/app_log_service.h"
#include "app/magnifier/magnifying_glass_cursor.h"
#include "app/reader/follow_pdf_link.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/shell/widgets/app_shell_pages.h"
#include "app/startup/web_view_services_composition.h"
#include "app/support/support_email_service.h"
#include "app/web_pages/embedded_web_view_full_screen.h"
#include "app/web_pages/platform_web_view_media_controller.h"
#include "app/web_pages/platform_web_view_snapshotter.h"
#include "app/web_pages/platform_web_view_zoom_controller.h"
#include "app/web_pages/web_view_cover.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"
#include "platform/url_opener.h"
#include "platform/web_view_factory.h"

#include <QPointer>

namespace veloran {

namespace {

// A coroutine of its own (not a capturing lambda's body): it keeps the opener alive.
QCoro::Task<bool> openWithOpener(std::shared_ptr<UrlOpener> opener, QUrl url)
{
    // Without an opener plug-in the link counts as not opened.
    if (!opener)
        co_return false;
    co_return co_await opener->openUrlConfirmed(url);
}

} // namespace

EmbeddedPdfViewPageOptions composedEmbeddedPdfViewPageOptions(const PluginRegistry& registry)
{
    EmbeddedPdfViewPageOptions options;
    options.openUrl = pdfLinkUrlOpener(registry.plugin(urlOpenerPluginKey));
    options.log = applicationPdfPageLog();
    return options;
}

EmbeddedWebViewPageOptions composedEmbeddedWebViewPageOptions(
    const PluginRegistry& registry, BinaryMessenger* messenger)
{
    EmbeddedWebViewPageOptions options;
    // Without the plug-in both callbacks keep their defaults. With it, the builder shares
    // ownership of the factory, and availability is a fixed yes because the factory was found
    // here.
    if (std::shared_ptr<WebViewFactory> factory = registry.plugin(webViewFactoryPluginKey)) {
        options.controllerBuilder
            = [factory](QWidget* parent) { return factory->createWebView(parent); };
        options.isWebViewAvailable = [] { return true; };
    }
    // Each call hands the coroutine its own share of the opener, which lasts until the answer
    // arrives even if these options are gone by then.
    options.externalUrlLauncher
        = [opener = std::shared_ptr<UrlOpener>(registry.plugin(urlOpenerPluginKey))](
              QUrl url) { return openWithOpener(opener, std::move(url)); };
    // Zoom and media control start from the same service options, so both use one messenger lookup
    // and one way of finding page ids.
    const WebViewServiceOptions services = composedWebViewServiceOptions(registry, messenger);
    options.zoomController = std::make_shared<PlatformWebViewZoomController>(services);
    PlatformWebViewMediaController::Options media;
    media.service = services;
    options.mediaController = std::make_shared<PlatformWebViewMediaController>(std::move(media));
    options.log = logToApplication;
    options.playVideosInFullScreen = embeddedWebViewPlayVideosInFullScreen();
    return options;
}

MyApp::ShellBuilder makeAppShellBuilder(
    const PluginRegistry& registry, BinaryMessenger* messenger, AppShellStandIns standIns)
{
    std::shared_ptr<WindowControl> window = registry.plugin(windowControlPluginKey);
    std::shared_ptr<DisplayList> displays = registry.plugin(displayListPluginKey);
    DestinationPageBuilder pages = destinationPageBuilder(registry.plugin(packageInfoPluginKey));
    const AboutAppDialogServices about {.packageInfo = registry.plugin(packageInfoPluginKey),
        .urlOpener = registry.plugin(urlOpenerPluginKey)};
    // Held weakly, as the builder does not own the messenger; once it is destroyed, the callback
    // made from it below returns null.
    QPointer<BinaryMessenger> appMessenger(messenger);
    const WebViewServiceOptions webViewServices
        = composedWebViewServiceOptions(registry, messenger);
    // Composed once, outside the lambda, so that shells made by the same builder share one zoom
    // and one media controller.
    const EmbeddedWebViewPageOptions webPages
        = composedEmbeddedWebViewPageOptions(registry, messenger);
    const EmbeddedPdfViewPageOptions pdfPages = composedEmbeddedPdfViewPageOptions(registry);
    return [window, displays, pages, appMessenger, webViewServices, webPages, pdfPages, about,
               standIns](QWidget* parent, const MyApp::Config& config) {
        AppShellOptions options;
        options.about = about;
        options.webPages = webPages;
        options.pdfPages = pdfPages;
        options.openLogsFolder = [] { return AppLogService::instance().openLogsFolder(); };
        // One cover for the run: the side menu, the hub's rail menu and the pop-up routes count
        // on the same holder.
        options.webViewCover = &WebViewCover::instance();
        // The download services arrive as plain pointers, so whoever owns them must keep them
        // alive for as long as the shell uses them.
        options.documents[PdfDocumentType::handbook]
            = {config.downloadServices[PdfDocumentType::handbook],
                &handbookPdfViewerControllerHolder()};
        options.documents[PdfDocumentType::userManual]
            = {config.downloadServices[PdfDocumentType::userManual],
                &userManualPdfViewerControllerHolder()};
        options.deleteLogsArchive
            = [] { return SupportEmailService::instance().deleteLogsArchive(); };
        options.flushLog = [] { return AppLogService::instance().flushAndClose(); };
        options.support
            = {.supportEmail = &SupportEmailService::instance(), .log = &AppLogService::instance()};
        options.magnifyingGlassCursor = std::make_shared<MagnifyingGlassCursor>(
            [appMessenger] { return appMessenger.data(); });
        options.webViewSnapshotter = std::make_shared<PlatformWebViewSnapshotter>(webViewServices);
        options.pageBuilder = pages;
        options.messenger = appMessenger;
        options.preferences = config.preferences;
        options.windowControl = window;
        options.displays = displays;
        if (standIns)
            standIns(options);
        return new AppShell(std::move(options), parent);
    };
}

} // namespace veloran
