// One key press through the dispatcher with the full action table and a realistic set of
// registrations: the shell's maps, ten kept-alive pages (one shown) and an open dialog route.
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/widgets/route_context.h"
#include "tests/support/memory_preferences_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

// Builds one widget tree on first use and replays key presses against it in three timed loops: two
// call the dispatcher's handleKeyEvent directly, the third enters through Qt's own key handling.
// The registered callbacks do nothing but add to a counter, so the timings show the cost of
// finding a handler. The function declared by hand below is exported by QtGui but absent from its
// public headers, so its signature must match Qt's exactly or linking fails.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
    const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace veloran {
namespace {

class Route : public RouteContext
{
public:
    bool current = true;
    bool isCurrentRoute() const override { return current; }
};

struct Scene
{
    test::MemoryPreferencesStore store;
    // Holds the address of store, which must therefore be declared first: it is then built earlier
    // and destroyed later.
    KeyboardShortcutsController controller {{}, &store};
    QWidget window;
    Route baseRoute;
    Route dialogRoute;
    AppActionDispatcher* dispatcher = nullptr;
    int runs = 0;

    Scene()
    {
        dispatcher = new AppActionDispatcher(&controller, &window);
        auto* layout = new QVBoxLayout(&window);
        auto* shell = new QWidget;
        layout->addWidget(shell);
        RouteContextScope::attach(shell, &baseRoute);
        auto* stack = new QStackedWidget(shell);
        (new QVBoxLayout(shell))->addWidget(stack);

        AppActionCallbacks shellMap;
        for (const AppAction action : allAppActions()) {
            const AppActionSection section = actionSection(action);
            // Actions of other sections get no shell callback.
            if (section == AppActionSection::general || section == AppActionSection::pdfViewer)
                shellMap[action] = [this] { ++runs; };
        }
        new AppActionHandlers(shell, shellMap, true, false);
        for (int i = 0; i < 10; ++i) {
            auto* page = new QWidget;
            stack->addWidget(page);
            // Each page registers the same three actions. The last argument is true just for i ==
            // 3, a page that setCurrentIndex(0) leaves hidden.
            new AppActionHandlers(page,
                {{AppAction::settingsSearchField, [this] { ++runs; }},
                    {AppAction::openLogsFolder, [this] { ++runs; }},
                    {AppAction::collapseMenu, [this] { ++runs; }}},
                true, i == 3);
        }
        stack->setCurrentIndex(0);
        auto* dialog = new QWidget(&window);
        RouteContextScope::attach(dialog, &dialogRoute);
        dialogRoute.current = false;
        new AppActionHandlers(
            dialog, {{AppAction::aboutLibrariesSearchField, [this] { ++runs; }}}, true, false);
        window.resize(640, 480);
        window.show();
        // Delivers the pending show and layout events now, so that the first timed iteration does
        // not pay for them.
        QCoreApplication::processEvents();
    }
};

Scene& scene()
{
    // Built on the first call, which comes after main has created the QApplication; a
    // namespace-scope object would create widgets before it, and Qt aborts then.
    static Scene instance;
    return instance;
}

// ⌘F: four candidate actions, answered by the shell's PDF map below the dialog's.
void BM_HandleKeyPress_SearchField(benchmark::State& state)
{
    Scene& s = scene();
    // Qt reads ControlModifier as Command on macOS and as Ctrl elsewhere.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.dispatcher->handleKeyEvent(event));
}
BENCHMARK(BM_HandleKeyPress_SearchField);

// A combination no action has: the common case while typing.
void BM_HandleKeyPress_Unbound(benchmark::State& state)
{
    Scene& s = scene();
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.dispatcher->handleKeyEvent(event));
}
BENCHMARK(BM_HandleKeyPress_Unbound);

// The whole platform path: shortcut override and key press through the window's filter.
void BM_PlatformKeyPress_NextPage(benchmark::State& state)
{
    Scene& s = scene();
    // Not null, because showing the window in Scene created its native handle.
    QWindow* handle = s.window.windowHandle();
    for (auto _ : state)
        qt_handleKeyEvent(
            handle, QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier, QString(), false, 1);
}
BENCHMARK(BM_PlatformKeyPress_NextPage);

} // namespace
} // namespace veloran

int main(int argc, char** argv)
{
    // Must run before QApplication, which picks its platform plugin while being constructed. An
    // empty variable counts as unset, and a session with only Wayland also goes offscreen unless
    // QT_QPA_PLATFORM is set.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
