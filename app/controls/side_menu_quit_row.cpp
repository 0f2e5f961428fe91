/*
 * Draws a clickable menu row that reports its activation through the button's clicked signal.
 * inkRect gives the stadium shared by hit testing and painting, so the area that takes a press and
 * the area that is tinted stay the same. focusInEvent records how the focus came, and paintEvent
 * reads that to decide on the ring.
 */
#include "app/controls/side_menu_quit_row.h"

#include "app/theme/app_theme.h"
#include "app/theme/typography.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace veloran {

namespace {
constexpr int minimumRowHeight = 56;
constexpr qreal outerMargin = 12;
constexpr qreal innerMargin = 16;
constexpr qreal glyphSize = 24;
constexpr qreal iconLabelGap = 12;
} // namespace

SideMenuQuitRow::SideMenuQuitRow(IconGlyph icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , label_(label)
{
    setObjectName(QStringLiteral("sideMenuQuitRow"));
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the hover tint in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFont(typeScaleFont(TypeScale::bodyLarge, font()));
    setMinimumHeight(minimumRowHeight);
}

QSize SideMenuQuitRow::sizeHint() const
{
    const int labelWidth = fontMetrics().horizontalAdvance(label_);
    // The fixed parts add up to 24 + 32 + 24 + 12 = 92, so a label 100 wide asks for 192.
    return QSize(int(outerMargin * 2 + innerMargin * 2 + glyphSize + iconLabelGap) + labelWidth,
        minimumRowHeight);
}

QRectF SideMenuQuitRow::inkRect() const
{
    return QRectF(outerMargin, 0, width() - 2 * outerMargin, height());
}

bool SideMenuQuitRow::hitButton(const QPoint& pos) const
{
    // Presses in the 12-wide side margins do not count as presses on the button.
    return inkRect().contains(pos);
}

void SideMenuQuitRow::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        // A held key repeats; the repeats are swallowed so that one press clicks once.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SideMenuQuitRow::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_
        = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SideMenuQuitRow::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF ink = inkRect();
    // Half the shorter side gives round ends: 28 for a 56-high row.
    const qreal radius = std::min(ink.height(), ink.width()) / 2;
    QPainterPath stadium;
    stadium.addRoundedRect(ink, radius, radius);
    if (isDown())
        painter.fillPath(stadium, withOpacity(colors.onSurface, 0.12));
    else if (underMouse())
        painter.fillPath(stadium, withOpacity(colors.onSurface, 0.08));
    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(colors.secondary, 2));
        painter.drawPath(stadium);
    }

    const QColor foreground = colors.onSurfaceVariant;
    const QRectF iconBox(
        ink.left() + innerMargin, ink.center().y() - glyphSize / 2, glyphSize, glyphSize);
    paintIconGlyph(painter, iconBox, icon_, IconFill::outlined, foreground, layoutDirection());
    painter.setPen(foreground);
    painter.setFont(font());
    // In a row 300 wide the ink spans 12 to 288, the icon 28 to 52, and the label gets 64 to 272.
    const qreal labelLeft = iconBox.right() + iconLabelGap;
    painter.drawText(
        QRectF(labelLeft, ink.top(), ink.right() - innerMargin - labelLeft, ink.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
}

} // namespace veloran
