/*
 * Checks how KeyboardShortcutsController combines built-in shortcuts, defaults and the user's
 * overrides, and how it stores them. Overrides enter through the constructor, are changed by
 * setShortcuts, assignShortcut, the resets or restoreOverrides, and leave again as one JSON text
 * in a preferences store. The file-backed tests restart the controller over a real preferences
 * file to see what survives a run; the others use an in-memory store whose writes can be made to
 * fail. The changing methods return tasks, so each must be awaited before the store is inspected.
 * The last tests cover the notices given when a shortcut is taken from an action.
 */
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/logical_key.h"
#include "engine/async.h"
#include "platform/json_file_preferences_store.h"
#include "support/await.h"
#include "support/memory_preferences_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using test::awaitTask;
using test::MemoryPreferencesStore;
using A = AppAction;

// Sets the meta flag, which labels show as Ctrl: cmd('t') reads "Ctrl+T".
AppShortcut cmd(qint64 key)
{
    return AppShortcut(key, ShortcutModifier::meta);
}
// Sets the control flag, which labels show as Super: ctrl('b') reads "Super+B", not "Ctrl+B".
AppShortcut ctrl(qint64 key)
{
    return AppShortcut(key, ShortcutModifier::control);
}
AppShortcut ctrlShift(qint64 key)
{
    return AppShortcut(key, ShortcutModifier::control | ShortcutModifier::shift);
}

// Turns a task's failure into a value: the exception's message, or an empty string when the task
// succeeds. An exception not derived from std::exception passes through. Taking the task by value
// keeps it alive in this coroutine while it is awaited.
QCoro::Task<QString> failureOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

// A controller over the real preferences file, reopened as a new run would.
class ControllerOnFile : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("preferences.json")); }

    // Starts a run: a fresh store over the file and a controller from what it holds.
    KeyboardShortcutsController& startRun()
    {
        // The controller goes first because it holds a plain pointer to the store. References
        // returned by earlier calls dangle from here on.
        m_controller.reset();
        // The last run's store writes what it still holds before the next one reads.
        m_store.reset();
        m_store = std::make_unique<JsonFilePreferencesStore>(path());
        // The overrides are read from the store before the controller exists and passed in, so
        // whatever cleaning happens is part of reading and construction.
        m_controller = std::make_unique<KeyboardShortcutsController>(
            KeyboardShortcutsController::readInitialOverrides(*m_store), m_store.get());
        return *m_controller;
    }

    // Reads the stored text as another process would: pending writes are flushed, then a second
    // store opens the same file. The result is nullopt when the key is absent, which the tests
    // keep apart from an empty object.
    std::optional<QString> storedOverrides() const
    {
        if (m_store)
            m_store->flushNow();
        return JsonFilePreferencesStore(path()).getString(
            KeyboardShortcutsController::overridesKey);
    }

    // Members are destroyed in reverse order: the controller, then the store it points to, then
    // the directory. The directory must outlive the store, which may still write on its way out.
    QTemporaryDir m_dir;
    std::unique_ptr<JsonFilePreferencesStore> m_store;
    std::unique_ptr<KeyboardShortcutsController> m_controller;
};

TEST_F(ControllerOnFile, FactoryDefaultsStoreNothing)
{
    KeyboardShortcutsController& controller = startRun();
    EXPECT_TRUE(controller.isAtFactoryDefaults());
    // Ctrl+T belongs to Toggle Dark Mode by default, so the defaults are active without being
    // stored.
    EXPECT_EQ(controller.actionsDispatchedBy(cmd('t')), QList<AppAction> {A::toggleDarkMode});
    EXPECT_EQ(storedOverrides(), std::nullopt);
    // Asks for the key itself as well, since a value that is not a string might also read as no
    // text.
    EXPECT_FALSE(m_store->containsKey(KeyboardShortcutsController::overridesKey));
}

