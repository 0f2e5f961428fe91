/*
 * Converts points, rectangles and destinations from a PDF page's user space to the page as shown,
 * after cropping to the visible box and turning clockwise. The point conversion is the base:
 * rectangles convert two corners with it, and destinations convert one operand at a time, then
 * flip y because they count upwards from the shown page's bottom.
 */
#include "pdfview/pdf_page_geometry.h"

#include <algorithm>

namespace veloran {

int normalizedPdfRotation(long long rotate)
{
    // The second modulo brings negative turns into range: -90 gives 270, and 450 gives 90.
    // Anything that is not a quarter turn, such as 45, counts as 0.
    const long long r = ((rotate % 360) + 360) % 360;
    return r % 90 == 0 ? int(r) : 0;
}

QSizeF PdfPageGeometry::size() const
{
    return rotation % 180 == 0 ? box.size() : box.size().transposed();
}

QPointF PdfPageGeometry::toPageSpace(QPointF user) const
{
    // u, v: from the box's lower-left corner, y up.
    const qreal u = user.x() - box.left();
    // The box has y growing upwards, so QRectF's top() is its lower edge here.
    const qreal v = user.y() - box.top();
    const qreal w = box.width();
    const qreal h = box.height();
    // For a 600 × 800 box at the origin, user point (100, 700) becomes (100, 100) unturned, and
    // (700, 100) on the 800 × 600 page shown at 90.
    switch (rotation) {
    case 90:
        return QPointF(v, u);
    case 180:
        return QPointF(w - u, v);
    case 270:
        return QPointF(h - v, w - u);
    default:
        return QPointF(u, h - v);
    }
}

QRectF PdfPageGeometry::toPageSpace(QPointF userCorner1, QPointF userCorner2) const
{
    const QPointF a = toPageSpace(userCorner1);
    const QPointF b = toPageSpace(userCorner2);
    // Turning or flipping can swap which corner is upper left, so the edges are sorted again.
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
        QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

PdfDest PdfPageGeometry::toShownDest(const PdfDest& written) const
{
    const qreal shownHeight = size().height();
    // Operands per axis: a written x or y lands on the shown x or y depending on the turn.
    const bool turned = rotation % 180 != 0;
    const auto shownX
        = [&](std::optional<double> x, std::optional<double> y) -> std::optional<double> {
        const std::optional<double> source = turned ? y : x;
        if (!source)
            return std::nullopt;
        // Each shown coordinate depends on a single written one, so the box edge passed for the
        // other has no effect on the result.
        const QPointF p = turned ? toPageSpace(QPointF(box.left(), *source))
                                 : toPageSpace(QPointF(*source, box.top()));
        return p.x();
    };
    const auto shownY
        = [&](std::optional<double> x, std::optional<double> y) -> std::optional<double> {
        const std::optional<double> source = turned ? x : y;
        if (!source)
            return std::nullopt;
        const QPointF p = turned ? toPageSpace(QPointF(*source, box.top()))
                                 : toPageSpace(QPointF(box.left(), *source));
        // At 90 on a 600-wide box, a written x of 100 lands 100 below the shown top, which is 500
        // above the bottom.
        return shownHeight - p.y();
    };
    PdfDest shown = written;
    switch (written.command) {
    case PdfDestCommand::xyz: {
        const auto left = written.param(0);
        const auto top = written.param(1);
        // A missing left or top stays missing, and the third operand passes through unchanged.
        shown.params = {shownX(left, top), shownY(left, top), written.param(2)};
        break;
    }
    case PdfDestCommand::fitH:
    case PdfDestCommand::fitBH:
        // After a quarter turn a written height runs along the shown x axis, so the horizontal fit
        // becomes a vertical one.
        if (turned) {
            shown.command = written.command == PdfDestCommand::fitH ? PdfDestCommand::fitV
                                                                    : PdfDestCommand::fitBV;
            shown.params = {shownX(std::nullopt, written.param(0))};
        } else {
            shown.params = {shownY(std::nullopt, written.param(0))};
        }
        break;
    case PdfDestCommand::fitV:
    case PdfDestCommand::fitBV:
        if (turned) {
            shown.command = written.command == PdfDestCommand::fitV ? PdfDestCommand::fitH
                                                                    : PdfDestCommand::fitBH;
            shown.params = {shownY(written.param(0), std::nullopt)};
        } else {
            shown.params = {shownX(written.param(0), std::nullopt)};
        }
        break;
    case PdfDestCommand::fitR: {
        const auto l = written.param(0), b = written.param(1), r = written.param(2),
                   t = written.param(3);
        // Converted only when all four operands are present; otherwise they stay as written.
        if (l && b && r && t) {
            const QRectF area = toPageSpace(QPointF(*l, *b), QPointF(*r, *t));
            // Order is left, bottom, right, top; bottom() is the larger y in page space, so
            // flipping it gives the lower edge.
            shown.params = {
                area.left(), shownHeight - area.bottom(), area.right(), shownHeight - area.top()};
        }
        break;
    }
    case PdfDestCommand::fit:
    case PdfDestCommand::fitB:
    case PdfDestCommand::unknown:
        break;
    }
    return shown;
}

} // namespace veloran
