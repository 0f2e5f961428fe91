/*
 * Paints a check box as a sliding switch, while QCheckBox keeps the state and handles the clicks
 * and keys. Each paint works everything out afresh from the checked, enabled, pressed and hover
 * states, so the handle jumps between its ends without animation. The layers go from back to
 * front: track, focus ring, state layer, handle.
 */
#include "app/widgets/app_switch.h"

#include "app/widgets/app_theme.h"
#include "app/widgets/focus_ring.h"

#include <QPainter>
#include <QPainterPath>

namespace veloran {

namespace {
constexpr int trackWidth = 52;
constexpr int trackHeight = 32;
constexpr int focusRingGap = 3;
constexpr qreal handleOff = 16;
constexpr qreal handleOn = 24;
} // namespace

AppSwitch::AppSwitch(QWidget* parent)
    : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which the hover layer in paintEvent
    // depends on.
    setAttribute(Qt::WA_Hover);
    // The ring goes round the track.
    excludeFromFocusRing(this);
}

QSize AppSwitch::sizeHint() const
{
    // The gap on each side holds the focus ring, which is drawn outside the track: 58 by 38 in
    // all.
    return QSize(trackWidth + 2 * focusRingGap, trackHeight + 2 * focusRingGap);
}

bool AppSwitch::hitButton(const QPoint& pos) const
{
    // The whole widget takes clicks, since the base class's indicator area does not match the
    // track painted here.
    return rect().contains(pos);
}

void AppSwitch::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = appThemeOf(this);
    const AppColorScheme& colors = theme.colorScheme;
    const bool on = isChecked();
    const bool enabled = isEnabled();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0),
        QSizeF(trackWidth, trackHeight));
    const qreal radius = trackHeight / 2.0;

    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    if (on) {
        painter.fillPath(trackPath, enabled ? colors.primary : withOpacity(colors.onSurface, 0.12));
    } else {
        painter.fillPath(trackPath,
            enabled ? colors.surfaceContainerHighest
                    : withOpacity(colors.surfaceContainerHighest, 0.12));
        // The 2 px pen runs on a path moved in by 1, so the border stays within the track.
        painter.setPen(QPen(enabled ? colors.outline : withOpacity(colors.onSurface, 0.12), 2));
        painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    if (showsFocusRing(this)) {
        QPainterPath ring;
        ring.addRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
        paintFocusRing(painter, ring, this);
    }

    const qreal handle = isDown() ? 28 : (on ? handleOn : handleOff);
    // The handle's centre lies one track radius from the end: at the hinted width of 58 the track
    // spans 3 to 55, giving x 19 when off and 39 when on.
    const qreal centreX = on ? track.right() - radius : track.left() + radius;
    const QPointF centre(centreX, track.center().y());
    if (enabled && (underMouse() || isDown())) {
        // The state layer around the handle.
        const QColor layer = on ? colors.primary : colors.onSurface;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(layer, isDown() ? 0.12 : 0.08));
        painter.drawEllipse(centre, 20, 20);
    }
    QColor handleColor;
    if (!enabled)
        handleColor = on ? colors.surface : withOpacity(colors.onSurface, 0.38);
    else
        handleColor = on ? colors.onPrimary : colors.outline;
    painter.setPen(Qt::NoPen);
    painter.setBrush(handleColor);
    painter.drawEllipse(centre, handle / 2, handle / 2);
}

} // namespace veloran
