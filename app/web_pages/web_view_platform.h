#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

namespace veloran {

class BinaryMessenger;
class PluginRegistry;
class WebViewFactory;

// What the process-wide web-view services talk through, from the run's environment: the
// application's end of the messenger (the host's channels) and the web-view plug-in (the
// `webViewId` of a page's view). Until start-up configured the environment, calls to the host
// answer not-implemented and pages have no identifier.
VELORAN_APP_CORE_EXPORT BinaryMessenger* boundWebViewMessenger();
// The registered web-view plug-in; null before start-up (or when the platform has none).
VELORAN_APP_CORE_EXPORT std::shared_ptr<WebViewFactory> boundWebViewFactory();
// The `webViewId` of the view that shows the page; none without a bound plug-in or for a
// view the plug-in did not make.
VELORAN_APP_CORE_EXPORT std::optional<qint64> boundWebViewIdentifier(const QWebEnginePage* page);

// The services' shared injection points; empty members take the bound platform and the
// application log.
struct WebViewServiceOptions
{
    std::function<BinaryMessenger*()> messenger;
    std::function<std::optional<qint64>(const QWebEnginePage*)> webViewIdentifier;
    std::function<void(const QString& message, const QString& stackTrace)> log;
};

// The options of a run's composition: the channels at the far end of `messenger` (none once it
// is gone), the `webViewId`s of the registry's web-view plug-in and the application log.
VELORAN_APP_CORE_EXPORT WebViewServiceOptions composedWebViewServiceOptions(
    const PluginRegistry& registry, BinaryMessenger* messenger);

// Fills the empty members of `options` with the defaults.
VELORAN_APP_CORE_EXPORT WebViewServiceOptions withWebViewServiceDefaults(
    WebViewServiceOptions options);

// One line in the application log, without waiting for it to be written.
VELORAN_APP_CORE_EXPORT void logToApplication(const QString& message, const QString& stackTrace);

} // namespace veloran