TEST_F(ControllerOnFile, StoredTextKeepsMemberOrderAcrossRestarts)
{
    KeyboardShortcutsController& first = startRun();
    // An empty list is a real override meaning "no shortcuts", and it is stored as [] instead of
    // being treated as absent.
    awaitTask(first.setShortcuts(A::about, {}));
    awaitTask(first.setShortcuts(A::home, {ctrlShift('h')}));
    const char* twoEntries
        = R"({"general.about":[],"general.home":[{"key":104,"control":true,"shift":true}]})";
    // Entries stand in the order they were made, About before Home, not sorted. 104 is the
    // character 'h'.
    EXPECT_EQ(storedOverrides(), QString::fromUtf8(twoEntries));

    KeyboardShortcutsController& second = startRun();
    // The order must survive the reading too, or the next write would shuffle the file.
    EXPECT_EQ(second.overrides().actions(), (QList<AppAction> {A::about, A::home}));
    EXPECT_EQ(second.shortcutsFor(A::home), QList<AppShortcut> {ctrlShift('h')});
    EXPECT_TRUE(second.shortcutsFor(A::about).isEmpty());
    // An existing entry keeps its place; a new one goes last.
    awaitTask(second.setShortcuts(A::settings, {cmd('k'), cmd(',')}));
    awaitTask(second.setShortcuts(A::about, {ctrl('s')}));
    EXPECT_EQ(storedOverrides(),
        QString::fromUtf8(
            R"({"general.about":[{"key":115,"control":true}],)"
            R"("general.home":[{"key":104,"control":true,"shift":true}],)"
            R"("general.settings":[{"key":107,"meta":true},{"key":44,"meta":true}]})"));

    // Lists set back to exactly the defaults drop their entries, and the last one the key.
    KeyboardShortcutsController& third = startRun();
    // Three ways out of an override: Home is reset, Settings is given its default list by hand,
    // and both entries vanish. About is given an empty list, which differs from its default, so
    // its entry stays as [].
    awaitTask(third.resetAction(A::home));
    awaitTask(third.setShortcuts(A::settings, {cmd(',')}));
    awaitTask(third.setShortcuts(A::about, {}));
    EXPECT_EQ(storedOverrides(), QString::fromUtf8(R"({"general.about":[]})"));
    awaitTask(third.resetAction(A::about));
    // With the last entry gone the key is removed, not left holding "{}", so the file looks as it
    // did before the first change.
    EXPECT_EQ(storedOverrides(), std::nullopt);
    EXPECT_TRUE(startRun().isAtFactoryDefaults());
}

TEST_F(ControllerOnFile, BadStoredTextIsCleanedAndTheCleanedFormIsWrittenNext)
{
    struct Case
    {
        const char* stored;
        // The stored text after one unrelated change (Reset All Settings given Super+Shift+R).
        const char* written;
    };
    // The entry made by the change in the loop. It is new in every case and so comes last, which
    // is why each non-empty expected text ends in a comma.
    const char* resetAll = R"("settings.resetAll":[{"key":114,"control":true,"shift":true}])";
    // Damage is dropped at the smallest level possible. Text that is not a JSON object yields
    // nothing; an unknown action or a value that is not a list loses only its entry; a bad list
    // item loses only itself. In the long Home list, 104.0, "h", 5, null and [] go, and the
    // "meta":"yes" item reads as having no meta, so the three remaining items are equal and
    // collapse into one. Quit's list loses its built-in shortcut but its entry remains, as [].
    const Case cases[] = {
        {"not json", ""},
        {R"({"general.home":[)", ""},
        {"[1,2]", ""},
        {R"("text")", ""},
        {"42", ""},
        {"{}", ""},
        {R"({"general.nothing":[{"key":1}],"general.home":[{"key":104,"control":true,"shift":true}]})",
            R"("general.home":[{"key":104,"control":true,"shift":true}],)"},
        {R"({"general.home":"⌃H","general.back":{"key":104},"general.forward":null})", ""},
        {R"({"general.home":[{"key":104.0},{"key":"h"},5,null,[],{"key":104,"control":true,"shift":true},)"
         R"({"key":104,"control":true,"shift":true,"meta":"yes"},{"shift":true,"control":true,"key":104}]})",
            R"("general.home":[{"key":104,"control":true,"shift":true}],)"},
        // Scroll's shortcuts cannot be changed; Quit's own built-in Ctrl+Q is never stored.
        {R"({"pdfViewer.scroll":[{"key":97}],"general.quit":[{"key":113,"meta":true}]})",
            R"("general.quit":[],)"},
        // Read as stored even when equal to the defaults.
        {R"({"general.home":[{"key":104,"control":true}]})",
            R"("general.home":[{"key":104,"control":true}],)"},
        // A repeated member keeps its first place and its last value.
        {R"({"general.home":[{"key":1}],"general.back":[],"general.home":[{"key":2}]})",
            R"("general.home":[{"key":2}],"general.back":[],)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            // Each case starts from no file, so nothing from the previous case can mix in. The
            // block ends the seeding store before startRun opens the same file.
            QFile::remove(path());
            JsonFilePreferencesStore seed(path());
            ASSERT_TRUE(seed.setString(
                KeyboardShortcutsController::overridesKey, QString::fromUtf8(c.stored)));
        }
        KeyboardShortcutsController& controller = startRun();
        // An unrelated action is changed so that the controller writes its whole set of overrides,
        // which reveals the cleaned form of the others.
        awaitTask(controller.setShortcuts(A::resetAllSettings, {ctrlShift('r')}));
        EXPECT_EQ(storedOverrides(),
            QStringLiteral("{") + QString::fromUtf8(c.written) + QString::fromUtf8(resetAll)
                + QStringLiteral("}"));
    }
}

