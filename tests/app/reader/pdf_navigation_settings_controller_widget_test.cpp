/*
 * Drives the PDF navigation settings controller through real preference files and checks what a
 * change reaches: the controller's own value, the state remembered for the two documents, the
 * changed signal and the stored text. Defaults flow from the file into the controller at
 * construction; setters then carry a new value out to listeners, the file and both documents. The
 * remembered state is shared by the whole process, so the tests seed it before they rely on it.
 * Later tests cover reset, restore and undo, a store that refuses writes, and the lookup of the
 * controller through the widget tree.
 */
#include "app/log/debug_print.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/reader/widgets/pdf_navigation_settings_scope.h"
#include "app/settings/widgets/settings_resetter_scope.h"
#include "platform/json_file_preferences_store.h"
#include "support/await.h"
#include "support/debug_print_capture.h"
#include "support/memory_preferences_store.h"
#include "support/preferences_file.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace veloran {
namespace {

using test::awaitTask;
using test::PreferencesFile;

// The remembered values of both documents.
struct Remembered
{
    PdfNavigationTabId handbookTab, manualTab;
    PdfPageDistribution handbookDistribution, manualDistribution;
    // Compares all four fields, so one EXPECT_EQ on a Remembered covers both documents and also
    // catches a value that changed by accident.
    friend bool operator==(const Remembered&, const Remembered&) = default;
};

// Returns copies, not references, so a result taken before an action can be compared with a second
// call after it.
Remembered remembered()
{
    const auto& handbook = PdfNavigationSessionState::of(PdfDocumentType::handbook);
    const auto& manual = PdfNavigationSessionState::of(PdfDocumentType::userManual);
    return {handbook.tab(), manual.tab(), handbook.pageDistribution(), manual.pageDistribution()};
}

// Goes past the controller and changes what the documents remember while the defaults stay as they
// are. Tests use it to make the two differ.
void rememberForBoth(PdfNavigationTabId tab, PdfPageDistribution distribution)
{
    for (PdfDocumentType type : {PdfDocumentType::handbook, PdfDocumentType::userManual}) {
        PdfNavigationSessionState::of(type).rememberTab(tab);
        PdfNavigationSessionState::of(type).rememberPageDistribution(distribution);
    }
}

class PdfNavigationSettingsTest : public ::testing::Test
{
protected:
    // The session state outlives a single test, so without this seed the values left by one test
    // would be the starting point of the next. The seeded pair equals the factory defaults.
    void SetUp() override
    {
        PdfNavigationSessionState::seed(
            PdfPageDistribution::verticalSingle, PdfNavigationTabId::tableOfContent);
    }
    // A controller made from the file as start-up makes it.
    std::unique_ptr<PdfNavigationSettingsController> start()
    {
        const PreferencesStore& store = file.store();
        // The initial values are read from the same store that later receives the writes. The
        // constructor takes the tab before the distribution, whereas seed() and restore() take the
        // distribution first.
        return std::make_unique<PdfNavigationSettingsController>(&file.store(),
            PdfNavigationSettingsController::readInitialDefaultTab(store),
            PdfNavigationSettingsController::readInitialDefaultPageDistribution(store),
            PdfNavigationSettingsController::readInitialPageNumberOverlayVisible(store));
    }
    // GoogleTest builds a new fixture object for each test, so a file written by one test is not
    // the one the next test starts from. Controllers local to a test body are destroyed before
    // this member, whose store they point to.
    PreferencesFile file;
};

TEST_F(PdfNavigationSettingsTest, ReadsStoredNamesAndFallsBackToTheFactoryDefaults)
{
    struct Case
    {
        const char* json;
        PdfNavigationTabId tab;
        PdfPageDistribution distribution;
        bool overlayVisible;
    };
    // Settings fall back one by one: the third case stores no overlay entry and gets true for it,
    // yet keeps its stored tab and distribution. Names are matched with their letter case, so
    // "VerticalDouble" is unknown. An entry also has to carry the right type: the text "false"
    // does not switch the overlay off, which stays at its default of true.
    const Case cases[] = {
        {"{}", PdfNavigationTabId::tableOfContent, PdfPageDistribution::verticalSingle, true},
        {R"({"settings.pdfNavigation.defaultTab":{"type":"string","value":"thumbnails"},
             "settings.pdfNavigation.defaultPageDistribution":{"type":"string","value":"horizontalSingle"},
             "settings.pdfNavigation.pageNumberOverlayVisible":{"type":"bool","value":false}})",
            PdfNavigationTabId::thumbnails, PdfPageDistribution::horizontalSingle, false},
        {R"({"settings.pdfNavigation.defaultTab":{"type":"string","value":"search"},
             "settings.pdfNavigation.defaultPageDistribution":{"type":"string","value":"verticalDouble"}})",
            PdfNavigationTabId::search, PdfPageDistribution::verticalDouble, true},
        // Names that are not ours, an empty text and values of another type.
        {R"({"settings.pdfNavigation.defaultTab":{"type":"string","value":"outline"},
             "settings.pdfNavigation.defaultPageDistribution":{"type":"string","value":"VerticalDouble"},
             "settings.pdfNavigation.pageNumberOverlayVisible":{"type":"string","value":"false"}})",
            PdfNavigationTabId::tableOfContent, PdfPageDistribution::verticalSingle, true},
        {R"({"settings.pdfNavigation.defaultTab":{"type":"string","value":""},
             "settings.pdfNavigation.defaultPageDistribution":{"type":"bool","value":true}})",
            PdfNavigationTabId::tableOfContent, PdfPageDistribution::verticalSingle, true},
    };
    for (const Case& c : cases) {
        // The file has to be written before start(), because the controller is given its initial
        // values at construction.
        file.write(c.json);
        const auto controller = start();
        EXPECT_EQ(controller->defaultTab(), c.tab) << c.json;
        EXPECT_EQ(controller->defaultPageDistribution(), c.distribution) << c.json;
        EXPECT_EQ(controller->pageNumberOverlayVisible(), c.overlayVisible) << c.json;
    }
}

