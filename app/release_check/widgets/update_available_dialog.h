#pragma once

#include "app/app_export.h"
#include "app/release_check/update_check_service.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace veloran {

class DialogRoute;
class UpdateNoticeController;

enum class UpdateAvailableChoice { download, cancel, skip };

// The release dialog's panel; each button pops its route with its UpdateAvailableChoice.
class VELORAN_APP_EXPORT UpdateAvailableDialog : public QWidget
{
    Q_OBJECT
public:
    UpdateAvailableDialog(
        const AppRelease& release, bool showSkip, DialogRoute* route, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Offers the controller's release: "Download…" dismisses the banner and opens the release's
// page (http and https addresses only), "Cancel" dismisses it, "Skip This Version" skips the
// release for good. Closing the dialog otherwise changes nothing. Completes when the choice
// is carried out; without a release or a navigator nothing happens.
VELORAN_APP_EXPORT QCoro::Task<> showUpdateAvailableDialog(
    QWidget* context, UpdateNoticeController* controller);

} // namespace veloran
