#pragma once

#include "app/app_export.h"
#include "app/widgets/app_style.h"

#include <QObject>

namespace veloran {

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
