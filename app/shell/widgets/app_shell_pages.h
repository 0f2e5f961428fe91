#pragma once

#include "app/app_export.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/support/widgets/support_page.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace veloran {

class PackageInfo;

// What the shell hands the page of a root destination; only the Resources hub uses it.
struct DestinationPageArguments
{
    int activeDestinationIndex = 0;
    std::map<int, int> webViewPageGenerations; // web location → generation
};

// Builds the page of root destination `destinationIndex` as a child of `parent`.
using DestinationPageBuilder = std::function<QWidget*(
    int destinationIndex, const DestinationPageArguments& arguments, QWidget* parent)>;

// 0 the home page, 1-7 the tool pages' placeholders, 8 a Resources hub with no web page
// generations and without Open Logs Folder (the shell builds its own through its hub builder),
// 9 the Settings page. Throws std::invalid_argument ("Unknown
// destination index: " and the index) for any other index.
VELORAN_APP_EXPORT QWidget* buildPageForDestination(
    int destinationIndex, const DestinationPageArguments& arguments, QWidget* parent);

// The same pages, the home page reading its version from `packageInfo` (the registry's
// package-information plug-in) instead of the compiled-in one.
VELORAN_APP_EXPORT DestinationPageBuilder destinationPageBuilder(
    std::shared_ptr<PackageInfo> packageInfo);

// Builds the Resources hub as a child of `parent`, or hands a new configuration to `current`,
// the hub it built before (null the first time). Answers the hub to show; answering `current`
// keeps it. The shell follows the signals of a ResourcesHubPage it is answered (its
// selections, its web pages' reports and their "Go Back") and takes its first selection.
// The program's builder is ResourcesHubPage::build; a test's changes only what it must.
using ResourcesHubPageBuilder
    = std::function<QWidget*(QWidget* parent, ResourcesHubPageConfig config, QWidget* current)>;

} // namespace veloran
