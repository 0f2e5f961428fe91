#pragma once

namespace veloran {

enum class Brightness { light, dark };

inline Brightness oppositeBrightness(Brightness brightness)
{
    return brightness == Brightness::light ? Brightness::dark : Brightness::light;
}

} // namespace veloran
