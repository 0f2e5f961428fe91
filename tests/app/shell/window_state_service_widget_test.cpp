/*
 * Checks how a window's placement is saved, validated against the displays and put back. Most
 * tests build the service on a fake window, fake displays and an in-memory store, and read the
 * result from the recorded window calls and stored keys. The last two use a real widget, screen
 * and preferences file: window signals schedule a save, a debounce timer on a fake clock or a
 * flush on close runs it, and a fresh store reads the file back. Time there passes for the
 * debounce only when the test advances the clock.
 */
#include "app/shell/window_state_service.h"
#include "engine/async.h"
#include "platform/json_file_preferences_store.h"
#include "platform/screen_display_list.h"
#include "platform/widgets/widget_window_control.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/memory_preferences_store.h"
#include "support/requirement.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace veloran;
using veloran::test::awaitTask;
using veloran::test::FakeClock;
using namespace std::chrono_literals;
using veloran::test::MemoryPreferencesStore;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Turns the optional into text, so that a missing rectangle and a present one compare by plain
// string equality and a failure prints both in readable form.
std::string describe(const std::optional<QRectF>& rect)
{
    if (!rect)
        return "none";
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(rect->x())
        .arg(rect->y())
        .arg(rect->width())
        .arg(rect->height())
        .toStdString();
}

// The window as the service sees it, with every call recorded in order.
class FakeWindow : public WindowStateWindowAdapter
{
public:
    QRectF frame {10, 20, 800, 600};
    bool maximized = false;
    bool reportsNormalBounds = true;
    QStringList calls;

    // Both placing methods store the same frame, so a test can tell them apart only by the name in
    // calls. The queries further down leave no entry, which lets a test compare calls with exactly
    // the placing steps it expects.
    QCoro::Task<> setBounds(QRectF bounds) override
    {
        calls << QStringLiteral("setBounds");
        frame = bounds;
        co_return;
    }
    QCoro::Task<> setBoundsFrameFirst(QRectF bounds) override
    {
        calls << QStringLiteral("setBoundsFrameFirst");
        frame = bounds;
        co_return;
    }
    QCoro::Task<> maximize() override
    {
        calls << QStringLiteral("maximize");
        maximized = true;
        co_return;
    }
    QCoro::Task<bool> isMaximized() override { co_return maximized; }
    // With reportsNormalBounds false the service has to fall back to getPosition() and getSize().
    // Those are cut from the same frame, so both ways must end in the same stored rectangle.
    QCoro::Task<std::optional<QRectF>> getNormalBounds() override
    {
        co_return reportsNormalBounds ? std::optional<QRectF>(frame) : std::nullopt;
    }
    QCoro::Task<QPointF> getPosition() override { co_return frame.topLeft(); }
    QCoro::Task<QSizeF> getSize() override { co_return frame.size(); }
};

class FakeDisplays : public WindowDisplayBoundsProvider
{
public:
    QList<QRectF> areas {QRectF(0, 0, 1920, 1080)};
    QCoro::Task<QList<QRectF>> getAvailableDisplayBounds() override { co_return areas; }
};

// The preferences file behind a counter of writes per key.
class CountingStore : public PreferencesStore
{
public:
    // Keeps a reference, not a copy: the inner store must outlive this one, and a test can read
    // the inner store directly to see what really arrived.
    explicit CountingStore(PreferencesStore& inner)
        : m_inner(inner)
    { }

    QHash<QString, int> writes;
    QStringList order;

