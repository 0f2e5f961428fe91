#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

namespace veloran {

// Where the floating copy of a text field goes when an on-screen keyboard covers the field:
// a panel 8 above the keyboard, with Previous Field and Next Field buttons when they fit.
struct TypingPanelGeometry
{
    bool arrowsUsed = false;
    qreal left = 0;
    qreal width = 0;
    // Distance of the panel's bottom edge from the bottom of the view.
    qreal bottom = 0;
    // Width of the floating copy of the field.
    qreal fieldCopyWidth = 0;

    bool operator==(const TypingPanelGeometry&) const = default;
};

VELORAN_APP_EXPORT TypingPanelGeometry typingPanelGeometry(qreal fieldWidth, qreal viewWidth,
                                                           qreal keyboardInset, bool showArrows);

// Wraps every text field of the application. A desktop window reports no on-screen keyboard,
// so the field is shown in place and nothing floats.
class VELORAN_APP_EXPORT TypingPanelField : public QWidget
{
    Q_OBJECT

public:
    // Takes the field (reparented) and shows it in place.
    explicit TypingPanelField(QWidget* field, QWidget* parent = nullptr);

    QWidget* field() const { return field_; }

private:
    QPointer<QWidget> field_;
};

} // namespace veloran
