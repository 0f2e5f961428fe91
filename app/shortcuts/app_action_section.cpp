/*
 * Gives each action section its texts, its dispatch rank and its rule for sharing shortcuts with
 * other sections. The functions are independent and keep no state. The switches have no default
 * case, so that compilers can warn when a new section is not handled; the return after each serves
 * only values outside the enum.
 */
#include "app/shortcuts/app_action_section.h"

namespace veloran {

QString label(AppActionSection section)
{
    switch (section) {
    case AppActionSection::general:
        return QStringLiteral("General");
    case AppActionSection::resources:
        return QStringLiteral("Resources");
    case AppActionSection::pdfViewer:
        return QStringLiteral("PDF Viewer");
    case AppActionSection::webViewer:
        return QStringLiteral("Web Viewer");
    case AppActionSection::settings:
        return QStringLiteral("Settings");
    case AppActionSection::about:
        return QStringLiteral("About Veloran");
    }
    return {};
}

// The three sections of rank 2 do not overlap one another, so their equal rank does not set them
// against each other.
int sectionRank(AppActionSection section)
{
    switch (section) {
    case AppActionSection::general:
        return 0;
    case AppActionSection::resources:
        return 1;
    case AppActionSection::pdfViewer:
    case AppActionSection::webViewer:
    case AppActionSection::settings:
        return 2;
    case AppActionSection::about:
        return 3;
    }
    return 0;
}

// Symmetric in its arguments. General overlaps everything, and resources also overlaps both
// viewers. The PDF and web viewers do not overlap, so both can use Ctrl+F; nor do settings and
// about.
bool overlaps(AppActionSection a, AppActionSection b)
{
    if (a == b || a == AppActionSection::general || b == AppActionSection::general)
        return true;
    const auto isViewer = [](AppActionSection s) {
        return s == AppActionSection::pdfViewer || s == AppActionSection::webViewer;
    };
    return (a == AppActionSection::resources && isViewer(b))
        || (b == AppActionSection::resources && isViewer(a));
}

QString toString(AppActionSection section)
{
    switch (section) {
    case AppActionSection::general:
        return QStringLiteral("AppActionSection.general");
    case AppActionSection::resources:
        return QStringLiteral("AppActionSection.resources");
    case AppActionSection::pdfViewer:
        return QStringLiteral("AppActionSection.pdfViewer");
    case AppActionSection::webViewer:
        return QStringLiteral("AppActionSection.webViewer");
    case AppActionSection::settings:
        return QStringLiteral("AppActionSection.settings");
    case AppActionSection::about:
        return QStringLiteral("AppActionSection.about");
    }
    return {};
}

} // namespace veloran