    std::optional<bool> getBool(const QString& key) const override { return m_inner.getBool(key); }
    std::optional<double> getDouble(const QString& key) const override
    {
        return m_inner.getDouble(key);
    }
    std::optional<QString> getString(const QString& key) const override
    {
        return m_inner.getString(key);
    }
    std::optional<QStringList> getStringList(const QString& key) const override
    {
        return m_inner.getStringList(key);
    }
    bool containsKey(const QString& key) const override { return m_inner.containsKey(key); }
    bool setBool(const QString& key, bool value) override
    {
        // count() comes first and returns true, so the attempt is recorded before the inner store
        // can refuse it. A failed write therefore still shows up in writes and order.
        return count(key) && m_inner.setBool(key, value);
    }
    bool setDouble(const QString& key, double value) override
    {
        return count(key) && m_inner.setDouble(key, value);
    }
    bool setString(const QString& key, const QString& value) override
    {
        return count(key) && m_inner.setString(key, value);
    }
    bool setStringList(const QString& key, const QStringList& value) override
    {
        return count(key) && m_inner.setStringList(key, value);
    }
    bool remove(const QString& key) override { return count(key) && m_inner.remove(key); }
    QCoro::Task<bool> flush() override { return m_inner.flush(); }

private:
    bool count(const QString& key)
    {
        ++writes[key];
        order << key;
        return true;
    }
    PreferencesStore& m_inner;
};

// Without a value for maximized its key is not written at all, which differs from storing false.
void storeBounds(PreferencesStore& store, const QRectF& bounds, std::optional<bool> maximized = {})
{
    store.setDouble(WindowStateService::xKey, bounds.x());
    store.setDouble(WindowStateService::yKey, bounds.y());
    store.setDouble(WindowStateService::widthKey, bounds.width());
    store.setDouble(WindowStateService::heightKey, bounds.height());
    if (maximized)
        store.setBool(WindowStateService::isMaximizedKey, *maximized);
}

// Gives a rectangle only when the four numbers are all present; a half-written placement reads as
// nullopt, so polling code can simply wait for equality.
std::optional<QRectF> storedBounds(const PreferencesStore& store)
{
    const auto x = store.getDouble(WindowStateService::xKey);
    const auto y = store.getDouble(WindowStateService::yKey);
    const auto width = store.getDouble(WindowStateService::widthKey);
    const auto height = store.getDouble(WindowStateService::heightKey);
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRectF(*x, *y, *width, *height);
}

} // namespace

