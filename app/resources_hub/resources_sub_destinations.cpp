/*
 * Builds the fixed table of the hub's entries and answers questions about their order. The table
 * is made once and then handed out by reference; the other functions work on indices and the
 * header's constants without reading it. An entry's position, its index field and those constants
 * therefore have to agree, and inserting an entry means changing all of them.
 */
#include "app/resources_hub/resources_sub_destinations.h"

#include "app/common/server_addresses.h"
#include "app/documents/pdf_document_config.h"

#include <array>

namespace veloran {

namespace {

// Leaves the asset path empty, while image() leaves the glyph unset, so an icon made here has one
// source or the other.
ResourcesSubDestinationIcon glyph(
    char32_t codePoint, IconFill fill = IconFill::outlined, bool mirrored = false)
{
    return {IconGlyph {codePoint, mirrored}, fill, QString()};
}

ResourcesSubDestinationIcon image(const QString& assetPath)
{
    return {std::nullopt, IconFill::outlined, assetPath};
}

// Uses one text both as the label and as the rail label.
ResourcesSubDestination web(int index, const QString& label, ResourcesSubDestinationIcon icon,
    ResourcesSubDestinationIcon selectedIcon, ResourcesWebViewContent content, AppAction action)
{
    return {
        index, label, label, std::move(icon), std::move(selectedIcon), std::move(content), action};
}

QList<ResourcesSubDestination> makeSubDestinations()
{
    const QString lumenhallImage = QStringLiteral("assets/images/lumenhall.png");
    const QString orvantaImage = QStringLiteral("assets/images/quorvel.png");
    QList<ResourcesSubDestination> entries;
    // The content's first number is the web destination, which does not follow the index: entry 0
    // has 103 and entry 1 has 100. Neither can be worked out from the other.
    entries.append(
        web(0, QStringLiteral("The Lumenhall"), image(lumenhallImage), image(lumenhallImage),
            {103,
                webResourceAddress(QStringLiteral("https://lumenhall.example/community"),
                    QStringLiteral("lumenhall")),
                QStringLiteral("The Lumenhall is unavailable"),
                QStringLiteral("Veloran couldn't load The Lumenhall right now.")},
            AppAction::lumenhall));
    entries.append(web(1, QStringLiteral("Lumenhall's Classroom"), glyph(0xF233),
        glyph(0xF233, IconFill::filled),
        {100,
            webResourceAddress(QStringLiteral("https://lumenhall.example/community/classroom"),
                QStringLiteral("lumenhall-classroom")),
            QStringLiteral("Lumenhall's Classroom is unavailable"),
            QStringLiteral("Veloran couldn't load Lumenhall's Classroom right now.")},
        AppAction::lumenhallClassroom));
    entries.append(web(2, QStringLiteral("The Orvanta"), image(orvantaImage), image(orvantaImage),
        {104,
            webResourceAddress(
                QStringLiteral("https://orvanta.example/dashboard"), QStringLiteral("orvanta")),
            QStringLiteral("The Orvanta is unavailable"),
            QStringLiteral("Veloran couldn't load The Orvanta right now.")},
        AppAction::orvanta));
    entries.append(web(3, QStringLiteral("Quorvel"), glyph(0xE80C), glyph(0xE80C, IconFill::filled),
        {101,
            webResourceAddress(QStringLiteral("https://orvanta.example/courses/quorvel/index.html"),
                QStringLiteral("quorvel")),
            QStringLiteral("Quorvel is unavailable"),
            QStringLiteral("Veloran couldn't load the Quorvel right now.")},
        AppAction::quorvel));
    entries.append(
        web(4, QStringLiteral("Tavelline"), glyph(0xE92C), glyph(0xE92C, IconFill::filled),
            {105,
                webResourceAddress(QStringLiteral("https://orvanta.example/courses/tavelline"),
                    QStringLiteral("tavelline")),
                QStringLiteral("Tavelline is unavailable"),
                QStringLiteral("Veloran couldn't load Tavelline right now.")},
            AppAction::tavelline));
    entries.append(
        web(5, QStringLiteral("AI Assistant"), glyph(0xF06C), glyph(0xF06C, IconFill::filled),
            {102,
                webResourceAddress(
                    QStringLiteral("https://assistant.example/help"), QStringLiteral("assistant")),
                QStringLiteral("AI Assistant is unavailable"),
                QStringLiteral("Veloran couldn't load the AI Assistant right now.")},
            AppAction::aiAssistant));
    const QString handbook = QStringLiteral("Brindlebook");
    // Written out directly, since web() only makes web page entries. The content holds a pointer
    // to the shared configuration, not a copy.
    entries.append({6, handbook, handbook, glyph(0xEA19, IconFill::outlined, true),
        glyph(0xEA19, IconFill::filled, true), ResourcesPdfContent {&PdfDocumentConfig::handbook()},
        AppAction::handbook});
    const QString manual = QStringLiteral("User's Manual");
    entries.append({7, manual, manual, glyph(0xF539), glyph(0xF539),
        ResourcesPdfContent {&PdfDocumentConfig::userManual()}, AppAction::userManual});
    const QString logs = QStringLiteral("Open Logs Folder");
    // The content struct is empty: which type the variant holds is all that marks this entry as an
    // action.
    entries.append({8, logs, logs, glyph(0xEEEF), glyph(0xEEEF), ResourcesActionContent {},
        AppAction::openLogsFolder});
    const QString support = QStringLiteral("Support");
    entries.append({9, support, support, glyph(0xF0E2), glyph(0xF0E2), ResourcesSupportContent {},
        AppAction::support});
    return entries;
}

} // namespace

// The local static is filled on the first call and kept until the program ends, so callers may
// hold on to the reference.
const QList<ResourcesSubDestination>& resourcesSubDestinations()
{
    static const QList<ResourcesSubDestination> entries = makeSubDestinations();
    return entries;
}

// Entry 8 has no page to show, so it falls back to the first entry, as do -1 and 10; 9 stays 9.
int effectiveResourcesSubDestinationIndex(int selected)
{
    if (selected < 0 || selected >= resourcesSubDestinationCount
        || selected == openLogsFolderSubDestinationIndex)
        return 0;
    return selected;
}

// Without the logs folder the result is 0 to 7 and then 9, so a position in this list is not an
// entry index: position 8 holds entry 9.
QList<int> resourcesRailIndices(bool showOpenLogsFolder)
{
    QList<int> indices;
    for (int i = 0; i < resourcesSubDestinationCount; ++i) {
        if (i != openLogsFolderSubDestinationIndex || showOpenLogsFolder)
            indices.append(i);
    }
    return indices;
}

// Tests the range after the previous index up to this one, not just this index, so a group
// survives when its first entry is hidden. With 8 left out, going from 7 to 9 passes the start at
// 8 and gives true; with 8 listed, 7 to 8 gives true and 8 to 9 false.
bool resourcesRailStartsGroup(std::optional<int> previousIndex, int index)
{
    if (!previousIndex)
        return false;
    // These are entry indices, so they have to move with the table's order.
    static constexpr std::array<int, 4> groupStarts = {2, 5, 6, 8};
    for (const int start : groupStarts) {
        if (start > *previousIndex && start <= index)
            return true;
    }
    return false;
}

} // namespace veloran
