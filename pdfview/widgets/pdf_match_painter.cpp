/*
 * Marks search matches by scaling each box from page points to the rectangle the page is drawn in,
 * with the painter's state restored afterwards.
 */
#include "pdfview/widgets/pdf_match_painter.h"

#include <QPainter>

namespace veloran {

void paintPdfPageMatches(QPainter& painter, const QRectF& pageRect, QSizeF pagePoints,
    const QList<PdfPageMatch>& matches, const PdfMatchColors& colors)
{
    if (matches.isEmpty() || pagePoints.isEmpty())
        return;
    // A page 600 points wide drawn 300 wide gives 0.5, so a box at 100 lands 50 from the page's
    // left edge.
    const qreal sx = pageRect.width() / pagePoints.width();
    const qreal sy = pageRect.height() / pagePoints.height();
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const PdfPageMatch& match : matches) {
        painter.setBrush(match.current ? colors.currentMatch : colors.match);
        for (const QRectF& box : match.bounds)
            painter.drawRect(QRectF(pageRect.left() + box.left() * sx,
                pageRect.top() + box.top() * sy, box.width() * sx, box.height() * sy));
    }
    painter.restore();
}

} // namespace veloran