TEST(WindowStateService, ValidatesStoredBoundsAgainstTodaysDisplays)
{
    // right begins at exactly the x where main ends, 1920, and left ends where main begins, so the
    // cases can place a window on a shared edge or at negative coordinates.
    const QRectF main(0, 0, 1920, 1080);
    const QRectF right(1920, 0, 1280, 1024);
    const QRectF left(-1280, 0, 1280, 1024);
    const QRectF small(0, 0, 400, 300);
    struct Case
    {
        const char* name;
        QRectF stored;
        QList<QRectF> displays;
        // An empty value means that nothing may be restored, not even the default.
        std::optional<QRectF> expected;
    };
    // At x 1800 a width of 400 is raised to 512, then x moves to 1920 - 512 = 1408. The centred
    // default is 1024 x 768: x = (1920 - 1024) / 2 = 448, y = (1080 - 768) / 2 = 156. For the
    // shared edge the centre is 1620 + 300 = 1920, the first x of the right display. In the equal
    // case the centre (1000, 550) is on neither display and each overlap is 100 x 100; the earlier
    // one wins, 512 wide at x 488 and cut to its height of 500.
    const Case cases[] = {
        {"same display: unchanged", {100, 50, 800, 600}, {main, right}, QRectF(100, 50, 800, 600)},
        {"display on the left with negative coordinates", {-1000, 200, 800, 600}, {main, left},
            QRectF(-1000, 200, 800, 600)},
        {"removed display: onto the one overlapping most, widened to 512", {1800, 100, 400, 600},
            {main}, QRectF(1408, 100, 512, 600)},
        {"removed display, no overlap: centred default on the first", {2500, 100, 800, 600}, {main},
            QRectF(448, 156, 1024, 768)},
        {"larger than the display: shrunk and moved inside", {-50, -20, 2500, 1400}, {main},
            QRectF(0, 0, 1920, 1080)},
        {"width 300 opens 512 wide", {100, 100, 300, 400}, {main}, QRectF(100, 100, 512, 512)},
        {"centre on the shared edge belongs to the right display", {1620, 100, 600, 500},
            {main, right}, QRectF(1920, 100, 600, 512)},
        {"display smaller than 512: the display's own size", {10, 10, 800, 600}, {small},
            QRectF(0, 0, 400, 300)},
        {"equal overlaps: the earlier display", {900, 400, 200, 300},
            {QRectF(0, 0, 1000, 500), QRectF(1000, 600, 1000, 500)}, QRectF(488, 0, 512, 500)},
        {"no display: kept, raised to the minimum", {100, 100, 300, 400}, {},
            QRectF(100, 100, 512, 512)},
        {"not finite: centred default", {notANumber, 10, 800, 600}, {main},
            QRectF(448, 156, 1024, 768)},
        {"infinite size: centred default", {0, 0, inf, 600}, {main}, QRectF(448, 156, 1024, 768)},
        {"zero width: centred default", {0, 0, 0, 600}, {main}, QRectF(448, 156, 1024, 768)},
        {"negative height: centred default on a small display", {0, 0, 800, -1}, {small},
            QRectF(0, 0, 400, 300)},
        // Usability comes first: without a display nothing usable remains to restore.
        {"not finite and no display: nothing", {10, notANumber, 800, 600}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRectF> actual
            = WindowStateService::validateBounds(c.stored, c.displays);
        EXPECT_EQ(describe(actual), describe(c.expected));
    }
}

TEST(WindowStateService, RestoresOnlyACompleteStoredPlacement)
{
    struct Case
    {
        const char* name;
        QStringList keys;
        bool restored;
    };
    const QStringList all {WindowStateService::xKey, WindowStateService::yKey,
        WindowStateService::widthKey, WindowStateService::heightKey};
    const Case cases[] = {
        {"nothing stored", {}, false},
        {"height missing", all.mid(0, 3), false},
        {"x missing", all.mid(1), false},
        {"all four", all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferencesStore store;
        // The same number serves for each key, since only presence matters here; a complete set
        // passes validation and is applied.
        for (const QString& key : c.keys)
            store.setDouble(key, 100);
        // Another type reads as absent.
        if (!c.keys.contains(WindowStateService::yKey))
            store.setString(WindowStateService::yKey, QStringLiteral("100"));
        auto window = std::make_shared<FakeWindow>();
        WindowStateService service(store, window, std::make_shared<FakeDisplays>());
        EXPECT_EQ(awaitTask(service.restoreAndApply()), c.restored);
        // A refused restore must leave the window untouched. A complete one makes a single call,
        // because no maximized flag is stored here.
        EXPECT_EQ(window->calls.size(), c.restored ? 1 : 0);
    }
}

TEST(WindowStateService, AMaximisedWindowGetsItsFrameThenMaximisesAgain)
{
    MemoryPreferencesStore store;
    storeBounds(store, {0, 0, 1920, 1080}, true);
    auto window = std::make_shared<FakeWindow>();
    WindowStateService service(store, window, std::make_shared<FakeDisplays>());

    // restore() only works out the state. The exact call list below would show it if this step had
    // already moved the window.
    const auto state = awaitTask(service.restore());
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, (WindowRestoreState {QRectF(0, 0, 1920, 1080), true}));
    EXPECT_TRUE(awaitTask(service.restoreAndApply()));
    // The order counts as much as the calls: the frame is set while the window is still normal,
    // and maximize() comes last.
    EXPECT_EQ(window->calls, QStringList({"setBounds", "maximize"}));
    EXPECT_EQ(window->frame, QRectF(0, 0, 1920, 1080));
}

// Stored bounds that had to be moved onto a display are placed by the window's frame, so
// that the title bar lands on the display as well; bounds that fit keep their client area
// exactly.
TEST(WindowStateService, AMovedPlacementIsPlacedByItsFrame)
{
    struct Case
    {
        const char* name;
        QRectF stored;
        QRectF restored;
        const char* call;
    };
    // What decides is whether the top-left corner had to move, not whether the rectangle changed.
    // y -40 becomes 0 and x -300 becomes 0, so these go by the frame; 2500 x 1400 at (0, 0)
    // shrinks to 1920 x 1080 with its corner in place and keeps the plain call.
    const Case cases[] = {
        {"inside the display", {100, 50, 800, 600}, {100, 50, 800, 600}, "setBounds"},
        {"above the display's top", {100, -40, 800, 600}, {100, 0, 800, 600},
            "setBoundsFrameFirst"},
        {"past the left", {-300, 200, 800, 600}, {0, 200, 800, 600}, "setBoundsFrameFirst"},
        {"on a removed display", {2500, 100, 800, 600}, {448, 156, 1024, 768},
            "setBoundsFrameFirst"},
        {"only too large", {0, 0, 2500, 1400}, {0, 0, 1920, 1080}, "setBounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferencesStore store;
        storeBounds(store, c.stored);
        auto window = std::make_shared<FakeWindow>();
        WindowStateService service(store, window, std::make_shared<FakeDisplays>());
        EXPECT_TRUE(awaitTask(service.restoreAndApply()));
        // Comparing the whole list also rules out a second placing call and a maximize, as
        // storeBounds() was given no flag.
        EXPECT_EQ(window->calls, QStringList {QString::fromLatin1(c.call)});
        EXPECT_EQ(window->frame, c.restored);
    }
}

TEST(WindowStateService, SaveWritesTheFiveKeysInOrder)
{
    struct Case
    {
        const char* name;
        bool reportsNormalBounds;
        bool maximized;
    };
    const Case cases[] = {
        {"normal bounds", true, false},
        {"position and size when the window gives no normal bounds", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferencesStore memory;
        CountingStore store(memory);
        auto window = std::make_shared<FakeWindow>();
        // A fraction and a negative coordinate must come back unchanged, so a save that rounded or
        // clamped would fail here. Fitting to the displays belongs to restoring.
        window->frame = QRectF(33.5, -12, 901, 677);
        window->reportsNormalBounds = c.reportsNormalBounds;
        window->maximized = c.maximized;
        WindowStateService service(store, window, std::make_shared<FakeDisplays>());

        awaitTask(service.save());
        // The names are spelled out rather than taken from the service's constants: placements
        // already on disk are found under these strings, so a renamed key would lose them.
        EXPECT_EQ(store.order,
            QStringList({"window_state_x", "window_state_y", "window_state_width",
                "window_state_height", "window_state_is_maximized"}));
        // Read from the store beneath the counter, which shows that the writes were passed on and
        // not merely counted.
        EXPECT_EQ(storedBounds(memory), QRectF(33.5, -12, 901, 677));
        EXPECT_EQ(memory.getBool(WindowStateService::isMaximizedKey), c.maximized);
    }
}

TEST(WindowStateService, AFailedWriteFailsTheSaveAndSkipsTheRest)
{
    MemoryPreferencesStore memory;
    // Makes the store refuse its writes, so the very first one of the save fails.
    memory.failWrites = true;
    CountingStore store(memory);
    WindowStateService service(
        store, std::make_shared<FakeWindow>(), std::make_shared<FakeDisplays>());

    bool failed = false;
    QCoro::Task<> save = service.save();
    // The failure has to arrive as an exception of the task, and its text has to name the key that
    // could not be written.
    save.then([] {},
        [&](const std::exception& error) {
            failed = true;
            EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QLatin1String("window_state_x")), -1);
        });
    EXPECT_TRUE(test::waitFor([&] { return failed; }, 10000));
    // The one entry is the refused attempt itself. Had the save gone on, the y key would follow.
    EXPECT_EQ(store.order, QStringList({"window_state_x"}));
}

TEST(WindowStateService, FlushSavesAtOnceOnlyWhenASaveWasScheduled)
{
    MemoryPreferencesStore memory;
    CountingStore store(memory);
    auto window = std::make_shared<FakeWindow>();
    FakeClock clock;
    // The debounce is 200 ms on the fake clock, which stands still until the end of the test, so
    // the write below can come only from the flush.
    WindowStateService service(
        store, window, std::make_shared<FakeDisplays>(), std::chrono::milliseconds(200), &clock);

    // With nothing scheduled there is nothing to flush; a write here would store a placement on a
    // mere close.
    awaitTask(service.flushPendingSave());
    EXPECT_TRUE(store.order.isEmpty());

    service.scheduleSave();
    // The window moves after the save was scheduled. The bounds are read when the save runs, so
    // the new corner (300, 200) is stored and not the old (10, 20).
    window->frame.moveTo(300, 200);
    awaitTask(service.flushPendingSave());
    EXPECT_EQ(store.writes.value(WindowStateService::xKey), 1);
    EXPECT_EQ(storedBounds(memory)->topLeft(), QPointF(300, 200));

    // The cancelled timer does not save again; a disposed service neither.
    service.scheduleSave();
    service.dispose();
    // One second is well past the 200 ms of both timers, the one the flush cancelled and the one
    // dispose() cancelled, so either would have raised the count to 2.
    clock.advance(1s);
    EXPECT_EQ(store.writes.value(WindowStateService::xKey), 1);
    EXPECT_FALSE(service.hasPendingSaveTimer());
}

// The real window, displays and preferences file, wired the way the shell listens to the
// window.
class WindowStateServiceOnARealWindow : public ::testing::Test
{
protected:
    // The temporary directory comes first because the preferences file of these tests lives inside
    // it.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The offscreen platform shifts a window by a fake frame on every move.
        VELORAN_REQUIRE(QGuiApplication::platformName() != QLatin1String("offscreen"),
            "a display server (scripts/own-display)");
    }

    QString preferencesPath() const { return home.filePath(QStringLiteral("preferences.json")); }

    struct Run
    {
        explicit Run(const QString& preferencesPath)
            : file(preferencesPath)
            , store(file)
            , window(std::make_unique<QWidget>())
            , control(std::make_shared<WidgetWindowControl>(window.get()))
            , service(store, std::make_shared<WindowControlStateAdapter>(control),
                  std::make_shared<DisplayListBoundsProvider>(
                      std::make_shared<ScreenDisplayList>()),
                  WindowStateService::defaultSaveDebounce, &clock)
        {
            // Any of the four signals restarts the same debounce. The control is the context
            // object, so the connections end with it and the lambda is not called on a Run that is
            // being torn down.
            const auto save = [this] { service.scheduleSave(); };
            QObject::connect(control.get(), &WindowControl::moved, control.get(), save);
            QObject::connect(control.get(), &WindowControl::resized, control.get(), save);
            QObject::connect(control.get(), &WindowControl::maximized, control.get(), save);
            QObject::connect(control.get(), &WindowControl::unmaximized, control.get(), save);
            // A close cannot wait for the timer. The flush is started from the signal and
            // detached, as the signal handler has no caller that could await it.
            QObject::connect(control.get(), &WindowControl::closeRequested, control.get(),
                [this] { detach(service.flushPendingSave()); });
        }

        // Declaration order is the wiring order: the service uses the clock, the store and the
        // control, and the control uses the window. Destruction runs backwards, so the service
        // goes first and nothing is left holding a member that is already gone.
        FakeClock clock;
        JsonFilePreferencesStore file;
        CountingStore store;
        std::unique_ptr<QWidget> window;
        std::shared_ptr<WidgetWindowControl> control;
        WindowStateService service;
    };

    static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Shows the window at `geometry` and writes what its showing scheduled, so the test
    // starts with no save pending.
    static void showSettled(Run& run, const QRect& geometry)
    {
        run.window->setGeometry(geometry);
        run.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(run.window.get()));
        // Being exposed is not enough: the display server may still move or size the window, and
        // each such event would schedule another save.
        ASSERT_TRUE(test::waitFor([&] { return run.window->geometry() == geometry; }));
        // Writes the pending save now and then resets the counters, so later counts belong to the
        // test alone. The order list is left as it is.
        awaitTask(run.service.flushPendingSave());
        run.store.writes.clear();
    }

    QTemporaryDir home;
};

