#pragma once

#include "app/app_export.h"

#include <QString>
#include <QWidget>

namespace veloran {

// What the window shows when the application could not start: a plain message with the
// reason and a "Quit" button that closes the window (which ends the application).
class VELORAN_APP_EXPORT StartupFailureView : public QWidget
{
    Q_OBJECT

public:
    explicit StartupFailureView(const QString& reason, QWidget* parent = nullptr);
};

// Fills `root` (replacing whatever it shows) with a StartupFailureView and makes the process
// end with status 1 however it is then asked to quit.
VELORAN_APP_EXPORT void presentStartupFailure(QWidget* root, const QString& reason);

} // namespace veloran
