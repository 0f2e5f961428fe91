/*
 * Fixed tables and mappings that number the places of the app. Root destinations, Resources
 * sub-destinations and navigation locations are three separate numberings, and the functions here
 * convert between them. The switches and the range check on web pages restate the same pairs, so a
 * changed number has to be changed in each place that uses it.
 */
#include "app/shell/destinations.h"

#include <QFlags>
#include <iterator>
#include <stdexcept>

namespace veloran {

namespace {

enum class EntryFlag : unsigned {
    mirrored = 1, // the glyph follows the text direction
    startsGroup = 2,
    toDo = 4,
    hidden = 8, // listed only where the platform adds it (the quit row)
};
Q_DECLARE_FLAGS(EntryFlags, EntryFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(EntryFlags)

AppDestination entry(
    const QString& title, char32_t codePoint, EntryFlags flags = {}, const QString& label = {})
{
    // Both icon fields get this one glyph. An empty label falls back to the title, so only the
    // home entry, titled "Veloran" but labelled "Home", passes one.
    const IconGlyph glyph {codePoint, flags.testFlag(EntryFlag::mirrored)};
    return AppDestination {title, glyph, glyph, label.isEmpty() ? title : label,
        !flags.testFlag(EntryFlag::hidden), flags.testFlag(EntryFlag::startsGroup),
        flags.testFlag(EntryFlag::toDo)};
}

} // namespace

const std::array<AppDestination, rootDestinationCount + 1>& appDestinations()
{
    // Built once, on the first call, and never moved, so the addresses of its entries stay valid
    // for comparison. The position is the destination index: Sketch is at 7, Resources at 8 and
    // the quit row at 10.
    static const std::array<AppDestination, rootDestinationCount + 1> table {
        entry(QStringLiteral("Veloran"), 0xE9B2, {}, QStringLiteral("Home")),
        entry(QStringLiteral("Scales"), 0xFFFD8, EntryFlag::startsGroup | EntryFlag::toDo),
        entry(QStringLiteral("Root Cycles"), 0xF854, EntryFlag::toDo),
        entry(QStringLiteral("Series"), 0xE40A, EntryFlag::toDo),
        entry(QStringLiteral("Equivalent ICs"), 0xE1B8, EntryFlag::toDo),
        entry(QStringLiteral("3p ICs & Scales"), 0xF46C, EntryFlag::mirrored | EntryFlag::toDo),
        entry(QStringLiteral("3p ICs Matrices"), 0xE3EC, EntryFlag::toDo),
        entry(QStringLiteral("Sketch"), 0xE745, EntryFlag::toDo),
        entry(QStringLiteral("Resources"), 0xE250, EntryFlag::startsGroup),
        entry(QStringLiteral("Settings"), 0xE8B8),
        entry(QStringLiteral("Quit Application"), 0xE879,
            EntryFlag::mirrored | EntryFlag::startsGroup | EntryFlag::hidden),
    };
    return table;
}

const std::map<int, AppAction>& toolDestinationActions()
{
    // Keys are positions in appDestinations(). Home (0), Resources (8), Settings (9) and the quit
    // row (10) have no entry.
    static const std::map<int, AppAction> actions {
        {1, AppAction::scales},
        {2, AppAction::rootCycles},
        {3, AppAction::series},
        {4, AppAction::equivalentIcs},
        {5, AppAction::threePIcsAndScales},
        {6, AppAction::threePIcsMatrices},
        {7, AppAction::sketch},
    };
    return actions;
}

const std::map<int, AppAction>& resourcesSubDestinationActions()
{
    static const std::map<int, AppAction> actions {
        {0, AppAction::lumenhall},
        {1, AppAction::lumenhallClassroom},
        {2, AppAction::orvanta},
        {3, AppAction::quorvel},
        {4, AppAction::tavelline},
        {5, AppAction::aiAssistant},
        {6, AppAction::handbook},
        {7, AppAction::userManual},
        {8, AppAction::openLogsFolder},
        {9, AppAction::support},
    };
    return actions;
}

QString resourcesSubDestinationTitle(int subDestinationIndex)
{
    static const QString titles[] = {
        QStringLiteral("The Lumenhall"),
        QStringLiteral("Lumenhall's Classroom"),
        QStringLiteral("The Orvanta"),
        QStringLiteral("Quorvel"),
        QStringLiteral("Tavelline"),
        QStringLiteral("AI Assistant"),
        QStringLiteral("Brindlebook"),
        QStringLiteral("User's Manual"),
        QStringLiteral("Open Logs Folder"),
        QStringLiteral("Support"),
    };
    // Guards the array access: with ten titles, -1 and 10 both give an empty string.
    if (subDestinationIndex < 0 || subDestinationIndex >= int(std::size(titles)))
        return {};
    return titles[subDestinationIndex];
}

int rootDestinationIndexForNavigationLocation(int location)
{
    // Tested before the root range, since 103 is also above the last root destination and would
    // otherwise end at home.
    if (location >= 100 && location <= 108)
        return resourcesDestinationIndex;
    if (location < 0 || location >= rootDestinationCount)
        return homeDestinationIndex;
    return location;
}

int webViewDestinationIndexForResourcesSubDestination(int subDestinationIndex)
{
    // The pairs follow no fixed offset (0 gives 103, 1 gives 100), so they are spelled out.
    switch (subDestinationIndex) {
    case 0:
        return 103;
    case 1:
        return 100;
    case 2:
        return 104;
    case 3:
        return 101;
    case 4:
        return 105;
    case 5:
        return 102;
    default:
        throw std::invalid_argument(QStringLiteral("Resources sub-destination %1 is not backed "
                                                   "by a webview.")
                                        .arg(subDestinationIndex)
                                        .toStdString());
    }
}

bool isWebViewBackedResourcesSubDestination(int subDestinationIndex)
{
    // Must match the cases of webViewDestinationIndexForResourcesSubDestination(): ShellController
    // tests this first to avoid its exception.
    return subDestinationIndex >= 0 && subDestinationIndex <= 5;
}

int navigationLocationForResourcesSubDestination(int subDestinationIndex)
{
    switch (subDestinationIndex) {
    case 6:
        return 106;
    case 7:
        return 108;
    case 9:
        return 107;
    default:
        // Sub-destinations 0-5 are converted here; 8 and unknown indexes end in the exception.
        return webViewDestinationIndexForResourcesSubDestination(subDestinationIndex);
    }
}

std::optional<int> resourcesSubDestinationIndexForNavigationLocation(int location)
{
    // Reverses the pairs of both switches above: 7 becomes 108 there, and 108 becomes 7 here.
    switch (location) {
    case 100:
        return 1;
    case 101:
        return 3;
    case 102:
        return 5;
    case 103:
        return 0;
    case 104:
        return 2;
    case 105:
        return 4;
    case 106:
        return 6;
    case 107:
        return 9;
    case 108:
        return 7;
    default:
        return std::nullopt;
    }
}

} // namespace veloran