TEST_F(PdfNavigationSettingsTest, AChoiceIsAnnouncedWrittenAppliedToBothDocumentsAndKept)
{
    auto controller = start();
    QString textSeenByListener = QStringLiteral("(not notified)");
    // The listener copies the file's text at the moment of the signal. That copy shows whether the
    // write had already happened when listeners were told.
    QObject::connect(controller.get(), &PdfNavigationSettingsController::changed,
        [&] { textSeenByListener = file.text(); });

    awaitTask(controller->setDefaultTab(PdfNavigationTabId::search));
    // Has to be checked before the next setter runs, since a further signal would replace the
    // captured text with one that already holds the tab.
    EXPECT_FALSE(textSeenByListener.contains("defaultTab")) << "listeners come first";
    awaitTask(controller->setDefaultPageDistribution(PdfPageDistribution::verticalDouble));
    awaitTask(controller->setPageNumberOverlayVisible(false));

    // Nobody touched the documents directly here; both took the new defaults from the two setters.
    EXPECT_EQ(remembered(),
        (Remembered {PdfNavigationTabId::search, PdfNavigationTabId::search,
            PdfPageDistribution::verticalDouble, PdfPageDistribution::verticalDouble}));
    // The match includes the colon, space and brace after the key, so it depends on how the store
    // lays out its JSON as well as on the key itself.
    EXPECT_TRUE(file.text().contains(R"("settings.pdfNavigation.defaultTab": {)"))
        << file.text().toStdString();
    // The first controller was built on a pointer to the file's store, so it is dropped before the
    // file is reopened. The next one can then know the choices only from what was stored.
    controller.reset();
    file.reopen();
    const auto next = start();
    EXPECT_EQ(next->defaultTab(), PdfNavigationTabId::search);
    EXPECT_EQ(next->defaultPageDistribution(), PdfPageDistribution::verticalDouble);
    EXPECT_FALSE(next->pageNumberOverlayVisible());
    EXPECT_FALSE(next->isAtFactoryDefaults());
}

TEST_F(PdfNavigationSettingsTest, ChoosingTheCurrentDefaultAgainResetsTheDocumentsAndWritesNothing)
{
    auto controller = start();
    QSignalSpy changes(controller.get(), &PdfNavigationSettingsController::changed);
    // Moves both documents away from the defaults, so that a setter called with the unchanged
    // default has something visible to reset.
    rememberForBoth(PdfNavigationTabId::thumbnails, PdfPageDistribution::horizontalSingle);

    // verticalSingle is already the default, as the file is empty. The setter still puts both
    // documents back to it, but skips the signal and the write.
    awaitTask(controller->setDefaultPageDistribution(PdfPageDistribution::verticalSingle));
    EXPECT_EQ(remembered().handbookDistribution, PdfPageDistribution::verticalSingle);
    EXPECT_EQ(remembered().manualDistribution, PdfPageDistribution::verticalSingle);
    EXPECT_EQ(remembered().handbookTab, PdfNavigationTabId::thumbnails) << "the tab is not touched";
    awaitTask(controller->setDefaultTab(PdfNavigationTabId::tableOfContent));
    EXPECT_EQ(remembered().manualTab, PdfNavigationTabId::tableOfContent);
    awaitTask(controller->setPageNumberOverlayVisible(true));

    EXPECT_EQ(changes.size(), 0);
    // Qt treats a null and an empty QString as equal, so this holds for an empty text of either
    // kind.
    EXPECT_EQ(file.text(), QString()) << "nothing reaches the file";
}

