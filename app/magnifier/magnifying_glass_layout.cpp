/*
 * Works out where the lens hangs for a tip, what it shows and how pointer input changes its size
 * and magnification. place() takes a forced angle or the one from freeAngle(), sets the centre at
 * arm's length and then pulls it inside the window, so angle() on the result can differ from the
 * angle that was asked for. The other methods read the finished layout. All of it is computed from
 * the arguments and fixed measures, with no state kept between calls.
 */
#include "app/magnifier/magnifying_glass_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veloran {

namespace mg = magnifying_glass;

namespace {

constexpr double pi = std::numbers::pi;
// Tip to lens centre minus the radius: the arm plus the frame.
constexpr double armAndFrame = mg::arm + mg::frameWidth;

// One coordinate of a cubic Bézier from 0 to 1 with inner control values a and b, at curve
// parameter m. With a = 0.42, b = 0.58 and m = 0.5 it is 0.1575 + 0.2175 + 0.125 = 0.5.
double cubicBezier(double a, double b, double m)
{
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}

// The cosine of −π/2 comes out near 6e-17 rather than 0; snapping it keeps a lens that hangs
// straight up exactly above its tip.
double zeroIfTiny(double v)
{
    return std::abs(v) < 1e-9 ? 0.0 : v;
}

} // namespace

double magnifyingGlassEase(double value)
{
    // The standard ease-in-out: a cubic Bézier through (0.42, 0) and (0.58, 1).
    const double t = std::clamp(value, 0.0, 1.0);
    // The ends are returned exactly; the search below would only come close to them.
    if (t == 0.0 || t == 1.0)
        return t;
    double start = 0.0;
    double end = 1.0;
    // Bisects for the curve parameter whose x is t, which works because x rises with the
    // parameter, then returns the y there. The width test ends the loop even if the 0.001
    // tolerance were never met.
    while (true) {
        const double mid = (start + end) / 2;
        const double estimate = cubicBezier(0.42, 0.58, mid);
        if (std::abs(t - estimate) < 0.001 || end - start < 1e-9)
            return cubicBezier(0.0, 1.0, mid);
        if (estimate < t)
            start = mid;
        else
            end = mid;
    }
}

double MagnifyingGlassLayout::freeAngle(
    QPointF tip, QSizeF windowSize, double topInset, double diameter)
{
    const double r = diameter / 2;
    const double outer = r + mg::frameWidth;
    const double armLength = mg::arm + outer;
    const double x = tip.x();
    // Turns from straight up to the side as the tip nears a side edge (within 3R to 2R).
    const double a = magnifyingGlassEase((3 * outer - x) / outer);
    // For a diameter of 180, outer is 95.5: the turn starts 286.5 from a side edge and is complete
    // at 191. At the left edge a = 1 gives angle 0 (lens to the right), at the right edge b = 1
    // gives −π. In a window so narrow that both apply, they offset each other.
    const double b = magnifyingGlassEase((3 * outer - (windowSize.width() - x)) / outer);
    double theta = (a - b) * pi / 2 - pi / 2;
    const double lensY = tip.y() + std::sin(theta) * armLength;
    const double t = magnifyingGlassEase((3 * outer + topInset - lensY) / outer);
    if (t > 0) {
        // Near the top the lens swings below the tip, past the side facing the interior.
        double target;
        // Both targets point straight down; they differ by a full turn so that the blend passes
        // through 0 (right) or −π (left), whichever side the arm already leans to. An upright arm
        // goes by the half of the window the tip is in.
        if (theta > -pi / 2)
            target = pi / 2;
        else if (theta < -pi / 2)
            target = -3 * pi / 2;
        else
            target = x > windowSize.width() / 2 ? -3 * pi / 2 : pi / 2;
        theta += t * (target - theta);
    }
    return theta;
}

MagnifyingGlassLayout MagnifyingGlassLayout::place(QPointF tip, QSizeF windowSize, double topInset,
    double diameter, std::optional<double> forcedAngle)
{
    const double r = diameter / 2;
    const double armLength = armAndFrame + r;
    const double theta
        = forcedAngle ? *forcedAngle : freeAngle(tip, windowSize, topInset, diameter);
    const QPointF direction(zeroIfTiny(std::cos(theta)), zeroIfTiny(std::sin(theta)));
    QPointF centre = tip + direction * armLength;
    // The lens and its frame stay inside the window (below the covered top) wherever the arm
    // points: near a corner, or when an enlarged lens swung below the tip, the arm shortens.
    const double outer = r + mg::frameWidth;
    // std::clamp needs its lower bound not above the upper one, so an axis too short for the
    // framed lens is left unclamped.
    if (windowSize.width() >= 2 * outer)
        centre.setX(std::clamp(centre.x(), outer, windowSize.width() - outer));
    if (windowSize.height() - topInset >= 2 * outer)
        centre.setY(std::clamp(centre.y(), topInset + outer, windowSize.height() - outer));
    return {tip, centre, r};
}

QRectF MagnifyingGlassLayout::lensRect() const
{
    return QRectF(lensCenter.x() - radius, lensCenter.y() - radius, 2 * radius, 2 * radius);
}

