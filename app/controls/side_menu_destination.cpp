#include "app/controls/side_menu_destination.h"

#include "app/theme/app_theme.h"
#include "app/theme/typography.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace veloran {

namespace {
constexpr qreal glyphSize = 24;
constexpr qreal iconLabelGap = 12;
} // namespace

SideMenuDestination::SideMenuDestination(
    IconGlyph icon, IconGlyph selectedIcon, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , selectedIcon_(selectedIcon)
    , label_(label)
{
    setObjectName(QStringLiteral("sideMenuDestination"));
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(typeScaleFont(TypeScale::labelLarge, font()));
    setMinimumHeight(rowHeight);
}

void SideMenuDestination::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize SideMenuDestination::sizeHint() const
{
    const int labelWidth = fontMetrics().horizontalAdvance(label_);
    return QSize(
        outerMargin * 2 + innerMargin * 2 + int(glyphSize + iconLabelGap) + labelWidth, rowHeight);
}

QRectF SideMenuDestination::indicatorRect() const
{
    return QRectF(outerMargin, 0, width() - 2 * outerMargin, height());
}

bool SideMenuDestination::hitButton(const QPoint& pos) const
{
    return indicatorRect().contains(pos);
}

void SideMenuDestination::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SideMenuDestination::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_
        = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SideMenuDestination::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF indicator = indicatorRect();
    QPainterPath stadium;
    stadium.addRoundedRect(indicator, indicator.height() / 2, indicator.height() / 2);
    if (selected_)
        painter.fillPath(stadium, colors.secondaryContainer);
    const QColor layer = selected_ ? colors.onSecondaryContainer : colors.onSurface;
    if (isEnabled()) {
        if (isDown())
            painter.fillPath(stadium, withOpacity(layer, 0.12));
        else if (underMouse())
            painter.fillPath(stadium, withOpacity(layer, 0.08));
        if (hasFocus() && keyboardFocus_) {
            painter.setPen(QPen(colors.secondary, 2));
            painter.drawPath(stadium);
        }
    }

    const QColor foreground = !isEnabled()
        ? withOpacity(colors.onSurface, 0.38)
        : (selected_ ? colors.onSecondaryContainer : colors.onSurfaceVariant);
    const qreal left = indicator.left() + innerMargin;
    const QRectF iconBox(left, indicator.center().y() - glyphSize / 2, glyphSize, glyphSize);
    paintIconGlyph(painter, iconBox, selected_ ? selectedIcon_ : icon_,
        selected_ ? IconFill::filled : IconFill::outlined, foreground, layoutDirection());
    painter.setPen(foreground);
    painter.setFont(font());
    const qreal labelLeft = iconBox.right() + iconLabelGap;
    painter.drawText(QRectF(labelLeft, indicator.top(), indicator.right() - innerMargin - labelLeft,
                         indicator.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        fontMetrics().elidedText(
            label_, Qt::ElideRight, int(indicator.right() - innerMargin - labelLeft)));
}

} // namespace veloran
