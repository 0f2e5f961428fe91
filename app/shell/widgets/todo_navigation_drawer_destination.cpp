/*
 * Draws a menu entry and then lays a translucent corner ribbon over it. The ribbon is rendered
 * once per device pixel ratio as an unrotated image: a dark band is blurred into a shadow, then
 * the coloured band and its text are painted on top. paintToDoRibbon moves the painter's origin to
 * the corner, rotates it and draws that cached image, so a repaint costs no new blur.
 */
#include "app/shell/widgets/todo_navigation_drawer_destination.h"

#include <QPainter>
#include <map>
#include <vector>

namespace veloran {

namespace {

// The ribbon lies across the corner 40 from it, 12 high; its text spans 80.
constexpr qreal ribbonOffset = 40;
constexpr qreal ribbonHeight = 12;
constexpr qreal shadowPadding = 12;
constexpr qreal shadowBlurRadius = 6;
constexpr QRgb ribbonColor = 0xA0B71C1C;
constexpr QRgb shadowColor = 0x7F000000;
constexpr qreal ribbonOpacity = 0.45;

// The blur's standard deviation for a blur radius, as the design library converts it.
qreal blurSigma(qreal radius)
{
    return radius * 0.57735 + 0.5;
}

// Three box blurs of the alpha channel approximate a Gaussian of standard deviation `radius`.
void blurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> scratch(alpha.size());
    // Each pass reads alpha and writes scratch, because averaging in place would feed already
    // blurred neighbours into the next sums. The swap hands the result to the following pass.
    const auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            const auto at = [&](int i) -> int& {
                return horizontal ? alpha[size_t(o) * w + i] : alpha[size_t(i) * w + o];
            };
            for (int i = 0; i < inner; ++i) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int j = i + k;
                    if (j >= 0 && j < inner)
                        sum += at(j);
                }
                // Samples beyond the edge count as zero while the divisor stays the full window,
                // so the shadow fades at the border. With radius 4, an edge pixel in an even area
                // of 90 sums five samples to 450 and becomes 450 / 9 = 50.
                scratch[horizontal ? size_t(o) * w + i : size_t(i) * w + o]
                    = sum / (2 * radius + 1);
            }
        }
        alpha.swap(scratch);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Black has zero colour channels at any alpha, so these pixels are valid premultiplied
        // values as they stand.
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y) * w + x]);
    }
}

// Pixel sizes are whole numbers: the text is set ten times larger and drawn scaled by 0.1,
// which gives its 10.2 pixels exactly.
constexpr qreal textScale = 10;

QFont ribbonFont()
{
    QFont font;
    font.setPixelSize(qRound(10.2 * textScale));
    font.setWeight(QFont::Black);
    font.setWordSpacing(3 * textScale);
    return font;
}

// The unrotated ribbon with its shadow, `shadowPadding` around the ribbon's rectangle.
QImage ribbonImage(qreal devicePixelRatio)
{
    static std::map<int, QImage> cache;
    // Ratios that agree to two decimals share an image: 1.25 gives key 125. Entries stay for the
    // life of the process.
    const int key = qRound(devicePixelRatio * 100);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;

    // 80 + 24 by 12 + 24 makes 104 by 36 logical units, or 208 by 72 pixels at ratio 2.
    const QSizeF logical(ribbonOffset * 2 + shadowPadding * 2, ribbonHeight + shadowPadding * 2);
    QImage image((logical * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF band(shadowPadding, shadowPadding, ribbonOffset * 2, ribbonHeight);
    {
        QPainter painter(&image);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillRect(band, QColor::fromRgba(shadowColor));
    }
    // The first painter has to end before the pixels are rewritten. The sigma for radius 6 is
    // about 3.96, so the box radius is 4 at ratio 1 and 8 at ratio 2.
    blurAlpha(image, qRound(blurSigma(shadowBlurRadius) * devicePixelRatio));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillRect(band, QColor::fromRgba(ribbonColor));
        painter.setPen(Qt::white);
        painter.setFont(ribbonFont());
        painter.scale(1 / textScale, 1 / textScale);
        const QRectF textBand(band.topLeft() * textScale, band.size() * textScale);
        painter.drawText(textBand, Qt::AlignCenter | Qt::TextSingleLine,
            ToDoNavigationDrawerDestination::ribbonMessage);
    }
    // Set only after painting: a painter opened on an image with a ratio scales by itself, which
    // would double the explicit scaling above.
    image.setDevicePixelRatio(devicePixelRatio);
    cache.emplace(key, image);
    return image;
}

} // namespace

const QString ToDoNavigationDrawerDestination::ribbonMessage = QStringLiteral("TO DO");

void paintToDoRibbon(QPainter& painter, const QRectF& area, Qt::LayoutDirection direction)
{
    const bool leftToRight = direction == Qt::LeftToRight;
    painter.save();
    // Clipped before the rotation, while `area` still lines up with the axes.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setOpacity(painter.opacity() * ribbonOpacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(leftToRight ? area.right() : area.left(), area.top());
    painter.rotate(leftToRight ? 45 : -45);
    const QImage image = ribbonImage(painter.device()->devicePixelRatioF());
    // The image starts at (-52, 16), which puts the band itself at -40 to 40 along the ribbon and
    // 28 to 40 away from the corner.
    painter.drawImage(
        QPointF(-ribbonOffset - shadowPadding, ribbonOffset - ribbonHeight - shadowPadding), image);
    painter.restore();
}

void ToDoNavigationDrawerDestination::paintEvent(QPaintEvent* event)
{
    // The base class's painter ends when this returns, so a second one can be opened on the widget
    // to draw over the finished row.
    SideMenuDestination::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintToDoRibbon(painter, rect(), layoutDirection());
}

} // namespace veloran
