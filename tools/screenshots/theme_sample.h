#pragma once

#include "app/shell/widgets/my_app.h"

#include <QString>
#include <functional>

class QWidget;

namespace veloran::screenshots {

// The sample page: the shared controls (search fields, highlighted text, result tiles, icons,
// the application's buttons, a snack message) and the toolkit's standard ones (a combo box,
// line and spin edits, plain push buttons, a list with a scroll bar, a progress bar, tabs), named
// "sample…" for tests. A shell builder for MyApp.
QWidget* buildThemeSample(QWidget* parent, const MyApp::Config& config);

// Writes the theme's sample window, light and dark, with and without a dialog over it, into
// `folder`; tells each file written (and each failure) through `say`. Answers the failures.
int takeThemeSamples(const QString& folder, const std::function<void(const QString&)>& say);

} // namespace veloran::screenshots
