#pragma once

#include <QString>

class QStackedWidget;

namespace veloran {

// The first two pages of a stack whose content loads in the background: page 0 a busy bar
// while loading, page 1 the plain centred `failureText` (object name `failureName`).
void addLoadingPages(QStackedWidget* stack, const QString& failureText, const QString& failureName);

} // namespace veloran
