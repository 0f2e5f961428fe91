/*
 * Paints the outline and arrows of combo boxes and spin boxes and hands the other controls to the
 * Fusion base. The work is split over three stages that have to agree: sizeFromContents reserves
 * the room, subControlRect divides it into text and button areas, and drawComplexControl paints
 * into those areas. A padding changed in one stage must be changed in the others, or text runs
 * under the arrows. Colours are read from the style option's palette, so a new palette takes
 * effect at the next paint.
 */
#include "app/widgets/app_style.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <tuple>

namespace veloran {

namespace {

// Only part of the geometry is named here: the spin box's left padding of 12 and its edge gap of 4
// are literals, repeated in subControlRect and sizeFromContents.
constexpr int fieldHeight = 40;
constexpr int fieldRadius = 4;
constexpr int fieldPadding = 16;
constexpr int arrowArea = 32;
constexpr int spinButtonWidth = 24;

// Replaces the alpha instead of multiplying it, so an already translucent colour ends up at
// exactly the given opacity. The colour is passed by value and the caller's stays as it was.
QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// The outline of a field in its state: 1 px outline, on-surface under the pointer, a 2 px
// primary ring with the focus (or `open`), the faint disabled outline.
void paintFieldOutline(QPainter* painter, const QStyleOption* option, bool open)
{
    const QPalette& palette = option->palette;
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool ring = enabled && (open || (option->state & QStyle::State_HasFocus));
    // The Active group is read in every state, so the outline does not change when the window
    // loses activation.
    QColor colour = palette.color(QPalette::Active, QPalette::Dark);
    // The order sets the precedence: disabled beats focus, and focus or an open list beats the
    // pointer, so a focused field under the pointer keeps its ring.
    if (!enabled)
        colour = withAlpha(palette.color(QPalette::Active, QPalette::Text), 0.12);
    else if (ring)
        colour = palette.color(QPalette::Active, QPalette::Highlight);
    else if (option->state & QStyle::State_MouseOver)
        colour = palette.color(QPalette::Active, QPalette::Text);
    const qreal width = ring ? 2 : 1;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, width));
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving in by half its width keeps the whole stroke inside
    // the rectangle: 1 for the 2 px ring, 0.5 for the 1 px outline.
    const qreal inset = width / 2;
    painter->drawRoundedRect(
        QRectF(option->rect).adjusted(inset, inset, -inset, -inset), fieldRadius, fieldRadius);
    painter->restore();
}

void paintArrow(
    QPainter* painter, QStyle::PrimitiveElement element, const QRectF& r, const QColor& colour)
{
    // A solid triangle, 10 by 5 pixels at most, pointing the arrow's way (the drop-down mark
    // of the theme's menus).
    const qreal half = std::min({5.0, r.width() / 2.0, r.height() / 2.0});
    // The triangle is centred on the rectangle. In a 24 by 16 spin button half is min(5, 12, 8) =
    // 5, giving the full 10 by 5 mark; an empty rectangle gives half = 0 and nothing visible.
    const QPointF c = r.center();
    QPainterPath path;
    switch (element) {
    case QStyle::PE_IndicatorArrowDown:
        path.moveTo(c.x() - half, c.y() - half / 2);
        path.lineTo(c.x() + half, c.y() - half / 2);
        path.lineTo(c.x(), c.y() + half / 2);
        break;
    case QStyle::PE_IndicatorArrowUp:
        path.moveTo(c.x() - half, c.y() + half / 2);
        path.lineTo(c.x() + half, c.y() + half / 2);
        path.lineTo(c.x(), c.y() - half / 2);
        break;
    case QStyle::PE_IndicatorArrowLeft:
        path.moveTo(c.x() + half / 2, c.y() - half);
        path.lineTo(c.x() + half / 2, c.y() + half);
        path.lineTo(c.x() - half / 2, c.y());
        break;
    // Stands for the right arrow: drawPrimitive lets only the four arrow elements through and the
    // other three have their own cases.
    default:
        path.moveTo(c.x() - half / 2, c.y() - half);
        path.lineTo(c.x() - half / 2, c.y() + half);
        path.lineTo(c.x() + half / 2, c.y());
        break;
    }
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawPath(path);
    painter->restore();
}

// The option's State_Enabled flag alone picks the palette group, so a caller can grey one arrow by
// clearing the flag in a copy of the option.
QColor markColour(const QStyleOption* option)
{
    return option->palette.color(
        option->state & QStyle::State_Enabled ? QPalette::Active : QPalette::Disabled,
        QPalette::Text);
}

} // namespace

