// The 60 actions, transcribed a second time in the notation the product uses to show them and
// compared field by field with the application's own table.
#include "app/shortcuts/app_action.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace veloran {
namespace {

// One expected action. Rows are matched by position, so their order has to follow allAppActions():
// row i is checked against action i, and a row inserted in the wrong place makes every later
// comparison up to its proper place fail. The text is UTF-8, because labels and shortcuts hold
// symbols outside ASCII.
struct GoldenRow
{
    // Enumerator name without its type. The test puts "AppAction." in front before comparing, so
    // "quit" is checked as "AppAction.quit". It can differ from the end of the id: "webZoomIn"
    // goes with "webViewer.zoomIn".
    const char* value;
    const char* id;
    const char* label;
    // Section name without its type, compared after "AppActionSection." is put in front. An id
    // with "resources" in the middle does not belong to that section: "general.resources.support"
    // is listed under "general".
    const char* section;
    // Shortcuts as shown: entries separated by "; ", marked "(locked)" or "(locked, viewer)";
    // "A, B (each locked, viewer)" gives one such entry per key; "none" for no shortcut.
    const char* shortcuts;
    // True here only for previous page, next page, zoom in and zoom out, in both viewers.
    bool repeatable;
    // Has to be written out, since it does not follow from the lock markers: "quit" has only a
    // locked shortcut and is still customizable, while "scroll" is not.
    bool customizable;
};

// clang-format off
const GoldenRow golden[] = {
    {"quit", "general.quit", "Quit Application", "general", "⌘Q (locked)", false, true},
    {"toggleDarkMode", "general.toggleDarkMode", "Toggle Dark Mode", "general", "⌘T", false, true},
    {"settings", "general.settings", "Settings", "general", "⌘,", false, true},
    {"back", "general.back", "Back", "general", "⌘←", false, true},
    {"forward", "general.forward", "Forward", "general", "⌘→", false, true},
    {"home", "general.home", "Home", "general", "⌃H", false, true},
    {"scales", "general.scales", "Scales", "general", "⌃1", false, true},
    {"rootCycles", "general.rootCycles", "Root Cycles", "general", "⌃2", false, true},
    {"series", "general.series", "Series", "general", "⌃3", false, true},
    {"equivalentIcs", "general.equivalentIcs", "Equivalent ICs", "general", "⌃4", false, true},
    {"threePIcsAndScales", "general.threePIcsAndScales", "3p ICs & Scales", "general", "⌃5", false, true},
    {"threePIcsMatrices", "general.threePIcsMatrices", "3p ICs Matrices", "general", "⌃6", false, true},
    {"sketch", "general.sketch", "Sketch", "general", "⌃0", false, true},
    {"about", "general.about", "About Veloran", "general", "⌃I", false, true},
    {"resources", "general.resources", "Resources", "general", "⌃R", false, true},
    {"orvanta", "general.resources.orvanta", "Resources ➜ The Orvanta", "general", "⌃⇧A", false, true},
    {"lumenhall", "general.resources.lumenhall", "Resources ➜ The Lumenhall", "general", "⌃⇧C", false, true},
    {"openLogsFolder", "general.resources.openLogsFolder", "Resources ➜ Open Logs Folder", "general", "⌃⇧G", false, true},
    {"handbook", "general.resources.handbook", "Resources ➜ Brindlebook", "general", "⌃⇧H", false, true},
    {"aiAssistant", "general.resources.aiAssistant", "Resources ➜ AI Assistant", "general", "⌃⇧I", false, true},
    {"lumenhallClassroom", "general.resources.lumenhallClassroom", "Resources ➜ Lumenhall's Classroom", "general", "⌃⇧L", false, true},
    {"quorvel", "general.resources.quorvel", "Resources ➜ Quorvel", "general", "⌃⇧M", false, true},
    {"tavelline", "general.resources.tavelline", "Resources ➜ Tavelline", "general", "⌃⇧O", false, true},
    {"support", "general.resources.support", "Resources ➜ Support", "general", "⌃⇧S", false, true},
    {"userManual", "general.resources.userManual", "Resources ➜ User's Manual", "general", "⌃⇧U", false, true},
    {"collapseMenu", "resources.collapseMenu", "Collapse Menu", "resources", "⌥⇧←", false, true},
    {"expandMenu", "resources.expandMenu", "Expand Menu", "resources", "⌥⇧→", false, true},
    {"pdfSearchField", "pdfViewer.searchField", "PDF Navigation ➜ Search ➜ Search text field", "pdfViewer", "⌘F", false, true},
    {"verticalSinglePage", "pdfViewer.verticalSinglePage", "Vertical Single Page Distribution", "pdfViewer", "⌘1", false, true},
    {"verticalDoublePage", "pdfViewer.verticalDoublePage", "Vertical Double Page Distribution", "pdfViewer", "⌘2", false, true},
    {"horizontalSinglePage", "pdfViewer.horizontalSinglePage", "Horizontal Single Page Distribution", "pdfViewer", "⌘3", false, true},
    {"previousPage", "pdfViewer.previousPage", "Previous Page", "pdfViewer", "⌘↑; Page Up (locked, viewer); ⇧Space (locked, viewer)", true, true},
    {"nextPage", "pdfViewer.nextPage", "Next Page", "pdfViewer", "⌘↓; Page Down (locked, viewer); Space (locked, viewer)", true, true},
    {"firstPage", "pdfViewer.firstPage", "First Page", "pdfViewer", "⇧⌘↑; Home (locked, viewer)", false, true},
    {"lastPage", "pdfViewer.lastPage", "Last Page", "pdfViewer", "⇧⌘↓; End (locked, viewer)", false, true},
    {"zoomIn", "pdfViewer.zoomIn", "Zoom In", "pdfViewer", "⌘= (locked)", true, true},
    {"zoomOut", "pdfViewer.zoomOut", "Zoom Out", "pdfViewer", "⌘- (locked)", true, true},
    {"scroll", "pdfViewer.scroll", "Scroll", "pdfViewer", "↑, ↓, ←, → (each locked, viewer)", false, false},
    {"selectAllText", "pdfViewer.selectAllText", "Select All Text", "pdfViewer", "⌘A (locked, viewer)", false, false},
    {"copyText", "pdfViewer.copyText", "Copy Selected Text", "pdfViewer", "⌘C (locked, viewer)", false, false},
    {"pdfNavigation", "pdfViewer.pdfNavigation", "PDF Navigation", "pdfViewer", "⌃N", false, true},
    {"pdfMagnifyingGlass", "pdfViewer.magnifyingGlass", "Magnifying Glass", "pdfViewer", "⌃L", false, true},
    {"pdfSearchTab", "pdfViewer.searchTab", "PDF Navigation ➜ Search", "pdfViewer", "none", false, true},
    {"pdfTableOfContentTab", "pdfViewer.tableOfContentTab", "PDF Navigation ➜ Table of Content", "pdfViewer", "none", false, true},
    {"pdfThumbnailsTab", "pdfViewer.thumbnailsTab", "PDF Navigation ➜ Thumbnails", "pdfViewer", "none", false, true},
    {"webViewNavigation", "webViewer.webViewNavigation", "Web View Navigation", "webViewer", "⌃N", false, true},
    {"webMagnifyingGlass", "webViewer.magnifyingGlass", "Magnifying Glass", "webViewer", "⌃L", false, true},
    {"webSearchField", "webViewer.searchField", "Web View Navigation ➜ Search ➜ Search text field", "webViewer", "⌘F", false, true},
    {"webPreviousPage", "webViewer.previousPage", "Previous Page", "webViewer", "⌘↑; Page Up (locked, viewer); ⇧Space (locked, viewer)", true, true},
    {"webNextPage", "webViewer.nextPage", "Next Page", "webViewer", "⌘↓; Page Down (locked, viewer); Space (locked, viewer)", true, true},
    {"webFirstPage", "webViewer.firstPage", "First Page", "webViewer", "⇧⌘↑; Home (locked, viewer)", false, true},
    {"webLastPage", "webViewer.lastPage", "Last Page", "webViewer", "⇧⌘↓; End (locked, viewer)", false, true},
    {"webZoomIn", "webViewer.zoomIn", "Zoom In", "webViewer", "⌘=", true, true},
    {"webZoomOut", "webViewer.zoomOut", "Zoom Out", "webViewer", "⌘-", true, true},
    {"webScroll", "webViewer.scroll", "Scroll", "webViewer", "↑, ↓, ←, → (each locked, viewer)", false, false},
    {"webSelectAllText", "webViewer.selectAllText", "Select All Text", "webViewer", "⌘A (locked, viewer)", false, false},
    {"webCopyText", "webViewer.copyText", "Copy Selected Text", "webViewer", "⌘C (locked, viewer)", false, false},
    {"settingsSearchField", "settings.searchField", "Search text field", "settings", "⌘F", false, true},
    {"resetAllSettings", "settings.resetAll", "Reset All Settings", "settings", "none", false, true},
    {"aboutLibrariesSearchField", "about.librariesSearchField", "Libraries ➜ Search text field", "about", "⌘F", false, true},
};
// clang-format on

// Key identifiers of the named keys used in the table.
qint64 namedKey(const QString& name)
{
    // Built on the first call and reused afterwards. The arrows must be listed although each is a
    // single character: without an entry they would pass the length check below and silently yield
    // their Unicode value instead of the key identifier.
    static const QHash<QString, qint64> keys = {
        {QStringLiteral("Space"), 0x20},
        {QStringLiteral("Page Up"), 0x100000308},
        {QStringLiteral("Page Down"), 0x100000307},
        {QStringLiteral("Home"), 0x100000306},
        {QStringLiteral("End"), 0x100000305},
        {QStringLiteral("↑"), 0x100000304},
        {QStringLiteral("↓"), 0x100000301},
        {QStringLiteral("←"), 0x100000302},
        {QStringLiteral("→"), 0x100000303},
    };
    // Named keys are tried first, so that whatever falls through has to be a single printable
    // character.
    if (const auto it = keys.constFind(name); it != keys.constEnd())
        return *it;
    // A printable key: its unshifted character, letters in lower case.
    EXPECT_EQ(name.size(), 1) << name.toStdString();
    // The check above is non-fatal, since gtest's ASSERT macros need a function returning void. A
    // misspelt key name such as "PageUp" is therefore reported, and parsing goes on with its first
    // character. "Q" gives the code of "q", 0x71; digits and punctuation are unchanged by
    // toLower().
    return name.at(0).toLower().unicode();
}

// Turns one combination, already stripped of its marker, into a shortcut. Leading modifier symbols
// are consumed one by one and the rest is the key name. For "⇧⌘↑" the loop collects shift, then
// meta, and leaves "↑", which namedKey() maps to 0x100000304.
AppShortcut parseCombination(QString text)
{
    ShortcutModifiers modifiers;
    // The symbols may come in any order, because they are only combined as flags; the table writes
    // both "⌃⇧A" and "⇧⌘↑". Each pass either removes a symbol or leaves the loop, so it ends.
    for (;;) {
        if (text.startsWith(u'⌘'))
            modifiers |= ShortcutModifier::meta;
        else if (text.startsWith(u'⌃'))
            modifiers |= ShortcutModifier::control;
        else if (text.startsWith(u'⌥'))
            modifiers |= ShortcutModifier::alt;
        else if (text.startsWith(u'⇧'))
            modifiers |= ShortcutModifier::shift;
        else
            break;
        // Each modifier symbol is a single UTF-16 unit, so removing one QChar removes the whole
        // symbol.
        text.remove(0, 1);
    }
    return AppShortcut(namedKey(text), modifiers);
}

// The shortcuts column of one row, sorted by marker. Each list keeps the order of the text, which
// matters because QList equality compares element by element.
struct ExpectedShortcuts
{
    // Entries without a marker, compared with factoryShortcuts().
    QList<AppShortcut> replaceable;
    QList<AppShortcut> locked;
    // A subset of the locked list, not an alternative to it: an entry marked for the viewer is
    // stored in both.
    QList<AppShortcut> viewer;
};

// Splits the column into entries, strips the marker from each and files the parsed combinations.
// "⌘↑; Page Up (locked, viewer); ⇧Space (locked, viewer)" gives one replaceable shortcut, and Page
// Up and ⇧Space in both the locked and the viewer list.
ExpectedShortcuts parseShortcuts(const QString& text)
{
    ExpectedShortcuts expected;
    // Without this exit "none" would be parsed as a key name. All three lists stay empty, so the
    // test also requires the application to report no shortcuts.
    if (text == QStringLiteral("none"))
        return expected;
    // Taken by value because the marker is chopped off the entry below.
    for (QString entry : text.split(QStringLiteral("; "))) {
        bool locked = false;
        bool viewer = false;
        bool each = false;
        // No marker is the tail of another, as each starts with a space and its own opening
        // parenthesis, so the order of the candidates does not matter. The leading space is part
        // of the marker; left behind, it would turn "Q" into a two-character key name.
        for (const auto& [suffix, isLocked, isViewer, isEach] : {
                 std::tuple {QStringLiteral(" (each locked, viewer)"), true, true, true},
                 std::tuple {QStringLiteral(" (locked, viewer)"), true, true, false},
                 std::tuple {QStringLiteral(" (locked)"), true, false, false},
             }) {
            if (entry.endsWith(suffix)) {
                entry.chop(suffix.size());
                locked = isLocked;
                viewer = isViewer;
                each = isEach;
                break;
            }
        }
        // A comma separates keys only in an "each" entry, and only with a space after it, so the
        // comma key in "⌘," stays whole. "↑, ↓, ←, →" yields four shortcuts.
        const QStringList combinations
            = each ? entry.split(QStringLiteral(", ")) : QStringList {entry};
        for (const QString& combination : combinations) {
            const AppShortcut shortcut = parseCombination(combination);
            (locked ? expected.locked : expected.replaceable).append(shortcut);
            if (viewer)
                expected.viewer.append(shortcut);
        }
    }
    return expected;
}

// Readable form for failure messages. Keys are printed in decimal, unlike the hexadecimal table
// above: the locked shortcut of "quit" reads "{key=113 meta} ". An empty list gives an empty
// string.
std::string describe(const QList<AppShortcut>& shortcuts)
{
    std::string text;
    for (const AppShortcut& s : shortcuts) {
        text += "{key=" + std::to_string(s.key()) + (s.meta() ? " meta" : "")
            + (s.control() ? " control" : "") + (s.alt() ? " alt" : "")
            + (s.shift() ? " shift" : "") + "} ";
    }
    return text;
}

TEST(AppActionTable, EveryActionMatchesTheIndependentTranscription)
{
    // Both sizes are fatal checks, because the loop indexes the two tables with the same i.
    ASSERT_EQ(std::size(golden), 60u);
    ASSERT_EQ(allAppActions().size(), 60u);
    for (size_t i = 0; i < std::size(golden); ++i) {
        const GoldenRow& row = golden[i];
        const AppAction action = allAppActions()[i];
        // Adds the row's id to every failure in this pass, which would otherwise show only the
        // line of the shared check.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(toString(action), QStringLiteral("AppAction.") + QString::fromLatin1(row.value));
        EXPECT_EQ(actionId(action), QString::fromUtf8(row.id));
        EXPECT_EQ(label(action), QString::fromUtf8(row.label));
        EXPECT_EQ(toString(actionSection(action)),
            QStringLiteral("AppActionSection.") + QString::fromLatin1(row.section));
        EXPECT_EQ(isRepeatable(action), row.repeatable);
        EXPECT_EQ(isCustomizable(action), row.customizable);

        // "quit" has only a locked entry, so its factory list is expected to be empty and its
        // locked list to hold ⌘Q.
        const ExpectedShortcuts expected = parseShortcuts(QString::fromUtf8(row.shortcuts));
        EXPECT_EQ(factoryShortcuts(action), expected.replaceable)
            << "got " << describe(factoryShortcuts(action)) << "want "
            << describe(expected.replaceable);
        EXPECT_EQ(lockedShortcuts(action), expected.locked)
            << "got " << describe(lockedShortcuts(action)) << "want " << describe(expected.locked);
        EXPECT_EQ(viewerShortcuts(action), expected.viewer)
            << "got " << describe(viewerShortcuts(action)) << "want " << describe(expected.viewer);
        // Round trip through the id: the lookup must lead back to the same action.
        EXPECT_EQ(actionFromId(actionId(action)), action);
    }
}

TEST(AppActionTable, IdsAreUniqueAndUnknownIdsFindNothing)
{
    QSet<QString> ids;
    for (const AppAction action : allAppActions())
        ids.insert(actionId(action));
    // A set drops duplicates, so two actions sharing an id would leave fewer than 60 entries.
    EXPECT_EQ(ids.size(), 60);
    // The prefix is one that real ids use, so a lookup that matched only the section part would be
    // caught here.
    EXPECT_EQ(actionFromId(QStringLiteral("general.nothing")), std::nullopt);
    EXPECT_EQ(actionFromId(QString()), std::nullopt);
}

TEST(AppActionSection, LabelsRanksAndOverlaps)
{
    using S = AppActionSection;
    // Expected properties of one section. Here the name carries its type prefix, unlike the
    // section column of GoldenRow.
    struct Case
    {
        S section;
        const char* label;
        int rank;
        const char* name;
    };
    // Listed in the order of allAppActionSections. Ranks are not unique: the PDF viewer, the web
    // viewer and the settings share rank 2, so a rank cannot identify a section.
    const Case cases[] = {
        {S::general, "General", 0, "AppActionSection.general"},
        {S::resources, "Resources", 1, "AppActionSection.resources"},
        {S::pdfViewer, "PDF Viewer", 2, "AppActionSection.pdfViewer"},
        {S::webViewer, "Web Viewer", 2, "AppActionSection.webViewer"},
        {S::settings, "Settings", 2, "AppActionSection.settings"},
        {S::about, "About Veloran", 3, "AppActionSection.about"},
    };
    // Fatal, since the loops below index allAppActionSections up to this size, including the fixed
    // bound of 6.
    ASSERT_EQ(allAppActionSections.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(allAppActionSections[i], cases[i].section);
        EXPECT_EQ(label(cases[i].section), QString::fromUtf8(cases[i].label));
        EXPECT_EQ(sectionRank(cases[i].section), cases[i].rank);
        EXPECT_EQ(toString(cases[i].section), QString::fromLatin1(cases[i].name));
    }

    // Rows and columns in section order: general, resources, pdfViewer, webViewer, settings, about.
    const bool overlapTable[6][6] = {
        {true, true, true, true, true, true},
        {true, true, true, true, false, false},
        {true, true, true, false, false, false},
        {true, true, false, true, false, false},
        {true, false, false, false, true, false},
        {true, false, false, false, false, true},
    };
    // Every ordered pair is checked, so the symmetry of the table is tested too, as is each
    // section overlapping itself. The false cells agree with the shortcuts above: ⌘F is used in
    // the PDF viewer, the web viewer, the settings and the about section, and no two of these
    // overlap.
    for (size_t a = 0; a < 6; ++a) {
        for (size_t b = 0; b < 6; ++b) {
            EXPECT_EQ(
                overlaps(allAppActionSections[a], allAppActionSections[b]), overlapTable[a][b])
                << toString(allAppActionSections[a]).toStdString() << " / "
                << toString(allAppActionSections[b]).toStdString();
        }
    }
}

} // namespace
} // namespace veloran
