#pragma once

#include "app/app_export.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace veloran {

struct ConfirmationDialogOptions
{
    QString title;
    QString message;
    // The filled button that names the action; it answers yes.
    QString confirmLabel;
    // The text button that answers no.
    QString cancelLabel = QStringLiteral("Cancel");
};

// Asks for a confirmation in a dialog on the navigator of `context`. Answers true only for the
// action's button; "Cancel", Escape and a click beside the dialog answer false, and so does a
// context without a navigator. Check the widgets you touch afterwards: they may be gone.
VELORAN_APP_EXPORT QCoro::Task<bool> showConfirmationDialog(
    QWidget* context, ConfirmationDialogOptions options);

} // namespace veloran
