#pragma once

#include <QString>
#include <functional>

namespace veloran::screenshots {

// Writes the theme's sample window, light and dark, with and without a dialog over it, into
// `folder`; tells each file written (and each failure) through `say`. Answers the failures.
int takeThemeSamples(const QString& folder, const std::function<void(const QString&)>& say);

} // namespace veloran::screenshots
