#pragma once

#include "app/app_export.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace veloran {

// Asks on the navigator of `context` after a message was handed to the mail client: answers
// true for "Close and Clear", false for "Close" or a dismissal (and without a navigator).
VELORAN_APP_EXPORT QCoro::Task<bool> showSupportPrepareSuccessDialog(
    QWidget* context, QString supportAddress);

// What the fallback panel shows and what its buttons do.
struct SupportFallbackPanelOptions
{
    QString supportAddress;
    QString body;
    // The archive to attach by hand; none: no "Show" button.
    std::optional<QString> attachmentPath;
    // Copies the text; `what` is "support address" or "message body".
    std::function<void(const QString& text, const QString& what)> copy;
    // Shows the archive in the file manager.
    std::function<void(const QString& path)> reveal;
};

// The name that ends a path written with "/" or "\" separators.
VELORAN_APP_EXPORT QString supportAttachmentFileName(const QString& path);

// "Unable to open email composer": the address and the body to copy and, with an archive, a
// button that shows it. Completes when the panel is closed.
VELORAN_APP_EXPORT QCoro::Task<> showSupportFallbackPanel(
    QWidget* context, SupportFallbackPanelOptions options);

} // namespace veloran
