#pragma once

#include "app/app_core_export.h"

#include <QPointF>
#include <map>
#include <optional>

namespace veloran {

// What the magnifying glass keeps for the rest of the run, never stored: the magnification,
// the diameter after the first resize, and the tip of each page (keyed by the page's index)
// as an offset from the area's top-left corner, so it follows the area when the window moves.
// GUI thread only.
class VELORAN_APP_CORE_EXPORT MagnifyingGlassSession
{
public:
    static double magnification();
    static void setMagnification(double magnification);
    static double diameter();
    static void setDiameter(double diameter);
    static std::optional<QPointF> tip(int tipKey);
    static void setTip(int tipKey, QPointF offset);
    // Back to the start of a run (tests).
    static void reset();

private:
    struct State
    {
        double magnification;
        std::optional<double> diameter;
        std::map<int, QPointF> tips;
    };
    static State& state();
};

} // namespace veloran