QRectF MagnifyingGlassLayout::sourceRect(double m) const
{
    // A radius of 90 at magnification 2 gives a half side of 45, a 90 × 90 square.
    const double half = radius / m;
    return QRectF(tip.x() - half, tip.y() - half, 2 * half, 2 * half);
}

double MagnifyingGlassLayout::angle() const
{
    return std::atan2(lensCenter.y() - tip.y(), lensCenter.x() - tip.x());
}

double MagnifyingGlassLayout::arrowAngle() const
{
    return std::atan2(tip.y() - lensCenter.y(), tip.x() - lensCenter.x());
}

bool MagnifyingGlassLayout::isOnEdge(QPointF point, bool touch) const
{
    const double tolerance = touch ? mg::touchRimTolerance : mg::rimTolerance;
    const double d = std::hypot(point.x() - lensCenter.x(), point.y() - lensCenter.y());
    // For a radius of 90 the rim reaches from 88 to 97.5 with a mouse and from 78 to 107.5 by
    // touch.
    return radius - tolerance <= d && d <= radius + mg::frameWidth + tolerance;
}

MagnifyingGlassResizeCursor MagnifyingGlassLayout::resizeCursorAt(QPointF point) const
{
    const double direction = std::atan2(point.y() - lensCenter.y(), point.x() - lensCenter.x());
    // Relies on the enumerators standing in octant order, 0 to 3. Straight down is π/2, octant 2,
    // upDown.
    return MagnifyingGlassResizeCursor(magnifyingGlassOctant(direction));
}

int magnifyingGlassOctant(double angle)
{
    // std::lround rounds halves away from zero; & 3 takes −1 to 3.
    return int(std::lround(angle / (pi / 4))) & 3;
}

std::optional<double> steppedMagnification(bool up, double current)
{
    const auto& steps = mg::magnificationSteps;
    // A value above the steps counts as the last one: 5.0 has no step up and goes down to 3.0. The
    // tolerance lets 2.0005 still count as 2.0.
    int index = int(steps.size()) - 1;
    for (int i = 0; i < int(steps.size()); ++i) {
        if (steps[size_t(i)] >= current - mg::stepTolerance) {
            index = i;
            break;
        }
    }
    const int next = up ? index + 1 : index - 1;
    if (next < 0 || next >= int(steps.size()))
        return std::nullopt;
    return steps[size_t(next)];
}

double nearestMagnification(double x)
{
    double best = mg::magnificationSteps.front();
    for (const double step : mg::magnificationSteps) {
        // Steps rise, so keeping the first of equal distances keeps the smaller.
        if (std::abs(step - x) < std::abs(best - x))
            best = step;
    }
    return best;
}

QString magnificationLabel(double magnification)
{
    const bool whole = magnification == std::floor(magnification);
    const QString number
        = whole ? QString::number(qint64(magnification)) : QString::number(magnification, 'g', 12);
    return number + QChar(0x00D7);
}

double resizedLensRadius(
    QPointF pointer, QPointF tip, std::optional<double> heldAngle, double grabOffset)
{
    const double theta = heldAngle.value_or(-pi / 2);
    const QPointF u(std::cos(theta), std::sin(theta));
    const QPointF v = pointer - tip;
    const double c = u.x() * v.x() + u.y() * v.y();
    const double g = grabOffset;
    // |v − u(a + r)| = r + g with a = arm + frame, solved for r.
    const double denominator = 2 * (c + g - armAndFrame);
    // A pointer beside or behind the start of the arm has no usable solution; the smallest radius
    // stands in and keeps the division away from zero and negative values.
    if (denominator < 1)
        return mg::minDiameter / 2;
    const double vv = v.x() * v.x() + v.y() * v.y();
    return (vv - 2 * armAndFrame * c + armAndFrame * armAndFrame - g * g) / denominator;
}

double settlingAngle(double held, double free, double progress)
{
    // std::fmod keeps the sign of its first operand, hence the lift by a full turn. From 3 to −3
    // the delta becomes about +0.28 instead of −6.
    double delta = std::fmod(free - held + pi, 2 * pi);
    if (delta < 0)
        delta += 2 * pi;
    delta -= pi; // into [−π, π)
    return held + delta * magnifyingGlassEase(progress);
}

QPointF magnifyingGlassPillTopLeft(const MagnifyingGlassLayout& layout, QSizeF pillSize)
{
    // The pill sits 135° round the lens from the direction of the tip. With the lens straight
    // above the tip, phi is −π/4 (upper right), and the anchor on the frame's outer edge falls 12
    // from the pill's left side and 8 above its bottom.
    const double phi = layout.arrowAngle() - 3 * pi / 4;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const QPointF anchor = layout.lensCenter + QPointF(c, s) * (layout.radius + mg::frameWidth);
    const double w = pillSize.width();
    const double h = pillSize.height();
    return anchor
        - QPointF(w / 2 - c * (w / 2 - 12) * std::numbers::sqrt2,
            h / 2 - s * (h / 2 - 8) * std::numbers::sqrt2);
}

QPointF clampIntoArea(QPointF point, const QRectF& area)
{
    // std::max keeps the bounds in order for an area of negative size; the point then lands on its
    // left or top.
    return QPointF(std::clamp(point.x(), area.left(), std::max(area.left(), area.right())),
        std::clamp(point.y(), area.top(), std::max(area.top(), area.bottom())));
}

} // namespace veloran
