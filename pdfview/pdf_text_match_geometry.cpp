#include "pdfview/pdf_text_match_geometry.h"

#include "pdfview/pdf_char_index_map.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_link_source.h"
#include "pdfview/pdf_page_geometry.h"
#include "pdfview/pdf_worker.h"

#include <QPdfDocument>
#include <QPdfSelection>

namespace veloran {

namespace {

// The engine's text boxes are the page's user space flipped by the shown page's height, with
// neither the visible box's offset nor the page's rotation applied: placed here on the page as
// the viewer shows it.
QList<QRectF> shownTextBoxes(
    const PdfDocument& document, int pageIndex, const QPdfSelection& selection)
{
    const std::optional<PdfPageGeometry> geometry = document.pageGeometry(pageIndex);
    const qreal height = document.engineDocument()->pagePointSize(pageIndex).height();
    QList<QRectF> rects;
    for (const QPolygonF& polygon : selection.bounds()) {
        const QRectF box = polygon.boundingRect();
        rects.append(geometry ? geometry->toPageSpace(QPointF(box.left(), height - box.top()),
                         QPointF(box.right(), height - box.bottom()))
                              : box);
    }
    return rects;
}

// The engine numbers characters either per UTF-16 unit or per code point; a page whose text
// holds a surrogate pair tells which by what index (pair + 1) selects.
PdfCharIndexing detectIndexing(QPdfDocument* engine, int pageIndex, const QString& text)
{
    for (int i = 0; i + 2 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            const QString probe = engine->getSelectionAtIndex(pageIndex, i + 1, 1).text();
            return probe == QString(text[i + 2]) ? PdfCharIndexing::codePoints
                                                 : PdfCharIndexing::utf16Units;
        }
    }
    return PdfCharIndexing::utf16Units;
}

} // namespace

QList<QList<QRectF>> pdfTextRangeBoxes(const PdfDocument& document, int pageIndex,
    const QString& text, const QList<PdfTextRange>& ranges)
{
    QList<QList<QRectF>> boxes;
    QPdfDocument* engine = document.engineDocument();
    const PdfCharIndexMap indexMap(text, detectIndexing(engine, pageIndex, text));
    for (const auto& [start, end] : ranges) {
        const int firstChar = indexMap.charIndex(start);
        const int lastChar = indexMap.charIndex(end);
        const QPdfSelection selection
            = engine->getSelectionAtIndex(pageIndex, firstChar, lastChar - firstChar);
        boxes.append(shownTextBoxes(document, pageIndex, selection));
    }
    return boxes;
}

QCoro::Task<std::optional<QList<QList<QRectF>>>> measurePdfTextRanges(
    std::shared_ptr<PdfDocument> document, int pageIndex, QString text, QList<PdfTextRange> ranges)
{
    // Made before the co_await: GCC 12 may destroy temporaries of a co_await expression twice.
    auto job = PdfWorker::instance().run<QList<QList<QRectF>>>(PdfWorkPriority::viewer,
        [document, pageIndex, text = std::move(text), ranges = std::move(ranges)]() {
            return pdfTextRangeBoxes(*document, pageIndex, text, ranges);
        });
    std::optional<QList<QList<QRectF>>> boxes;
    try {
        boxes = co_await std::move(job);
    } catch (const std::exception&) {
        boxes.reset();
    }
    co_return boxes;
}

} // namespace veloran
