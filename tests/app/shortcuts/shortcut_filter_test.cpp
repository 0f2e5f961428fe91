/*
 * Checks which actions the shortcut list keeps for a search, either by name or by key combination,
 * and under which sections they appear. A table pairs searches with expected lists, and all of
 * them run against one controller that carries a single user override. Explicit expectations are
 * compared as text, while an unfiltered list is checked by its sections and its total number of
 * actions.
 */
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/logical_key.h"
#include "app/shortcuts/shortcut_filter.h"
#include "support/memory_preferences_store.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

using A = AppAction;
using S = AppActionSection;

// "General: AppAction.quit, …; PDF Viewer: …", for readable differences.
std::string describe(const QList<ShortcutListSection>& listed)
{
    // An empty list becomes an empty string, so a search that should find nothing fails with the
    // names of whatever was listed.
    QStringList sections;
    for (const ShortcutListSection& entry : listed) {
        QStringList actions;
        for (AppAction action : entry.actions)
            actions << toString(action);
        sections << label(entry.section) + QStringLiteral(": ")
                + actions.join(QStringLiteral(", "));
    }
    return sections.join(QStringLiteral("; ")).toStdString();
}

// The search rule over the shortcuts in force: the factory defaults except that the user gave
// Sketch Ctrl+K in place of its Ctrl+0.
TEST(ShortcutFilter, KeepsTheActionsASearchNamesInTheirSections)
{
    const AppShortcut cmdF('f', ShortcutModifier::meta);
    const AppShortcut ctrlK('k', ShortcutModifier::control);
    const AppShortcut ctrl0('0', ShortcutModifier::control);
    const AppShortcut cmdQ('q', ShortcutModifier::meta);
    const AppShortcut pageDown(LogicalKey::pageDown);
    const AppShortcut shiftEscape(LogicalKey::escape, ShortcutModifier::shift);
    // Shared by the plain "zoom" search and by the one differing in case and accents, which must
    // give identical results.
    const QList<ShortcutListSection> zoom {
        {S::pdfViewer, {A::zoomIn, A::zoomOut}}, {S::webViewer, {A::webZoomIn, A::webZoomOut}}};
    // A name search leaves the mode flag false and carries no shortcut; the key search below sets
    // the flag and leaves the text empty.
    const auto byName = [](const char* text) {
        return ShortcutSearch {QString::fromUtf8(text), false, std::nullopt};
    };
    const auto byKeys = [](std::optional<AppShortcut> shortcut) {
        return ShortcutSearch {QString(), true, shortcut};
    };
    struct Case
    {
        const char* name;
        ShortcutSearch search;
        // None: every action in every section.
        std::optional<QList<ShortcutListSection>> expected;
    };
    // An empty expected list means that nothing matches, whereas nullopt means that nothing is
    // filtered out. In shortcut mode the text is ignored: "zoom" with no keys yet must list
    // everything, not the four zoom actions. The words "zoom in" must drop both zoom-out actions,
    // which share just the first word.
    const Case cases[] = {
        {"no text", byName(""), std::nullopt},
        {"blank text", byName("  \t"), std::nullopt},
        {"a word of several names", byName("zoom"), zoom},
        {"case and accents aside", byName("ZÓÖM"), zoom},
        {"words in their order", byName("zoom in"),
            QList<ShortcutListSection> {
                {S::pdfViewer, {A::zoomIn}}, {S::webViewer, {A::webZoomIn}}}},
        {"a name of one section", byName("reset all"),
            QList<ShortcutListSection> {{S::settings, {A::resetAllSettings}}}},
        {"no name matches", byName("no such action"), QList<ShortcutListSection> {}},
        {"shortcut mode before any keys",
            ShortcutSearch {QStringLiteral("zoom"), true, std::nullopt}, std::nullopt},
        {"a combination in several sections", byKeys(cmdF),
            QList<ShortcutListSection> {{S::pdfViewer, {A::pdfSearchField}},
                {S::webViewer, {A::webSearchField}}, {S::settings, {A::settingsSearchField}},
                {S::about, {A::aboutLibrariesSearchField}}}},
        {"a built-in combination", byKeys(cmdQ),
            QList<ShortcutListSection> {{S::general, {A::quit}}}},
        {"a key the viewers handle", byKeys(pageDown),
            QList<ShortcutListSection> {
                {S::pdfViewer, {A::nextPage}}, {S::webViewer, {A::webNextPage}}}},
        {"the user's combination", byKeys(ctrlK),
            QList<ShortcutListSection> {{S::general, {A::sketch}}}},
        {"a default the user replaced", byKeys(ctrl0), QList<ShortcutListSection> {}},
        {"an unused combination", byKeys(shiftEscape), QList<ShortcutListSection> {}},
    };
    // Declared before the controller, which keeps a pointer to it, so that it is destroyed after
    // it.
    test::MemoryPreferencesStore store;
    // The override replaces the default instead of adding to it: Ctrl+K now finds Sketch, and
    // Ctrl+0 finds nothing.
    const KeyboardShortcutsController controller({{A::sketch, {ctrlK}}}, &store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ShortcutListSection> listed = filteredShortcutList(controller, c.search);
        if (c.expected) {
            EXPECT_EQ(describe(listed), describe(*c.expected));
            continue;
        }
        // The full list is not spelled out in the table. Its sections are collected in order and
        // its actions are summed across them.
        QList<S> sections;
        qsizetype actions = 0;
        for (const ShortcutListSection& entry : listed) {
            sections << entry.section;
            actions += entry.actions.size();
        }
        // Order counts here: the unfiltered list must follow allAppActionSections exactly, with no
        // section left out or repeated.
        EXPECT_EQ(sections, QList<S>(allAppActionSections.begin(), allAppActionSections.end()));
        EXPECT_EQ(actions, appActionCount);
    }
}

} // namespace
} // namespace veloran