// QProxyStyle takes ownership of the Fusion style it is given. The tooltip wait is fixed here for
// the life of the style.
AppStyle::AppStyle(int tooltipWaitMs)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_tooltipWaitMs(tooltipWaitMs)
{ }

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
    QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return m_tooltipWaitMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    // Focus shows as the application's one ring (focus_ring.h), never as a box inside a control.
    if (element == PE_FrameFocusRect)
        return;
    const bool arrow = element == PE_IndicatorArrowDown || element == PE_IndicatorArrowUp
        || element == PE_IndicatorArrowLeft || element == PE_IndicatorArrowRight;
    // A null option goes to the base as well, because the arrow needs its rectangle and palette.
    if (!arrow || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    paintArrow(painter, element, option->rect, markColour(option));
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ComboBox) {
        // The cast gives null for an option of another type, and the control then falls through to
        // the base style at the end.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            // State_On marks an open list, which keeps the ring while the popup is showing. Only
            // the outline and the arrow are painted here; the current text comes through
            // drawControl.
            paintFieldOutline(painter, combo, combo->state & State_On);
            const QRect arrowRect = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            paintArrow(painter, PE_IndicatorArrowDown, arrowRect, markColour(combo));
            return;
        }
    }
    if (control == CC_SpinBox) {
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            // A spin box without a frame loses its outline but keeps its buttons.
            if (spin->frame)
                paintFieldOutline(painter, spin, false);
            const QColor layer = spin->palette.color(QPalette::Active, QPalette::Text);
            for (const auto& [sub, element, enabledStep] :
                {std::tuple {SC_SpinBoxUp, PE_IndicatorArrowUp, QAbstractSpinBox::StepUpEnabled},
                    std::tuple {SC_SpinBoxDown, PE_IndicatorArrowDown,
                        QAbstractSpinBox::StepDownEnabled}}) {
                const QRect r = subControlRect(CC_SpinBox, spin, sub, widget);
                // Each button needs both the widget and its own step enabled: at the maximum, for
                // instance, the up arrow is greyed while the down arrow stays active.
                const bool enabled
                    = (spin->state & State_Enabled) && (spin->stepEnabled & enabledStep);
                if (enabled && (spin->activeSubControls & sub)) {
                    // Pressed is tested before hovered, since a pressed button is normally under
                    // the pointer too. With neither state the opacity is 0 and no layer is
                    // painted.
                    const qreal opacity = spin->state & State_Sunken ? 0.12
                        : spin->state & State_MouseOver              ? 0.08
                                                                     : 0.0;
                    if (opacity > 0) {
                        painter->save();
                        painter->setRenderHint(QPainter::Antialiasing);
                        painter->setPen(Qt::NoPen);
                        painter->setBrush(withAlpha(layer, opacity));
                        painter->drawRoundedRect(QRectF(r), fieldRadius, fieldRadius);
                        painter->restore();
                    }
                }
                // Works on a copy so that each arrow gets its own enabled flag without touching
                // the control's option.
                QStyleOption mark(*spin);
                mark.state.setFlag(State_Enabled, enabled);
                paintArrow(painter, element, r, markColour(&mark));
            }
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    if (element == CE_ComboBoxLabel) {
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            // The field's text is on-surface, as in the theme's other fields.
            QStyleOptionComboBox label(*combo);
            // All three groups are mapped, so a disabled combo box takes the disabled Text colour
            // and not the one of the active state.
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                label.palette.setColor(
                    group, QPalette::ButtonText, combo->palette.color(group, QPalette::Text));
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
    SubControl subControl, const QWidget* widget) const
{
    const QRect r = option->rect;
    if (control == CC_ComboBox) {
        switch (subControl) {
        case SC_ComboBoxFrame:
            return r;
        case SC_ComboBoxEditField:
            // For a 200 by 40 field the text area spans x 16 to 167 and the arrow area starts at
            // 168. The 2 px above and below leave the focus ring uncovered.
            return r.adjusted(fieldPadding, 2, -arrowArea, -2);
        case SC_ComboBoxArrow:
            // QRect::right() is the last pixel inside, hence the + 1. The 8 px taken off the width
            // stay free at the right edge: 168 to 191 in a field 200 wide.
            return QRect(r.right() - arrowArea + 1, r.top(), arrowArea - 8, r.height());
        case SC_ComboBoxListBoxPopup:
            return r;
        default:
            break;
        }
    }
    if (control == CC_SpinBox) {
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            const bool buttons = spin->buttonSymbols != QAbstractSpinBox::NoButtons;
            // The 4 px are the gap between the buttons and the right edge. Without buttons the
            // width is 0 and the text area grows into the room.
            const int buttonsWidth = buttons ? spinButtonWidth + 4 : 0;
            // Leaves 4 px above and below the pair: at height 40 each button is 16 high, up from y
            // 4 and down from y 20.
            const int half = (r.height() - 8) / 2;
            switch (subControl) {
            case SC_SpinBoxFrame:
                return r;
            case SC_SpinBoxEditField:
                // In a box 120 wide the text spans x 12 to 89 and the buttons 92 to 115, which
                // leaves 2 px between them.
                return r.adjusted(12, 2, -buttonsWidth - 2, -2);
            case SC_SpinBoxUp:
                return buttons
                    ? QRect(r.right() - buttonsWidth + 1, r.top() + 4, spinButtonWidth, half)
                    : QRect();
            case SC_SpinBoxDown:
                return buttons
                    ? QRect(r.right() - buttonsWidth + 1, r.top() + 4 + half, spinButtonWidth, half)
                    : QRect();
            default:
                break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QSize AppStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    // The widget test keeps ordinary menus at the base style's size.
    if (type == CT_MenuItem && qobject_cast<const QComboBox*>(widget)) {
        // The rows of a combo box's list: as high as the field, with room on both sides.
        const QSize row = QProxyStyle::sizeFromContents(type, option, size, widget);
        return QSize(row.width() + 2 * fieldPadding, std::max(row.height(), fieldHeight));
    }
    // Contents of 100 by 20 give 152 by 40. The text area takes 48 px off that width again, so 4
    // px are left to spare.
    if (type == CT_ComboBox)
        return QSize(
            size.width() + fieldPadding + arrowArea + 4, std::max(size.height() + 4, fieldHeight));
    // Adds 44 px to the width, where the text area of a box with buttons gives up 42, so the
    // contents fit with 2 px over.
    if (type == CT_SpinBox)
        return QSize(
            size.width() + 12 + spinButtonWidth + 8, std::max(size.height() + 4, fieldHeight));
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

} // namespace veloran
