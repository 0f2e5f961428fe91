/*
 * Draws icon font glyphs as text, either straight onto a painter or through a QIcon. The icon's
 * engine keeps only the glyph, fill and two colours and sends each request through
 * paintIconGlyph(), so the glyph is drawn anew for the size asked for and not scaled from a stored
 * picture.
 */
#include "app/widgets/icon_glyph_painter.h"

#include "app/theme/app_color_scheme.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace veloran {

namespace {

class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(IconGlyph glyph, IconFill fill, QColor color, QColor disabledColor)
        : m_glyph(glyph)
        , m_fill(fill)
        , m_color(color)
        , m_disabledColor(disabledColor)
    {
        // The 38 % applies to the colour's own opacity: a colour at 0.5 gives a disabled one at
        // 0.19.
        if (!m_disabledColor.isValid())
            m_disabledColor = withOpacity(m_color, m_color.alphaF() * 0.38);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Only the disabled mode has its own colour; the active and selected modes look like the
        // normal one, and the on/off state is ignored.
        paintIconGlyph(*painter, rect, m_glyph, m_fill,
            mode == QIcon::Disabled ? m_disabledColor : m_color, painter->layoutDirection());
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(
        const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap is sized in device pixels but painted in logical ones: 24 by 24 at scale 2
        // gives 48 by 48 pixels, drawn into a 24 by 24 rectangle.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(*this); }

private:
    IconGlyph m_glyph;
    IconFill m_fill;
    QColor m_color;
    QColor m_disabledColor;
};

} // namespace

void paintIconGlyph(QPainter& painter, const QRectF& rect, IconGlyph glyph, IconFill fill,
    const QColor& color, Qt::LayoutDirection direction)
{
    // Font pixel sizes are whole numbers.
    const qreal side = qRound(qMin(rect.width(), rect.height()));
    // An empty rectangle or a glyph without a code point draws nothing.
    if (side <= 0 || glyph.codePoint == 0)
        return;
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Flips around the box's centre, so the mirrored glyph stays in the same box.
    if (glyph.mirrored && direction == Qt::RightToLeft) {
        painter.translate(box.center());
        painter.scale(-1, 1);
        painter.translate(-box.center());
    }
    // The font's em is the icon box: the glyph sits on the baseline at the box's bottom.
    painter.setFont(iconFont(fill, side));
    painter.setPen(color);
    const char32_t codePoint = glyph.codePoint;
    painter.drawText(QPointF(box.left(), box.bottom()), QString::fromUcs4(&codePoint, 1));
    painter.restore();
}

QIcon glyphIcon(IconGlyph glyph, IconFill fill, const QColor& color, const QColor& disabledColor)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, fill, color, disabledColor));
}

} // namespace veloran
