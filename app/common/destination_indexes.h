#pragma once

namespace veloran {

// The side menu's entries by index: the ten root destinations, then the quit row.
inline constexpr int rootDestinationCount = 10;
inline constexpr int homeDestinationIndex = 0;
inline constexpr int resourcesDestinationIndex = 8;
inline constexpr int settingsDestinationIndex = 9;
inline constexpr int quitDestinationIndex = 10;

} // namespace veloran
