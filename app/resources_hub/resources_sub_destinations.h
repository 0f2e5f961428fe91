#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action.h"
#include "app/theme/icon_glyph.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace veloran {

struct PdfDocumentConfig;

// A web page of the hub: its web location (100-105), where it starts and what its panel says
// when it cannot be shown.
struct ResourcesWebViewContent
{
    int destination = 100;
    QString url;
    QString unavailableTitle;
    QString unavailableDescription;
};

// A document of the hub; its configuration is process-wide and never null.
struct ResourcesPdfContent
{
    const PdfDocumentConfig* documentConfig = nullptr;
};

// Open Logs Folder: an action, not a page.
struct ResourcesActionContent
{
};

struct ResourcesSupportContent
{
};

using ResourcesSubDestinationContent = std::variant<ResourcesWebViewContent, ResourcesPdfContent,
    ResourcesActionContent, ResourcesSupportContent>;

// A rail icon: a glyph of the icon font, or a 24 × 24 asset image tinted like a glyph.
struct ResourcesSubDestinationIcon
{
    std::optional<IconGlyph> glyph;
    IconFill fill = IconFill::outlined;
    QString assetPath; // used when there is no glyph
};

struct ResourcesSubDestination
{
    int index = 0;
    QString label;
    QString railLabel;
    ResourcesSubDestinationIcon icon;
    ResourcesSubDestinationIcon selectedIcon;
    ResourcesSubDestinationContent content;
    // The action whose shortcut the rail's tooltip names.
    AppAction action;
};

inline constexpr int resourcesSubDestinationCount = 10;
inline constexpr int handbookSubDestinationIndex = 6;
inline constexpr int userManualSubDestinationIndex = 7;
inline constexpr int openLogsFolderSubDestinationIndex = 8;
inline constexpr int supportSubDestinationIndex = 9;

// The ten entries in rail order, made on first use (GUI thread, after the application
// object: the document entries hold the process-wide holders).
VELORAN_APP_CORE_EXPORT const QList<ResourcesSubDestination>& resourcesSubDestinations();

// The entry shown for a selection: Open Logs Folder (and anything outside 0-9) reads as 0.
VELORAN_APP_CORE_EXPORT int effectiveResourcesSubDestinationIndex(int selected);

// The entries the rail lists, by index: all ten, without 8 unless it is shown.
VELORAN_APP_CORE_EXPORT QList<int> resourcesRailIndices(bool showOpenLogsFolder);

// Whether the entry `index` opens a group in the rail after the entry `previousIndex` (none
// for the first one): one of 2, 5, 6 and 8 lies above the previous index and at or below
// this one.
VELORAN_APP_CORE_EXPORT bool resourcesRailStartsGroup(std::optional<int> previousIndex, int index);

} // namespace veloran