TEST(KeyboardShortcutsController, StoredValueOfAnotherTypeReadsAsNoOverrides)
{
    MemoryPreferencesStore store;
    // A boolean sits where the JSON text belongs; reading must cope with the wrong type instead of
    // assuming a string.
    store.values.insert(KeyboardShortcutsController::overridesKey, true);
    EXPECT_TRUE(KeyboardShortcutsController::readInitialOverrides(store).isEmpty());
}

TEST(KeyboardShortcutsController, DispatchOrderIsMostSpecificSectionFirst)
{
    MemoryPreferencesStore store;
    KeyboardShortcutsController controller({}, &store);
    struct Case
    {
        AppShortcut shortcut;
        QList<AppAction> actions;
    };
    // The lists are compared in order, so they fix who is asked first: Ctrl+F goes to the
    // libraries search field, then the PDF field, then the web field, then the settings field. An
    // empty list means that the controller leaves the key to others, even when an action lists it.
    const Case cases[] = {
        {cmd('f'),
            {A::aboutLibrariesSearchField, A::pdfSearchField, A::webSearchField,
                A::settingsSearchField}},
        {ctrl('n'), {A::pdfNavigation, A::webViewNavigation}},
        {cmd('='), {A::zoomIn, A::webZoomIn}},
        {cmd(LogicalKey::arrowUp), {A::previousPage, A::webPreviousPage}},
        {cmd('q'), {A::quit}},
        // Viewer-handled keys are never dispatched.
        {AppShortcut(LogicalKey::space), {}},
        {AppShortcut(LogicalKey::pageUp), {}},
        {AppShortcut(LogicalKey::arrowDown), {}},
        {cmd('a'), {}},
        {cmd('j'), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller.actionsDispatchedBy(c.shortcut), c.actions)
            << c.shortcut.label().toStdString();
    // PDF and web navigation share Super+N by default, as the table above shows, yet neither
    // counts as a conflict of the other.
    EXPECT_TRUE(controller.conflictsFor(A::pdfNavigation, ctrl('n')).isEmpty());
    // The full list puts the replaceable shortcut first and the viewer's own keys after it. Space
    // is listed here although dispatching it gives no action, so this list suits display, not
    // dispatch.
    EXPECT_EQ(controller.allShortcutsFor(A::nextPage),
        (QList<AppShortcut> {cmd(LogicalKey::arrowDown), AppShortcut(LogicalKey::pageDown),
            AppShortcut(LogicalKey::space)}));
}

TEST(KeyboardShortcutsController, UserShortcutTakesADefaultFromAnotherAction)
{
    MemoryPreferencesStore store;
    // Super+Shift+S is Support's default. Home's override claims it, and the claim silently
    // empties Support without giving Support an override.
    KeyboardShortcutsController controller({{A::home, {ctrlShift('s')}}}, &store);
    EXPECT_TRUE(controller.shortcutsFor(A::support).isEmpty());
    EXPECT_EQ(controller.actionsDispatchedBy(ctrlShift('s')), QList<AppAction> {A::home});
    // Taking over a default is no conflict, because the default has already given way.
    EXPECT_TRUE(controller.conflictsFor(A::home, ctrlShift('s')).isEmpty());

    // Given to two overlapping actions, a shortcut conflicts and dispatches to both.
    awaitTask(controller.setShortcuts(A::collapseMenu, {ctrlShift('s')}));
    // Both holders are now overrides, and neither yields to the other, so the overlap is reported
    // instead of resolved.
    EXPECT_EQ(controller.conflictsFor(A::home, ctrlShift('s')), QList<AppAction> {A::collapseMenu});
    EXPECT_EQ(controller.actionsDispatchedBy(ctrlShift('s')),
        (QList<AppAction> {A::collapseMenu, A::home}));
}

TEST(KeyboardShortcutsController, BuiltInShortcutsWinOverUserShortcuts)
{
    MemoryPreferencesStore store;
    // Ctrl+= is built in for Zoom In, while Ctrl+D is free. The override keeps both, but only
    // Ctrl+D takes effect.
    KeyboardShortcutsController controller({{A::toggleDarkMode, {cmd('='), cmd('d')}}}, &store);
    EXPECT_EQ(controller.shortcutsFor(A::toggleDarkMode), QList<AppShortcut> {cmd('d')});
    // The losing shortcut is reported separately, so that it can be explained to the user instead
    // of just disappearing.
    EXPECT_EQ(controller.suppressedShortcutsFor(A::toggleDarkMode), QList<AppShortcut> {cmd('=')});
    EXPECT_EQ(controller.conflictsFor(A::toggleDarkMode, cmd('=')), QList<AppAction> {A::zoomIn});
    EXPECT_TRUE(controller.suppressedShortcutsFor(A::home).isEmpty());
    // An action in a section that cannot be on screen with the viewer keeps it.
    awaitTask(controller.setShortcuts(A::settingsSearchField, {cmd('=')}));
    EXPECT_EQ(controller.shortcutsFor(A::settingsSearchField), QList<AppShortcut> {cmd('=')});
}

TEST(KeyboardShortcutsController, HintsShowTheFirstEffectiveShortcut)
{
    MemoryPreferencesStore store;
    KeyboardShortcutsController controller(
        {{A::quit, {}}, {A::home, {}}, {A::back, {ctrl('b'), cmd('[')}}}, &store);
    struct Case
    {
        AppAction action;
        const char* text;
        const char* hint;
    };
    // The hint uses the first shortcut that works, in list order, and leaves out the brackets when
    // there is none. Quit's override is empty, yet its built-in Ctrl+Q still shows, while Home's
    // empty list leaves the bare name. Back shows Super+B because that comes first in its list.
    const Case cases[] = {
        {A::quit, "Quit Application", "Quit Application (Ctrl+Q)"},
        {A::home, "Home", "Home"},
        {A::back, "Back", "Back (Super+B)"},
        {A::zoomIn, "Zoom In", "Zoom In (Ctrl+=)"},
        {A::nextPage, "Next Page", "Next Page (Ctrl+↓)"},
        {A::pdfSearchTab, "Search", "Search"},
        {A::settings, "Settings", "Settings (Ctrl+,)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            controller.hintFor(c.action, QString::fromUtf8(c.text)), QString::fromUtf8(c.hint));
}

TEST(KeyboardShortcutsController, ConstructionCleansEveryEntry)
{
    MemoryPreferencesStore store;
    KeyboardShortcutsController controller(
        {{A::scroll, {cmd('k')}},
            {A::previousPage, {AppShortcut(LogicalKey::pageUp), cmd('p'), cmd('p')}},
            {A::home, {ctrl('h')}}},
        &store);
    // Scroll cannot be customized and loses its entry. Previous Page loses Page Up, which is built
    // in for it, and the repeated Ctrl+P. Home's list equals its default and is still kept, so
    // construction does not compare with the defaults.
    EXPECT_EQ(controller.overrides(),
        (ShortcutOverrides {{A::previousPage, {cmd('p')}}, {A::home, {ctrl('h')}}}));
    // Customized means that an override exists, not that it differs from the default.
    EXPECT_TRUE(controller.isCustomized(A::home));
    EXPECT_FALSE(controller.isCustomized(A::scroll));
}

TEST(KeyboardShortcutsController, SetShortcutsChangesOnlyWhatItShould)
{
    MemoryPreferencesStore store;
    KeyboardShortcutsController controller({}, &store);
    QSignalSpy changed(&controller, &KeyboardShortcutsController::changed);

    // Not customizable, or the same list as now: nothing happens.
    awaitTask(controller.setShortcuts(A::scroll, {cmd('k')}));
    awaitTask(controller.setShortcuts(A::home, {ctrl('h')}));
    // The list is cleaned before it is compared: the duplicate collapses, what remains equals the
    // current list, and so this is no change either.
    awaitTask(controller.setShortcuts(A::home,
        {
            ctrl('h'),
            ctrl('h'),
        }));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(store.values.isEmpty());

    // Order matters because the first shortcut is the one shown in hints.
    awaitTask(controller.setShortcuts(A::home, {ctrl('j'), ctrl('h')}));
    EXPECT_EQ(changed.count(), 1);
    // The same shortcuts in another order are another list.
    awaitTask(controller.setShortcuts(A::home, {ctrl('h'), ctrl('j')}));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(controller.shortcutsFor(A::home), (QList<AppShortcut> {ctrl('h'), ctrl('j')}));
    EXPECT_EQ(store.values.value(KeyboardShortcutsController::overridesKey).toString(),
        QStringLiteral(
            R"({"general.home":[{"key":104,"control":true},{"key":106,"control":true}]})"));

    awaitTask(controller.resetToFactoryDefaults());
    EXPECT_EQ(changed.count(), 3);
    // The key is removed, not overwritten with an empty object.
    EXPECT_FALSE(store.values.contains(KeyboardShortcutsController::overridesKey));
    // At factory defaults, a reset neither notifies nor writes.
    store.failWrites = true;
    // With writes now failing, an attempted write would make this task fail, as the failed-write
    // test below shows.
    awaitTask(controller.resetToFactoryDefaults());
    EXPECT_EQ(changed.count(), 3);
}

TEST(KeyboardShortcutsController, ReturningToDefaultsTakesThemBackFromOtherOverrides)
{
    MemoryPreferencesStore store;
    // Home took Support's Super+Shift+S; Settings took Home's Super+H; Toggle Dark Mode took Ctrl+F
    // from every search field; the web search field kept Ctrl+F beside Ctrl+J.
    KeyboardShortcutsController controller(
        {{A::home, {ctrlShift('s'), ctrl('h')}}, {A::settings, {ctrl('h'), cmd(',')}},
            {A::toggleDarkMode, {cmd('f')}}, {A::webSearchField, {cmd('f'), cmd('j')}},
            {A::pdfSearchField, {cmd('k')}}},
        &store);
    // Confirms the starting point: Home's override has taken Support's only shortcut.
    EXPECT_TRUE(controller.shortcutsFor(A::support).isEmpty());

    // Support has no override of its own, yet the reset still has work to do: it claims the
    // default back from whoever took it. Each list shortened this way is compared with its
    // defaults again, and that can set off a further round.
    awaitTask(controller.resetAction(A::support));
    // Home is left with its own default and drops its override; that takes Super+H back from
    // Settings, which is then at its defaults too.
    EXPECT_EQ(controller.shortcutsFor(A::support), QList<AppShortcut> {ctrlShift('s')});
    EXPECT_FALSE(controller.isCustomized(A::home));
    EXPECT_FALSE(controller.isCustomized(A::settings));
    EXPECT_EQ(controller.shortcutsFor(A::home), QList<AppShortcut> {ctrl('h')});

    // Ctrl+F is taken back from Toggle Dark Mode, whose list becomes empty. That is not its
    // default of Ctrl+T, so the empty override stays. The web search field shares Ctrl+F with the
    // PDF field by default and keeps it.
    awaitTask(controller.resetAction(A::pdfSearchField));
    EXPECT_EQ(controller.overrides(),
        (ShortcutOverrides {{A::toggleDarkMode, {}}, {A::webSearchField, {cmd('f'), cmd('j')}}}));
    // The libraries search field had lost Ctrl+F to the same override and regains it as a side
    // effect.
    EXPECT_EQ(controller.actionsDispatchedBy(cmd('f')).first(), A::aboutLibrariesSearchField);
}

TEST(KeyboardShortcutsController, RestoreOverridesDropsDefaultsAndKeepsOrder)
{
    MemoryPreferencesStore store;
    KeyboardShortcutsController controller({{A::quit, {cmd('w')}}}, &store);
    QSignalSpy changed(&controller, &KeyboardShortcutsController::changed);
    // Replaces the whole set in one change: Quit's earlier override goes because the new set does
    // not name it. Home equals its default and Scroll cannot be customized, so both are dropped,
    // while About's empty list stays.
    awaitTask(controller.restoreOverrides({{A::support, {ctrlShift('x')}}, {A::home, {ctrl('h')}},
        {A::scroll, {cmd('k')}}, {A::about, {}}}));
    EXPECT_EQ(changed.count(), 1);
    // Unlike construction, restoring leaves out entries equal to the defaults; the given order is
    // kept among the rest.
    EXPECT_EQ(controller.overrides(),
        (ShortcutOverrides {{A::support, {ctrlShift('x')}}, {A::about, {}}}));
    EXPECT_EQ(store.values.value(KeyboardShortcutsController::overridesKey).toString(),
        QStringLiteral(R"({"general.resources.support":[{"key":120,"control":true,"shift":true}],)"
                       R"("general.about":[]})"));
}

TEST(KeyboardShortcutsController, FailedWriteFailsTheTaskAndKeepsTheChange)
{
    MemoryPreferencesStore store;
    store.failWrites = true;
    KeyboardShortcutsController controller({}, &store);
    QSignalSpy changed(&controller, &KeyboardShortcutsController::changed);
    // The change is made in memory and announced even though the write fails; the task's failure
    // is how the caller learns that it was not saved.
    EXPECT_FALSE(awaitTask(failureOf(controller.setShortcuts(A::home, {ctrl('j')}))).isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller.shortcutsFor(A::home), QList<AppShortcut> {ctrl('j')});
    EXPECT_FALSE(awaitTask(failureOf(controller.resetToFactoryDefaults())).isEmpty());
    EXPECT_TRUE(controller.isAtFactoryDefaults());
}

TEST(KeyboardShortcutsController, AssigningMovesTheShortcutInOneChangeEvenWhenTheWriteFails)
{
    MemoryPreferencesStore store;
    store.failWrites = true;
    KeyboardShortcutsController controller({}, &store);
    // Without this the move would prove nothing, so the test stops if Ctrl+, is not a default of
    // Settings.
    ASSERT_TRUE(controller.shortcutsFor(A::settings).contains(cmd(',')));
    QSignalSpy changed(&controller, &KeyboardShortcutsController::changed);
    const QList<AppShortcut> homeBefore = controller.shortcutsFor(A::home);

    // With no shortcut given to replace, the new one is appended to Home's list, as the check on
    // homeBefore shows.
    EXPECT_FALSE(
        awaitTask(failureOf(controller.assignShortcut(A::home, cmd(','), std::nullopt))).isEmpty());
    // Two actions change but listeners hear of it once, so they never see the shortcut held by
    // both or by neither.
    EXPECT_EQ(changed.count(), 1);
    // Taken from Settings and given to Home: never lost half-way.
    EXPECT_FALSE(controller.shortcutsFor(A::settings).contains(cmd(',')));
    EXPECT_EQ(controller.shortcutsFor(A::home), homeBefore + QList<AppShortcut> {cmd(',')});
    EXPECT_EQ(controller.actionsDispatchedBy(cmd(',')), QList<AppAction> {A::home});
}

TEST(KeyboardShortcutsController, UpdateNoticesAreTakenOnceAndComeBackAfterReturning)
{
    MemoryPreferencesStore store;
    // Stands for a stored override that meets a default of another action: Home holds
    // Super+Shift+S, which Support has by default.
    KeyboardShortcutsController controller({{A::home, {ctrlShift('s')}}}, &store);
    const QList<ShortcutUpdateNotice> notices = controller.takeNewUpdateNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].shortcut, ctrlShift('s'));
    EXPECT_EQ(notices[0].holder, A::home);
    EXPECT_EQ(notices[0].affected, A::support);
    EXPECT_FALSE(notices[0].reserved);
    // The id joins the affected action, the holder and the shortcut's JSON with bars. It is
    // stored, so a change to any part would make notices already seen appear again.
    const QString id = QStringLiteral(
        R"(general.resources.support|general.home|{"key":115,"control":true,"shift":true})");
    EXPECT_EQ(notices[0].id(), id);
    EXPECT_EQ(store.values.value(KeyboardShortcutsController::notifiedKey).toStringList(),
        QStringList {id});

    // The notice still applies, but its id is now remembered, so it is not returned twice.
    EXPECT_TRUE(controller.takeNewUpdateNotices().isEmpty());

    // Resolved: the remembered list is emptied, so the notice shows again when it returns.
    awaitTask(controller.resetAction(A::home));
    // This call is needed to forget the id: with no notice left it stores an empty list. Without
    // it, the old id would still hide the notice after the override returns.
    EXPECT_TRUE(controller.takeNewUpdateNotices().isEmpty());
    EXPECT_EQ(store.values.value(KeyboardShortcutsController::notifiedKey).toStringList(),
        QStringList {});
    awaitTask(controller.setShortcuts(A::home, {ctrlShift('s')}));
    EXPECT_EQ(controller.takeNewUpdateNotices(), notices);
}

TEST(KeyboardShortcutsController, RecordingOverAnotherActionFirstEmptiesItSoNoNoticeArises)
{
    MemoryPreferencesStore store;
    KeyboardShortcutsController controller({}, &store);
    // Support's empty override says that it should have nothing, so Home's new shortcut takes no
    // default away from it. In the opposite order a notice would be due in between.
    awaitTask(controller.setShortcuts(A::support, {}));
    awaitTask(controller.setShortcuts(A::home, {ctrlShift('s')}));
    EXPECT_TRUE(controller.takeNewUpdateNotices().isEmpty());
}

TEST(KeyboardShortcutsController, ReservedNoticeForAShortcutThatBecameBuiltIn)
{
    MemoryPreferencesStore store;
    // An id that matches no current notice must not hide the ones that are found.
    store.values.insert(
        KeyboardShortcutsController::notifiedKey, QStringList {QStringLiteral("old")});
    KeyboardShortcutsController controller({{A::toggleDarkMode, {cmd('=')}}}, &store);
    const QList<ShortcutUpdateNotice> notices = controller.takeNewUpdateNotices();
    ASSERT_EQ(notices.size(), 2);
    // In a reserved notice the built-in action is the holder and the overriding action is the one
    // affected, the reverse of the second notice's roles. 61 is the character '='.
    EXPECT_EQ(notices[0], (ShortcutUpdateNotice {cmd('='), A::zoomIn, A::toggleDarkMode, true}));
    EXPECT_EQ(notices[0].id(),
        QStringLiteral(R"(general.toggleDarkMode|pdfViewer.zoomIn|{"key":61,"meta":true})"));
    // The override still holds Ctrl+=, so the web Zoom In gives up its default to it.
    EXPECT_EQ(
        notices[1], (ShortcutUpdateNotice {cmd('='), A::toggleDarkMode, A::webZoomIn, false}));
}

TEST(KeyboardShortcutsController, FailedNoticeWriteReachesTheUncaughtErrorHandler)
{
    MemoryPreferencesStore store;
    store.failWrites = true;
    QStringList errors;
    // The handler is global, so the previous one is kept for putting back. takeNewUpdateNotices
    // returns a plain list, not a task, so a failed write can be reported only this way.
    const UncaughtErrorHandler previous
        = setUncaughtErrorHandler([&errors](const QString& error, const QString&) {
              errors.append(error);
              return true;
          });
    KeyboardShortcutsController controller({{A::home, {ctrlShift('s')}}}, &store);
    // The notice is returned despite the failed write. This must stay an EXPECT: an ASSERT would
    // leave the test before the handler is put back.
    EXPECT_EQ(controller.takeNewUpdateNotices().size(), 1);
    // Must happen before the test ends, since the installed handler refers to the local list of
    // errors.
    setUncaughtErrorHandler(previous);
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
} // namespace veloran
