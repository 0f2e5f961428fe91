#pragma once

#include "app/about/widgets/about_app_dialog.h"
#include "app/app_export.h"

#include <QToolButton>

namespace veloran {

// The app bar's About button; its tooltip names the About action's shortcut.
class AutoDismissTooltip;

class VELORAN_APP_EXPORT AboutAppButton : public QToolButton
{
    Q_OBJECT
public:
    // Opens the About dialog with `services`.
    explicit AboutAppButton(AboutAppDialogServices services, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void refreshTooltip();

    AboutAppDialogServices m_services;
    AutoDismissTooltip* m_tooltip;
};

} // namespace veloran
