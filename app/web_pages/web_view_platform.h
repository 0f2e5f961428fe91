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

// What the web-view services reach outside themselves, handed in by the run's composition. An
// empty member means none: no messenger (calls to the host answer not-implemented), no
// `webViewId` for any page, no log lines.
struct WebViewServiceOptions
{
    std::function<BinaryMessenger*()> messenger;
    std::function<std::optional<qint64>(const QWebEnginePage*)> webViewIdentifier;
    std::function<void(const QString& message, const QString& stackTrace)> log;
};

// `options` with every empty member made callable, doing what an empty member means.
VELORAN_APP_CORE_EXPORT WebViewServiceOptions withAbsentWebViewServicesAsNone(
    WebViewServiceOptions options);

// One line in the application log, without waiting for it to be written.
VELORAN_APP_CORE_EXPORT void logToApplication(const QString& message, const QString& stackTrace);

} // namespace veloran
