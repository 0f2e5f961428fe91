#pragma once

#include "app/app_export.h"

#include <QProxyStyle>

namespace veloran {

// The application style: Fusion, with the theme's tooltip wait, and the standard controls a
// style sheet cannot draw whole (combo boxes and spin boxes with their arrows) as outlined
// fields of the theme: the outline colour, darker under the pointer, a primary ring with the
// focus or an open list, the disabled colours, and state layers on the spin buttons. The
// colours come from the palette the theme sets (Dark: outline, Text: on-surface, Highlight:
// primary).
class VELORAN_APP_EXPORT AppStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit AppStyle(int tooltipWaitMs);

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
        SubControl subControl, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override;

private:
    int m_tooltipWaitMs;
};

} // namespace veloran
