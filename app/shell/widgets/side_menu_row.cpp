/*
 * Gives the menu's rows their shared geometry, input handling and painting. indicatorRect is the
 * common base: hitButton tests clicks against it and paintRow lays out the background, icon and
 * label inside it. Subclasses choose the colours and icon in a Look and call paintRow from their
 * paint event.
 */
#include "app/shell/widgets/side_menu_row.h"

#include "app/widgets/app_theme.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/icon_glyph_painter.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace veloran {

namespace {
constexpr qreal glyphSize = 24;
constexpr qreal iconLabelGap = 12;
} // namespace

SideMenuRow::SideMenuRow(const QString& label, TypeScale labelScale, QWidget* parent)
    : QAbstractButton(parent)
    , m_label(label)
{
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    // The ring follows the row's indicator, not its full width.
    excludeFromFocusRing(this);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row as the pointer enters or leaves, which the hover tint in paintRow
    // depends on.
    setAttribute(Qt::WA_Hover);
    setFont(typeScaleFont(labelScale, font()));
    setMinimumHeight(rowHeight);
}

QSize SideMenuRow::sizeHint() const
{
    const int labelWidth = fontMetrics().horizontalAdvance(m_label);
    return QSize(
        outerMargin * 2 + innerMargin * 2 + int(glyphSize + iconLabelGap) + labelWidth, rowHeight);
}

QRectF SideMenuRow::indicatorRect() const
{
    return QRectF(outerMargin, 0, width() - 2 * outerMargin, height());
}

bool SideMenuRow::hitButton(const QPoint& pos) const
{
    // Clicks in the outer margins miss the row, but the stadium's cut-off corners still count, as
    // the test uses its bounding rectangle.
    return indicatorRect().contains(pos);
}

void SideMenuRow::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        // Holding the key down clicks once; the repeats are still accepted so that they do not
        // travel on to the parent.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SideMenuRow::paintRow(QPainter& painter, const Look& look) const
{
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF indicator = indicatorRect();
    const qreal radius = std::min(indicator.height(), indicator.width()) / 2;
    QPainterPath stadium;
    stadium.addRoundedRect(indicator, radius, radius);
    if (look.indicator)
        painter.fillPath(stadium, *look.indicator);
    // A disabled row keeps its indicator but shows no ink or focus ring. Pressed wins over
    // hovered, so the two tints never add up.
    if (isEnabled()) {
        if (isDown())
            painter.fillPath(stadium, withOpacity(look.ink, 0.12));
        else if (underMouse())
            painter.fillPath(stadium, withOpacity(look.ink, 0.08));
        if (showsFocusRing(this)) {
            paintFocusRing(painter, stadium, this);
        }
    }

    const QRectF iconBox(indicator.left() + innerMargin, indicator.center().y() - glyphSize / 2,
        glyphSize, glyphSize);
    paintIconGlyph(painter, iconBox, look.icon, look.fill, look.foreground, layoutDirection());
    painter.setPen(look.foreground);
    painter.setFont(font());
    const qreal labelLeft = iconBox.right() + iconLabelGap;
    // In a row 360 wide the stadium spans 12 to 348, the icon 28 to 52 and the label 64 to 332,
    // leaving 268 before the text is elided.
    const qreal labelWidth = indicator.right() - innerMargin - labelLeft;
    painter.drawText(QRectF(labelLeft, indicator.top(), labelWidth, indicator.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        fontMetrics().elidedText(m_label, Qt::ElideRight, int(labelWidth)));
}

} // namespace veloran