TEST_F(WindowStateServiceOnARealWindow, TenQuickResizesWriteThePreferencesOnce)
{
    Run run(preferencesPath());
    showSettled(run, QRect(screenArea().x() + 40, screenArea().y() + 40, 600, 500));

    // The service hears of a resize when the display server confirms it.
    QSignalSpy resized(run.control.get(), &WindowControl::resized);
    // The sizes run from 610 x 505 to 700 x 550, with 9 x 20 = 180 ms passing between the first
    // and the last.
    for (int i = 1; i <= 10; ++i) {
        if (i > 1)
            run.clock.advance(20ms);
        run.window->resize(600 + 10 * i, 500 + 5 * i);
        // Waiting for each confirmation makes sure the service has restarted its timer before the
        // clock moves on.
        ASSERT_TRUE(test::waitFor([&] { return resized.count() == i; }));
    }
    // Now 180 + 399 = 579 ms have passed since the first resize but only 399 since the last. A
    // timer that was not restarted by each resize would already have fired.
    run.clock.advance(399ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(run.store.writes.isEmpty()) << "saved before the window was still for 400 ms";
    // A late event from the display server only restarts the wait.
    run.clock.advance(400ms);
    // Five distinct keys mean that one save has run to its end; the loop below then checks that
    // none was written twice.
    ASSERT_TRUE(test::waitFor([&] { return run.store.writes.size() == 5; }, 5000));
    EXPECT_EQ(run.clock.activeTimerCount(), 0) << "no second save pending";
    for (const QString& key :
        {WindowStateService::xKey, WindowStateService::yKey, WindowStateService::widthKey,
            WindowStateService::heightKey, WindowStateService::isMaximizedKey}) {
        EXPECT_EQ(run.store.writes.value(key), 1) << key.toStdString();
    }
    // Forces the contents to disk, since the next store is a new object that knows only the file.
    ASSERT_TRUE(run.file.flushNow());
    JsonFilePreferencesStore reread(preferencesPath());
    // The last resize gave 600 + 10 * 10 = 700 by 500 + 5 * 10 = 550.
    EXPECT_EQ(storedBounds(reread)->size(), QSizeF(700, 550));
}

TEST_F(WindowStateServiceOnARealWindow,
    ACloseRightAfterAMoveStoresTheNewPlacementAndTheNextStartRestoresIt)
{
    const QRect area = screenArea();
    // Both sides are above the 512 minimum, so on a screen with room for it validation leaves this
    // rectangle alone and the restart can be compared exactly.
    const QRect moved(area.x() + 120, area.y() + 90, 640, 520);
    {
        // The block ends the first run completely before the second one opens the same file.
        Run run(preferencesPath());
        showSettled(run, QRect(area.x() + 20, area.y() + 20, 640, 520));

        run.window->move(moved.topLeft());
        ASSERT_TRUE(test::waitFor([&] { return run.window->geometry() == moved; }));
        run.window->close();
        // The save timer never fires here: only the close's flush can write.
        ASSERT_TRUE(test::waitFor([&] {
            // A new store for each poll reads the file afresh; the close does not wait for the
            // write, so it may take a few rounds to appear.
            return storedBounds(JsonFilePreferencesStore(preferencesPath())) == QRectF(moved);
        }));
        JsonFilePreferencesStore reread(preferencesPath());
        EXPECT_EQ(reread.getBool(WindowStateService::isMaximizedKey), false);
    }

    Run next(preferencesPath());
    // Another size to begin with, so the final geometry can only come from the restored placement.
    next.window->resize(1024, 768);
    // Restored before show(), so the window opens in its place instead of jumping there.
    EXPECT_TRUE(awaitTask(next.service.restoreAndApply()));
    next.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(next.window.get()));
    EXPECT_EQ(next.window->geometry(), moved);
}