// Differs from the setters on purpose of the case: choosing the current default again overwrites
// what the documents remember, while a reset with nothing to reset leaves them alone.
TEST_F(PdfNavigationSettingsTest, ResetAtTheDefaultsChangesNothing)
{
    auto controller = start();
    QSignalSpy changes(controller.get(), &PdfNavigationSettingsController::changed);
    rememberForBoth(PdfNavigationTabId::search, PdfPageDistribution::verticalDouble);
    const Remembered before = remembered();

    // An assertion that stops the test, because the checks below hold only for a reset that starts
    // at the defaults.
    ASSERT_TRUE(controller->isAtFactoryDefaults());
    awaitTask(controller->resetToFactoryDefaults());

    EXPECT_EQ(remembered(), before) << "the documents keep what they remember";
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(file.text(), QString()) << "nothing reaches the file";
}

TEST_F(PdfNavigationSettingsTest, RestoreSetsOnlyWhatDiffers)
{
    auto controller = start();
    awaitTask(controller->setDefaultTab(PdfNavigationTabId::thumbnails));
    awaitTask(controller->setPageNumberOverlayVisible(false));
    // The user then picks another distribution for the handbook only.
    PdfNavigationSessionState::of(PdfDocumentType::handbook)
        .rememberPageDistribution(PdfPageDistribution::horizontalSingle);

    // The controller holds verticalSingle, thumbnails and false at this point. The tab and the
    // overlay differ from the arguments and are set; the distribution is equal and is skipped, so
    // it is not applied to the documents either.
    awaitTask(
        controller->restore(PdfPageDistribution::verticalSingle, PdfNavigationTabId::search, true));
    EXPECT_EQ(controller->defaultTab(), PdfNavigationTabId::search);
    EXPECT_TRUE(controller->pageNumberOverlayVisible());
    // The handbook keeps horizontalSingle, the user's own pick. Had restore() called the
    // distribution setter with the equal value, both documents would have gone back to
    // verticalSingle.
    EXPECT_EQ(remembered(),
        (Remembered {PdfNavigationTabId::search, PdfNavigationTabId::search,
            PdfPageDistribution::horizontalSingle, PdfPageDistribution::verticalSingle}));
    // Checks the stored result through the static readers instead of the controller, whose values
    // could be right even if the write had not happened.
    const auto stored = file.readBack();
    EXPECT_EQ(PdfNavigationSettingsController::readInitialDefaultTab(*stored),
        PdfNavigationTabId::search);
    EXPECT_TRUE(PdfNavigationSettingsController::readInitialPageNumberOverlayVisible(*stored));
}

TEST_F(PdfNavigationSettingsTest, TheResetterResetsAndUndoesTheReaderGroup)
{
    auto controller = start();
    awaitTask(controller->setDefaultPageDistribution(PdfPageDistribution::horizontalSingle));
    awaitTask(controller->setPageNumberOverlayVisible(false));
    // The other targets are null because this test asks the resetter for the pdfNavigation group
    // alone.
    const SettingsResetter resetter(nullptr, controller.get(), nullptr, nullptr, nullptr);
    ASSERT_FALSE(resetter.isAtFactoryDefaults(SettingsGroup::pdfNavigation));

    // The reset hands back a callable that brings back the values from before it. It is kept and
    // run further down, after the reset state has been checked.
    SettingsUndo undo = awaitTask(resetter.reset(SettingsGroup::pdfNavigation));
    EXPECT_TRUE(controller->isAtFactoryDefaults());
    EXPECT_EQ(remembered().manualDistribution, PdfPageDistribution::verticalSingle);
    EXPECT_EQ(PdfNavigationSettingsController::readInitialDefaultPageDistribution(*file.readBack()),
        PdfPageDistribution::verticalSingle);

    // Undo goes the whole way back: the controller, both remembered distributions and the file.
    // The tab was at its default before the reset, so it has to be there afterwards too.
    awaitTask(undo());
    EXPECT_EQ(controller->defaultPageDistribution(), PdfPageDistribution::horizontalSingle);
    EXPECT_FALSE(controller->pageNumberOverlayVisible());
    EXPECT_EQ(remembered().handbookDistribution, PdfPageDistribution::horizontalSingle);
    EXPECT_EQ(controller->defaultTab(), PdfNavigationTabId::tableOfContent);
    EXPECT_EQ(PdfNavigationSettingsController::readInitialDefaultPageDistribution(*file.readBack()),
        PdfPageDistribution::horizontalSingle);
}

