#pragma once

#include "app/app_export.h"

#include <QToolButton>

namespace veloran {

// The app bar's About button; its tooltip names the About action's shortcut.
class AutoDismissTooltip;

class VELORAN_APP_EXPORT AboutAppButton : public QToolButton
{
    Q_OBJECT
public:
    explicit AboutAppButton(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void refreshTooltip();

    AutoDismissTooltip* m_tooltip;
};

} // namespace veloran
