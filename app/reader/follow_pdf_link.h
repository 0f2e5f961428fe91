#pragma once

#include "app/app_core_export.h"
#include "pdfview/pdf_link.h"
#include "pdfview/pdf_outline_node.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfViewerControllerHolding;
class UrlOpener;

// Writes one entry to the application log; completes when written.
using PdfPageLogFunction = std::function<QCoro::Task<>(QString message, QString stack)>;
// The application log of the run (AppLogService::instance()).
VELORAN_APP_CORE_EXPORT PdfPageLogFunction applicationPdfPageLog();

// Hands an address to the system's default application for it: true when one took it,
// false when none did; throws when the attempt failed.
using PdfLinkUrlOpener = std::function<QCoro::Task<bool>(QUrl url)>;

// The opener of document links over the URL-opener plug-in `opener`; none opens without one.
VELORAN_APP_CORE_EXPORT PdfLinkUrlOpener pdfLinkUrlOpener(std::shared_ptr<UrlOpener> opener);

// What following a link reaches outside the document, handed in by the page that follows it.
struct PdfLinkEnvironment
{
    PdfLinkUrlOpener openUrl; // empty: no address opens (each one fails)
    PdfPageLogFunction log; // empty: no log lines
};

// Follows a tapped link: a destination inside the document through the holder's
// one-at-a-time navigation keeping the zoom; an http, https or mailto address through the
// opener; any other scheme is refused. Failures are logged as "EmbeddedPdfViewPage: …";
// an address that was not opened, or was refused, also calls `onExternalLinkFailed`.
// The holder must outlive the task.
VELORAN_APP_CORE_EXPORT QCoro::Task<> followPdfLink(PdfLink link,
    PdfViewerControllerHolding& holder, std::function<void()> onExternalLinkFailed,
    PdfLinkEnvironment environment);

// Loads the outline and publishes it in the holder; when loading fails, publishes none and
// logs "PDF outline unavailable: " with the error (nothing without a log). A holder gone by
// then is left alone.
VELORAN_APP_CORE_EXPORT QCoro::Task<> loadPdfOutlineSafely(PdfViewerControllerHolding& holder,
    std::function<QCoro::Task<QList<PdfOutlineNode>>()> loadOutline, PdfPageLogFunction log = {});

} // namespace veloran
