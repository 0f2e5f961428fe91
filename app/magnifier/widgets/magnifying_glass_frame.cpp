/*
 * Paints the loupe's ring, pointer, soft shadow and halo, and a cross while the look carries a
 * move colour. setLook() stores what to draw and asks for a repaint; paintEvent() then unites disc
 * and pointer into one outline and cuts the lens out of it. Shadow and halo are clipped to the
 * outside of that outline, so neither covers the lens.
 */
#include "app/magnifier/widgets/magnifying_glass_frame.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace veloran {

namespace {

namespace mg = magnifying_glass;

constexpr double shadowSigma = 6;
constexpr double shadowOffset = 3;
constexpr double bodyWidth = 4;

// Three box blurs approximate a Gaussian; enough for a soft shadow.
void boxBlurAlpha(QImage& image, int radius)
{
    const int w = image.width();
    const int h = image.height();
    // A copy of the row or column, because at(i) overwrites pixels whose old values the running
    // sum still needs.
    QList<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int axis = 0; axis < 2; ++axis) {
            const int length = axis == 0 ? w : h;
            const int lines = axis == 0 ? h : w;
            line.resize(length);
            for (int l = 0; l < lines; ++l) {
                auto at = [&](int i) -> QRgb& {
                    const int x = axis == 0 ? i : l;
                    const int y = axis == 0 ? l : i;
                    return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
                };
                for (int i = 0; i < length; ++i)
                    line[i] = qAlpha(at(i));
                int sum = 0;
                const int window = 2 * radius + 1;
                for (int i = -radius; i <= radius; ++i)
                    sum += line[std::clamp(i, 0, length - 1)];
                for (int i = 0; i < length; ++i) {
                    const int a = sum / window;
                    at(i) = qRgba(0, 0, 0, a);
                    // The window slides by one pixel, repeating the border pixel past the ends:
                    // with radius 6, moving on from i = 0 adds pixel 7 and drops pixel 0.
                    sum += line[std::min(i + radius + 1, length - 1)]
                        - line[std::max(i - radius, 0)];
                }
            }
        }
    }
}

// d is the unit vector towards the tip and n is perpendicular to it, so d = (0, 1) gives a
// triangle pointing down, 32 wide at its base. Uniting it with the disc leaves one contour for the
// halo's stroke to follow.
QPainterPath outlinePath(QPointF centre, QPointF d, double r)
{
    const QPointF n(-d.y(), d.x());
    QPainterPath pointer;
    pointer.moveTo(centre + d * (r + mg::arm + mg::frameWidth));
    pointer.lineTo(centre + d * (r + 3) + n * 16);
    pointer.lineTo(centre + d * (r + 3) - n * 16);
    pointer.closeSubpath();
    QPainterPath disc;
    disc.addEllipse(centre, r + bodyWidth, r + bodyWidth);
    return pointer.united(disc);
}

} // namespace

MagnifyingGlassFrame::MagnifyingGlassFrame(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MagnifyingGlassFrame::setLook(const Look& look)
{
    if (look == m_look)
        return;
    // Only the old and new frame squares need repainting.
    const auto square = [](const MagnifyingGlassLayout& l) {
        return l.lensRect().adjusted(-39.5, -39.5, 39.5, 39.5).toAlignedRect();
    };
    // Taken before m_look is replaced; otherwise the place the frame leaves would keep its old
    // pixels.
    const QRect old = square(m_look.layout);
    m_look = look;
    update(old.united(square(look.layout)));
}

void MagnifyingGlassFrame::paintEvent(QPaintEvent*)
{
    const MagnifyingGlassLayout& layout = m_look.layout;
    const QPointF c = layout.lensCenter;
    const double r = layout.radius;
    const QPointF toTip = layout.tip - c;
    const double length = std::hypot(toTip.x(), toTip.y());
    // A tip on the centre has no direction; pointing down avoids dividing by zero.
    const QPointF d = length > 0 ? toTip / length : QPointF(0, 1);
    const QPainterPath outline = outlinePath(c, d, r);
    QPainterPath lens;
    lens.addEllipse(c, r, r);
    const QPainterPath body = outline.subtracted(lens);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Shadow and halo only outside the outline.
    const QRectF square = layout.lensRect().adjusted(-39.5, -39.5, 39.5, 39.5);
    QPainterPath outside;
    outside.addRect(square);
    outside = outside.subtracted(outline);
    painter.save();
    painter.setClipPath(outside);
    {
        // Radius 6 makes a box of 13 pixels with variance (13 * 13 - 1) / 12 = 14; three passes
        // give 42, a deviation of about 6.5.
        const int blur = int(std::ceil(shadowSigma));
        const QRect box = square.toAlignedRect();
        QImage shadow(box.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.translate(-box.topLeft());
        s.fillPath(outline.translated(0, shadowOffset), QColor(0, 0, 0, 64));
        s.end();
        boxBlurAlpha(shadow, blur);
        painter.drawImage(box.topLeft(), shadow);
    }
    // The stroke is centred on the outline, so the clip leaves 1.5 of its 3 pixels visible.
    painter.strokePath(outline, QPen(m_look.haloColor, 3));
    painter.restore();

    painter.fillPath(body, m_look.frameColor);

    if (m_look.moveColor) {
        // The wider frame colour goes first and stays as a border of 1 pixel around the move
        // colour. Square caps add half the width, so the wide arms reach from 1 to 17 pixels from
        // the centre.
        for (const auto& [width, color] :
            {std::pair {4.0, m_look.frameColor}, std::pair {2.0, *m_look.moveColor}}) {
            painter.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap));
            for (const QPointF axis :
                {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                painter.drawLine(c + axis * 3, c + axis * 15);
        }
    }
}

} // namespace veloran
