/*
 * Measures and paints one button whose look follows a single extension value. setExtension()
 * stores that value with the widths and the label font, and both sizeHint() and paintEvent() work
 * from them, so layout and picture stay in step through the animation. Setters that can change the
 * width call updateGeometry() besides update(); setGlyph() only repaints, since the glyph has no
 * part in the size.
 */
#include "app/widgets/overflow_navigation_rail_toggle.h"

#include "app/theme/icon_glyph.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/overflow_navigation_rail_entry.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace veloran {

namespace {
constexpr qreal iconBoxHeight = 32;
constexpr qreal iconBoxMargin = 6;
constexpr qreal iconExtent = 24;
constexpr qreal indicatorWidth = 56;
} // namespace

NavigationRailToggleButton::NavigationRailToggleButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_tooltipControl(new AutoDismissTooltip(this, QString()))
{
    setFocusPolicy(Qt::StrongFocus);
    // The ring goes round the indicator.
    excludeFromFocusRing(this);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void NavigationRailToggleButton::setGlyph(char32_t codePoint)
{
    m_glyph = codePoint;
    update();
}

void NavigationRailToggleButton::setLabel(const QString& label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void NavigationRailToggleButton::setRailTooltip(const QString& tooltip)
{
    m_tooltip = tooltip;
    // The message is empty at any extension above 0, where the label is drawn. setExtension()
    // makes the same choice, so the two setters may be called in either order.
    m_tooltipControl->setMessage(m_extension > 0 ? QString() : m_tooltip);
}

void NavigationRailToggleButton::setExtension(
    qreal extension, qreal minWidth, qreal themeExtendedWidth, const QFont& labelFont)
{
    m_extension = extension;
    m_minWidth = minWidth;
    m_themeExtendedWidth = themeExtendedWidth;
    m_labelFont = labelFont;
    m_tooltipControl->setMessage(m_extension > 0 ? QString() : m_tooltip);
    updateGeometry();
    update();
}

QSize NavigationRailToggleButton::sizeHint() const
{
    // The wider of two widths wins. With widths 80 and 256, extension 0.5 and a 100 pixel label,
    // content is 80 + 50 + 4 = 134 and floor is 80 + 88 = 168, so the hint is 168. A 200 pixel
    // label at extension 1 gives 288 and outgrows the theme's 256.
    const qreal labelWidth = QFontMetricsF(m_labelFont).horizontalAdvance(m_label);
    const qreal content
        = m_minWidth + (m_extension > 0 ? labelWidth * m_extension + 8 * m_extension : 0);
    const qreal floor = m_minWidth + m_extension * (m_themeExtendedWidth - m_minWidth);
    return QSize(int(std::ceil(std::max(content, floor))), int(iconBoxHeight + 2 * iconBoxMargin));
}

void NavigationRailToggleButton::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event->key()) && event->modifiers() == Qt::NoModifier) {
        // Auto-repeats are accepted but do not click, so holding the key toggles once.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void NavigationRailToggleButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = appThemeOf(this);
    const AppColorScheme& colors = theme.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());

    // The highlight sits under the icon: centred on the whole button while collapsed.
    const qreal highlightCentre = m_extension > 0 ? m_minWidth / 2 : width() / 2.0;
    const QRectF indicator(
        highlightCentre - indicatorWidth / 2, iconBoxMargin, indicatorWidth, iconBoxHeight);
    QPainterPath stadium;
    stadium.addRoundedRect(indicator, iconBoxHeight / 2, iconBoxHeight / 2);
    const QColor primary = colors.primary;
    const QColor splash = primary.alphaF() < 1 ? primary : withOpacity(primary, 0.12);
    if (isDown())
        painter.fillPath(stadium, splash);
    else if (underMouse())
        painter.fillPath(stadium, withOpacity(primary, 0.04));
    if (showsFocusRing(this))
        paintFocusRing(painter, stadium, this);

    // Centred on the collapsed width, not on width(), so the icon stays put while the button
    // grows: for 80 it spans x 28 to 52.
    const QRectF iconBox(m_minWidth / 2 - iconExtent / 2,
        iconBoxMargin + (iconBoxHeight - iconExtent) / 2, iconExtent, iconExtent);
    paintIconGlyph(painter, iconBox, IconGlyph {m_glyph, false}, IconFill::outlined,
        colors.onSurfaceVariant, layoutDirection());

    if (m_extension <= 0)
        return;
    // The label is fully opaque from extension 0.25 on; at 0.1 it is drawn at 0.4.
    painter.setOpacity(std::min<qreal>(1.0, m_extension * 4));
    const qreal labelWidth = QFontMetricsF(m_labelFont).horizontalAdvance(m_label);
    // This replaces the earlier clip and uncovers the label from its left edge. The text is laid
    // out at full width, so it does not shift as the clip widens.
    painter.setClipRect(QRectF(m_minWidth, 0, labelWidth * m_extension, height()));
    painter.setFont(m_labelFont);
    painter.setPen(colors.onSurface);
    painter.drawText(QRectF(m_minWidth, 0, labelWidth + 1, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
}

} // namespace veloran
