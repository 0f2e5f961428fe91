#pragma once

#include "app/app_export.h"
#include "app/common/value_notifier.h"
#include "app/reader/pdf_page_distribution.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace veloran {

class PdfViewerController;

// The zoom popover for a document viewer: a PdfZoomTarget over the controller and the
// distribution notifier, which must outlive the returned task. Completes once it has closed.
VELORAN_APP_EXPORT QCoro::Task<> showPdfZoomPopover(QWidget* anchor,
    PdfViewerController* controller, const ValueNotifier<PdfPageDistribution>* distribution);

} // namespace veloran
