#pragma once

#include "app/app_export.h"

class QWidget;

namespace veloran {

// Where the keyboard works in a document or web page being read (its viewer, its web view).
// Its page marks it; it takes the focus when the page becomes the shown content, and again
// when a route above it closes with nothing else to hand the focus back to.
VELORAN_APP_EXPORT void markShownContentFocus(QWidget* widget);

// The marked widget shown inside `top`, or null.
VELORAN_APP_EXPORT QWidget* shownContentFocus(const QWidget* top);

// After this turn, gives `widget` the focus if it is still shown and on its navigator's current
// route, unless the text field the user was typing in (still shown) keeps the focus.
VELORAN_APP_EXPORT void focusShownContentSoon(QWidget* widget);

} // namespace veloran
