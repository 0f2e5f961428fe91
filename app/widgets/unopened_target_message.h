#pragma once

#include "app/app_export.h"

#include <QString>

class QWidget;

namespace veloran {

// Tells the user that an address or a file could not be opened on this device (no browser,
// mail program or file manager took it), with the address or path itself, selectable, and a
// Copy action, so that it can be taken elsewhere. Shown by the snack host of `context`'s area,
// else by the one of the screen below the dialogs; false when neither exists.
VELORAN_APP_EXPORT bool showUnopenedTargetMessage(
    QWidget* context, const QString& text, const QString& target);

// "Unable to open the link on this device.": said of an address no browser or mail program took.
VELORAN_APP_EXPORT QString unopenedLinkText();

// The snack message's text: the text, then the address or path on a line of its own.
VELORAN_APP_EXPORT QString unopenedTargetText(const QString& text, const QString& target);

} // namespace veloran
