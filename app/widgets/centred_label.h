#pragma once

#include "app/theme/typography.h"

#include <QString>

class QLabel;
class QWidget;

namespace veloran {

// A plain-text, word-wrapped label centred horizontally, in the font of `scale`.
QLabel* centredLabel(const QString& objectName, TypeScale scale, QWidget* parent);

} // namespace veloran
