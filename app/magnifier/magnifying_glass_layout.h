#pragma once

#include "app/app_core_export.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>

namespace veloran {

// The magnifying glass's fixed measures. Lengths are logical pixels.
namespace magnifying_glass {
inline constexpr std::array<double, 5> magnificationSteps {1.5, 2.0, 2.5, 3.0, 4.0};
inline constexpr double initialMagnification = 2.0;
inline constexpr double defaultDiameter = 180;
inline constexpr double minDiameter = 120;
inline constexpr double maxDiameter = 320;
inline constexpr double frameWidth = 5.5;
inline constexpr double arm = 18; // gap between the frame's outer edge and the tip
inline constexpr double grabMargin = 12; // around the frame, for pointer hits
inline constexpr double rimTolerance = 2;
inline constexpr double touchRimTolerance = 12;
inline constexpr int settleDurationMs = 200;
inline constexpr double pinchThreshold = 0.05;
inline constexpr double stepTolerance = 0.001;
} // namespace magnifying_glass

// The four resize cursors of the rim, by the direction from the lens centre (y down).
enum class MagnifyingGlassResizeCursor { leftRight, upLeftDownRight, upDown, upRightDownLeft };

// Where the lens hangs for a tip: a circle on an arm beside the tip that turns away from the
// window's edges. Window coordinates (logical pixels, y down); angles from the positive x
// axis towards positive y, so −π/2 points up.
struct VELORAN_APP_CORE_EXPORT MagnifyingGlassLayout
{
    QPointF tip;
    QPointF lensCenter;
    double radius = magnifying_glass::defaultDiameter / 2;

    // Places the lens for `tip` in a window of `windowSize` whose top `topInset` is covered;
    // a forced angle replaces the free one.
    static MagnifyingGlassLayout place(QPointF tip, QSizeF windowSize, double topInset,
        double diameter, std::optional<double> forcedAngle = std::nullopt);
    // The arm's direction (tip to lens centre) that place() picks by itself.
    static double freeAngle(QPointF tip, QSizeF windowSize, double topInset, double diameter);

    QRectF lensRect() const;
    // The part of the window the lens shows at magnification `m`: a square around the tip.
    QRectF sourceRect(double m) const;
    // From the tip to the lens centre, and back.
    double angle() const;
    double arrowAngle() const;
    // On the rim, for a resize: within the tolerance inside the lens edge or on the frame.
    bool isOnEdge(QPointF point, bool touch) const;
    MagnifyingGlassResizeCursor resizeCursorAt(QPointF point) const;

    friend bool operator==(const MagnifyingGlassLayout&, const MagnifyingGlassLayout&) = default;
};

// The octant of a direction (angle ÷ π/4, halves away from zero) in its two lowest bits:
// 0 horizontal, 1 and 3 the two diagonals, 2 vertical.
VELORAN_APP_CORE_EXPORT int magnifyingGlassOctant(double angle);

// The next magnification step up or down from `current`; none past either end.
VELORAN_APP_CORE_EXPORT std::optional<double> steppedMagnification(bool up, double current);
// The step nearest to `x`; a tie goes to the smaller step.
VELORAN_APP_CORE_EXPORT double nearestMagnification(double x);
// "2×", "1.5×".
VELORAN_APP_CORE_EXPORT QString magnificationLabel(double magnification);

// The lens radius that keeps the tip fixed, the arm along `heldAngle` (straight up when none)
// and the grab point `grabOffset` outside the lens edge under `pointer`. Not clamped.
VELORAN_APP_CORE_EXPORT double resizedLensRadius(
    QPointF pointer, QPointF tip, std::optional<double> heldAngle, double grabOffset);
// The arm's angle while it settles from `held` to `free` (progress 0 to 1), the shorter way.
VELORAN_APP_CORE_EXPORT double settlingAngle(double held, double free, double progress);
// The ease-in-out curve, its input clamped into [0, 1].
VELORAN_APP_CORE_EXPORT double magnifyingGlassEase(double value);

// Top-left corner of the magnification pill of size `pillSize` beside the lens.
VELORAN_APP_CORE_EXPORT QPointF magnifyingGlassPillTopLeft(
    const MagnifyingGlassLayout& layout, QSizeF pillSize);

// `point` moved into `area` (x into [left, right], y into [top, bottom]).
VELORAN_APP_CORE_EXPORT QPointF clampIntoArea(QPointF point, const QRectF& area);

} // namespace veloran
