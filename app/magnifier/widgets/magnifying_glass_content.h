#pragma once

#include "app/app_export.h"
#include "app/magnifier/magnifying_glass_layout.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

namespace veloran {

// What the lens shows, as the glass hands it to its content. Rectangles are in the glass's
// window coordinates (the widget the glass covers).
struct MagnifyingGlassContentParameters
{
    QRectF areaRect;
    MagnifyingGlassLayout layout;
    // The square under the lens: what the content enlarges into the lens square.
    QRectF sourceRect;
    double magnification = magnifying_glass::initialMagnification;
    // The magnifiable area itself, for contents that enlarge what it draws, and the widget
    // whose coordinates the rectangles are in.
    QPointer<QWidget> area;
    QPointer<QWidget> window;

    bool operator==(const MagnifyingGlassContentParameters&) const = default;
};

// The control shown inside the lens, laid out on the lens square and clipped to its disc by
// the glass. It keeps its state while the glass moves, resizes and changes magnification:
// each change comes as new parameters.
class VELORAN_APP_EXPORT MagnifyingGlassContent : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void setParameters(const MagnifyingGlassContentParameters& parameters) = 0;
};

// Makes the lens content as a child of `parent`.
using MagnifyingGlassContentBuilder = std::function<MagnifyingGlassContent*(
    QWidget* parent, const MagnifyingGlassContentParameters& parameters)>;

} // namespace veloran
