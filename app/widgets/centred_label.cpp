/*
 * Configures a QLabel so that markup in its text shows literally and spare height falls below the
 * text; the caller sets the text.
 */
#include "app/widgets/centred_label.h"

#include <QLabel>

namespace veloran {

QLabel* centredLabel(const QString& objectName, TypeScale scale, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(typeScaleFont(scale, label->font()));
    return label;
}

} // namespace veloran
