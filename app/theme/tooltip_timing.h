#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QProxyStyle>

namespace veloran {

// The application style: Fusion, with the theme's tooltip wait.
class VELORAN_APP_EXPORT AppStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit AppStyle(int tooltipWaitMs);

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

private:
    int m_tooltipWaitMs;
};

// Shows every tooltip for the show duration of the theme of its widget (the toolkit's own
// duration grows with the text). Install on the application.
class VELORAN_APP_EXPORT TooltipTimingFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace veloran
