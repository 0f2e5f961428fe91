/*
 * Draws one rail entry and turns clicks and key presses into activated(), which tells the two
 * apart. The rail supplies geometry, extension, label font and state through the setters, and
 * paintEvent() derives the whole picture from those stored values. The tooltip is kept separately
 * and handed on only while the entry is fully collapsed.
 */
#include "app/widgets/overflow_navigation_rail_entry.h"

#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/focus_ring.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace veloran {

namespace {
constexpr qreal indicatorWidth = 56;
constexpr qreal indicatorHeight = 32;
constexpr qreal iconExtent = 24;
} // namespace

// Looks at the key alone; the callers, here and in the menu's items, check for modifiers and
// auto-repeat themselves.
bool isActivationKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space
        || key == Qt::Key_Select;
}

OverflowNavigationRailEntry::OverflowNavigationRailEntry(QWidget* parent)
    : QAbstractButton(parent)
    , m_tooltipControl(new AutoDismissTooltip(this, QString()))
{
    setFocusPolicy(Qt::StrongFocus);
    // The ring goes round the indicator.
    excludeFromFocusRing(this);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // m_byKey is true only while keyPressEvent() is inside click(), so a click from the pointer
    // reports false.
    connect(this, &QAbstractButton::clicked, this, [this] { emit activated(m_byKey); });
}

void OverflowNavigationRailEntry::setIcons(RailIconPainter icon, RailIconPainter selectedIcon)
{
    m_icon = std::move(icon);
    m_selectedIcon = std::move(selectedIcon);
    update();
}

void OverflowNavigationRailEntry::setLabel(const QString& label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

void OverflowNavigationRailEntry::setRailTooltip(const QString& tooltip)
{
    m_tooltip = tooltip;
    // As soon as the extension is above 0 the label is visible and the message is emptied. The
    // text stays in m_tooltip, from which setExtension() restores it on return to 0.
    m_tooltipControl->setMessage(m_extension > 0 ? QString() : m_tooltip);
}

void OverflowNavigationRailEntry::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void OverflowNavigationRailEntry::setExtension(
    qreal extension, qreal minWidth, const QFont& labelFont)
{
    m_extension = extension;
    m_minWidth = minWidth;
    m_labelFont = labelFont;
    m_tooltipControl->setMessage(m_extension > 0 ? QString() : m_tooltip);
    update();
}

void OverflowNavigationRailEntry::setTopPadding(qreal padding)
{
    m_topPadding = padding;
    update();
}

// The gap above a group belongs to the widget but does not react: with a padding of 16, a press at
// y 15 misses and one at y 16 hits.
bool OverflowNavigationRailEntry::hitButton(const QPoint& pos) const
{
    return pos.y() >= m_topPadding && rect().contains(pos);
}

void OverflowNavigationRailEntry::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event->key()) && event->modifiers() == Qt::NoModifier) {
        // A held key activates once. Its repeats are still accepted, so they neither toggle the
        // menu again and again nor travel on to the parent.
        if (!event->isAutoRepeat()) {
            m_byKey = true;
            click();
            m_byKey = false;
        }
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void OverflowNavigationRailEntry::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal boxTop = m_topPadding;
    const qreal boxHeight = height() - m_topPadding;
    // Centred in the icon box and in the height below the gap. With a minWidth of 80, a height of
    // 44 and no gap, the indicator starts at (12, 6) and the icon at (28, 10); extending the rail
    // does not move them sideways.
    const QRectF indicator((m_minWidth - indicatorWidth) / 2,
        boxTop + (boxHeight - indicatorHeight) / 2, indicatorWidth, indicatorHeight);
    QPainterPath stadium;
    stadium.addRoundedRect(indicator, indicatorHeight / 2, indicatorHeight / 2);
    if (m_selected)
        painter.fillPath(stadium, colors.secondaryContainer);
    // Pressed is tested before hovered, since a pressed entry is usually under the pointer too and
    // only one tint should be drawn.
    if (isDown())
        painter.fillPath(stadium, withOpacity(colors.onSurface, 0.12));
    else if (underMouse())
        painter.fillPath(stadium, withOpacity(colors.onSurface, 0.08));
    if (showsFocusRing(this))
        paintFocusRing(painter, stadium, this);

    const QRectF iconBox(indicator.center().x() - iconExtent / 2,
        indicator.center().y() - iconExtent / 2, iconExtent, iconExtent);
    // Without a selected icon, as for More, the normal one is used in the selected colour.
    const RailIconPainter& icon = m_selected && m_selectedIcon ? m_selectedIcon : m_icon;
    if (icon)
        icon(painter, iconBox, m_selected ? colors.onSecondaryContainer : colors.onSurfaceVariant);

    if (m_extension <= 0 || m_label.isEmpty())
        return;
    // The label fades in over the first quarter of the extension and is revealed by its width.
    painter.save();
    // At an extension of 0.1 the opacity is 0.4; from 0.25 on it stays at 1.
    painter.setOpacity(std::min<qreal>(1.0, m_extension * 4));
    // The width is itself animated, so the label is revealed more slowly than the rail grows:
    // halfway to 256 the width is 168 and 44 of the 88 pixels beside the icon show.
    painter.setClipRect(
        QRectF(m_minWidth, boxTop, (width() - m_minWidth) * m_extension, boxHeight));
    painter.setFont(m_labelFont);
    painter.setPen(m_selected ? colors.onSurface : colors.onSurfaceVariant);
    painter.drawText(QRectF(m_minWidth, boxTop, width() - m_minWidth, boxHeight),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    painter.restore();
}

} // namespace veloran