TEST_F(PdfNavigationSettingsTest, AFailedWriteIsLoggedAndTheValueStaysForTheRun)
{
    test::MemoryPreferencesStore store;
    store.failWrites = true;
    // Built by hand instead of with start(), because it has to write to the failing store and not
    // to the fixture's file.
    PdfNavigationSettingsController controller(
        &store, PdfNavigationTabId::tableOfContent, PdfPageDistribution::verticalSingle, true);
    QStringList printed;
    // Held in an optional so that the capture can be ended before the expectations run. The lines
    // are copied out first, as they belong to the capture object.
    std::optional<test::DebugPrintCapture> capture(std::in_place);
    awaitTask(controller.setPageNumberOverlayVisible(false));
    awaitTask(controller.setDefaultTab(PdfNavigationTabId::search));
    printed = capture->lines;
    capture.reset();

    EXPECT_FALSE(controller.pageNumberOverlayVisible());
    EXPECT_EQ(controller.defaultTab(), PdfNavigationTabId::search);
    // Each failed write gives one line that names its key, in the order of the two calls, and the
    // new values above remain in the controller.
    EXPECT_EQ(printed,
        (QStringList {
            "Unable to write the preference settings.pdfNavigation.pageNumberOverlayVisible",
            "Unable to write the preference settings.pdfNavigation.defaultTab"}));
}

TEST_F(PdfNavigationSettingsTest, ScopeHandsTheControllerToTheScreenAndTheResetter)
{
    auto controller = start();
    QWidget root;
    auto* screen = new QWidget(&root);
    auto* leaf = new QWidget(screen);
    // The scope sits on the middle widget of root, screen and leaf. The lookup climbs from the
    // given widget towards its ancestors, so leaf finds it and root does not.
    PdfNavigationSettingsScope::attach(screen, controller.get());

    EXPECT_EQ(&PdfNavigationSettingsScope::of(leaf), controller.get());
    // The cast turns the controller into its base before the addresses are compared, since a base
    // part may lie at another address than the whole object.
    EXPECT_EQ(&PdfNavigationSettingsResetScope::of(leaf),
        static_cast<SettingsResetTarget*>(controller.get()));
    try {
        PdfNavigationSettingsScope::of(&root);
        ADD_FAILURE() << "found a scope above the screen";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
            "PdfNavigationSettingsScope.of() called with a context that does not contain "
            "a PdfNavigationSettingsScope.\nNo PdfNavigationSettingsScope ancestor could "
            "be found starting from the context that was passed to "
            "PdfNavigationSettingsScope.of(). This usually happens when the widget "
            "requesting the controller is not a descendant of the "
            "PdfNavigationSettingsScope installed in main.");
    }
}

TEST(PdfNavigationSessionState, SeedAppliesTheDefaultsToBothDocumentsAndNotifiesChanges)
{
    auto& handbook = PdfNavigationSessionState::of(PdfDocumentType::handbook);
    auto& manual = PdfNavigationSessionState::of(PdfDocumentType::userManual);
    ASSERT_NE(&handbook, &manual);
    EXPECT_EQ(&PdfNavigationSessionState::of(PdfDocumentType::handbook), &handbook);
    // This test has no fixture, so it sets its own starting point. It does so before the spy is
    // made, which leaves the second seed as the first change the spy can count.
    PdfNavigationSessionState::seed(
        PdfPageDistribution::verticalSingle, PdfNavigationTabId::tableOfContent);
    QSignalSpy handbookChanges(&handbook.pageDistributionListenable(), &ValueNotifierBase::changed);

    PdfNavigationSessionState::seed(
        PdfPageDistribution::verticalDouble, PdfNavigationTabId::search);
    EXPECT_EQ(remembered(),
        (Remembered {PdfNavigationTabId::search, PdfNavigationTabId::search,
            PdfPageDistribution::verticalDouble, PdfPageDistribution::verticalDouble}));
    EXPECT_EQ(handbookChanges.size(), 1);
    // Applies a default that the handbook already has, so its count has to stay at 1.
    PdfNavigationSessionState::applyDefaultPageDistribution(PdfPageDistribution::verticalDouble);
    EXPECT_EQ(handbookChanges.size(), 1) << "an equal value is silent";

    manual.rememberTab(PdfNavigationTabId::thumbnails);
    manual.rememberPageDistribution(PdfPageDistribution::horizontalSingle);
    EXPECT_EQ(handbook.tab(), PdfNavigationTabId::search) << "one document only";
    EXPECT_EQ(handbook.pageDistribution(), PdfPageDistribution::verticalDouble);
}

} // namespace
} // namespace veloran
