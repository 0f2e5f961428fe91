#pragma once

#include "app/app_export.h"
#include "app/release_check/update_check_service.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace veloran {

class DialogRoute;
class UpdateNoticeController;

enum class UpdateAvailableChoice { download, cancel, skip };

// The release dialog's panel; each button pops its route with its UpdateAvailableChoice. It
// opens with the focus on "Download…", which Enter also presses: skipping a release for good
// takes a deliberate choice.
class VELORAN_APP_EXPORT UpdateAvailableDialog : public QWidget
{
    Q_OBJECT
public:
    UpdateAvailableDialog(
        const AppRelease& release, bool showSkip, DialogRoute* route, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QPushButton* downloadButton() const { return m_download; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_download = nullptr;
};

// Offers the controller's release: "Download…" dismisses the banner and opens the release's
// page (http and https addresses only), "Cancel" dismisses it, "Skip This Version" skips the
// release for good. Closing the dialog otherwise changes nothing. Completes when the choice
// is carried out; without a release or a navigator nothing happens.
VELORAN_APP_EXPORT QCoro::Task<> showUpdateAvailableDialog(
    QWidget* context, UpdateNoticeController* controller);

} // namespace veloran
