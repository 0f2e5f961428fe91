#pragma once

#include "pdfview/pdfview_export.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace veloran {

class PdfDocument;

// A match's place in its page's text: UTF-16 offsets [first, second) into the page text the
// engine's getAllText gave.
using PdfTextRange = std::pair<int, int>;

// The boxes of each range of one page (`pageIndex` from 0) whose text is `text`, in page space
// as the viewer shows the page (points, origin at its top-left corner, y down, the visible box
// and rotation applied): one list per range, one box per line it spans. Each range costs the
// engine a page load. Runs on the PDF worker only (it owns the document's engine and links).
VELORAN_PDFVIEW_EXPORT QList<QList<QRectF>> pdfTextRangeBoxes(const PdfDocument& document,
    int pageIndex, const QString& text, const QList<PdfTextRange>& ranges);

// pdfTextRangeBoxes on the PDF worker at the viewer's priority; none when the engine failed.
VELORAN_PDFVIEW_EXPORT QCoro::Task<std::optional<QList<QList<QRectF>>>> measurePdfTextRanges(
    std::shared_ptr<PdfDocument> document, int pageIndex, QString text, QList<PdfTextRange> ranges);

} // namespace veloran
