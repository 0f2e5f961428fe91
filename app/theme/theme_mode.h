#pragma once

namespace veloran {

// Which brightness the application shows: the desktop's, or a fixed one.
enum class ThemeMode { system, light, dark };

} // namespace veloran
