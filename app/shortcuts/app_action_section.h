#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <array>

namespace veloran {

// The groups of actions, in display order.
enum class AppActionSection { general, resources, pdfViewer, webViewer, settings, about };

inline constexpr std::array<AppActionSection, 6> allAppActionSections
    = {AppActionSection::general, AppActionSection::resources, AppActionSection::pdfViewer,
        AppActionSection::webViewer, AppActionSection::settings, AppActionSection::about};

VELORAN_APP_CORE_EXPORT QString label(AppActionSection section);

// Orders the actions one key combination dispatches: a higher rank is more specific and is
// asked first.
VELORAN_APP_CORE_EXPORT int sectionRank(AppActionSection section);

// Whether actions of the two sections can be active on the same screen and so compete for a
// shortcut.
VELORAN_APP_CORE_EXPORT bool overlaps(AppActionSection a, AppActionSection b);

// "AppActionSection.general" and so on.
VELORAN_APP_CORE_EXPORT QString toString(AppActionSection section);

} // namespace veloran
