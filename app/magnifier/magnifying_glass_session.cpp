/*
 * Holds the magnifying glass's settings in one static State that its accessors share through
 * state(). Values are stored as given, without clamping or rounding to a step, so callers pass
 * ones that are already valid.
 */
#include "app/magnifier/magnifying_glass_session.h"

#include "app/magnifier/magnifying_glass_layout.h"

namespace veloran {

MagnifyingGlassSession::State& MagnifyingGlassSession::state()
{
    static State s {magnifying_glass::initialMagnification, std::nullopt, {}};
    return s;
}

double MagnifyingGlassSession::magnification()
{
    return state().magnification;
}

void MagnifyingGlassSession::setMagnification(double magnification)
{
    state().magnification = magnification;
}

double MagnifyingGlassSession::diameter()
{
    // The diameter stays unset until the first setDiameter(), and until then the default applies.
    return state().diameter.value_or(magnifying_glass::defaultDiameter);
}

void MagnifyingGlassSession::setDiameter(double diameter)
{
    state().diameter = diameter;
}

std::optional<QPointF> MagnifyingGlassSession::tip(int tipKey)
{
    // Looks up with find() because operator[] would insert a tip at (0, 0) for a page that has
    // none.
    const auto it = state().tips.find(tipKey);
    if (it == state().tips.end())
        return std::nullopt;
    return it->second;
}

void MagnifyingGlassSession::setTip(int tipKey, QPointF offset)
{
    state().tips[tipKey] = offset;
}

void MagnifyingGlassSession::reset()
{
    state() = State {magnifying_glass::initialMagnification, std::nullopt, {}};
}

} // namespace veloran
