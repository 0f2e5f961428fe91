// The toolkit's standard controls on the theme's sample window, composed as the application
// themes its window: each drawn in the theme's colours and shapes, in each state, in light
// and dark, and again after a live flip of the theme.
#include "app/shell/widgets/my_app.h"
#include "app/theme/system_brightness_monitor.h"
#include "app/theme/theme_controller.h"
#include "app/widgets/app_theme.h"
#include "engine/async.h"
#include "platform/json_file_preferences_store.h"
#include "support/wait.h"
#include "tools/screenshots/theme_sample.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDBusConnection>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;

namespace {

bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// `layer` at its own opacity over the opaque `base`.
QColor over(const QColor& base, const QColor& layer)
{
    return overlay(base, QColor(layer.rgb()), layer.alphaF());
}

std::string describe(const QColor& c)
{
    return c.name().toStdString();
}

class StandardControlsStyle : public ::testing::Test
{
protected:
    void open(bool dark)
    {
        ASSERT_TRUE(home.isValid());
        store = std::make_unique<JsonFilePreferencesStore>(home.filePath("preferences.json"));
        MyApp::Config config;
        config.preferences = store.get();
        config.initialThemeMode = dark ? ThemeMode::dark : ThemeMode::light;
        app = std::make_unique<MyApp>(config, MyApp::ReaderSettingsFactory {},
            screenshots::buildThemeSample, std::vector<NavigatorObserver*> {},
            std::make_unique<SystemBrightnessMonitor>(QDBusConnection(QStringLiteral("none"))));
        app->resize(760, 900);
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
        // The focus ring shows in the active window only.
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    }

    template<class T> T* control(const char* name)
    {
        T* found = app->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    const AppColorScheme& scheme() const { return appThemeOf(app->shell()).colorScheme; }

    // The window's pixel at `point` of `widget`, once it shows `expected` (repaints and the
    // theme's cross-fade settle), or the last one seen.
    QColor pixelOnceSettled(QWidget* widget, QPoint point, const QColor& expected)
    {
        QColor seen;
        (void)test::waitFor(
            [&] {
                const QImage shot = app->grab().toImage();
                seen = shot.pixelColor(widget->mapTo(app.get(), point));
                return near(seen, expected);
            },
            5000);
        return seen;
    }

    void expectPixel(QWidget* widget, QPoint point, const QColor& expected, const char* what)
    {
        const QColor seen = pixelOnceSettled(widget, point, expected);
        EXPECT_TRUE(near(seen, expected))
            << what << ": " << describe(seen) << ", expected " << describe(expected);
    }

    // Every standard control of the sample in the theme in force.
    void expectThemedControls()
    {
        const AppColorScheme& s = scheme();
        const QColor ground = s.surface;

        // The combo box: an outlined field on the page's ground with a themed arrow, and a
        // primary ring while it has the focus.
        auto* combo = control<QComboBox>("sampleComboBox");
        ASSERT_NE(combo, nullptr);
        EXPECT_GE(combo->height(), 40);
        expectPixel(combo, {0, combo->height() / 2}, s.outline, "combo box outline");
        expectPixel(combo, {4, combo->height() / 2}, ground, "combo box ground");
        // Its list's rows are as high as the field.
        EXPECT_GE(combo->view()->sizeHintForRow(0), 40);
        combo->setFocus();
        expectPixel(combo, {1, combo->height() / 2}, s.primary, "combo box focus ring");

        // The line and spin edits: outlined fields, primary with the focus.
        auto* line = control<QLineEdit>("sampleLineEdit");
        ASSERT_NE(line, nullptr);
        expectPixel(line, {0, line->height() / 2}, s.outline, "line edit outline");
        expectPixel(line, {4, line->height() / 2}, ground, "line edit ground");
        line->setFocus();
        expectPixel(line, {1, line->height() / 2}, s.primary, "line edit focus ring");
        auto* spin = control<QSpinBox>("sampleSpinBox");
        ASSERT_NE(spin, nullptr);
        expectPixel(spin, {0, spin->height() / 2}, s.outline, "spin box outline");
        expectPixel(spin, {4, spin->height() / 2}, ground, "spin box ground");

        // A plain push button: an outlined pill in the primary colour; the pressed state
        // layer; the disabled outline.
        auto* plain = control<QPushButton>("samplePlainButton");
        ASSERT_NE(plain, nullptr);
        EXPECT_GE(plain->height(), 40);
        expectPixel(plain, {plain->width() / 2, 0}, s.outline, "plain button outline");
        expectPixel(plain, {plain->width() / 2, 4}, ground, "plain button ground");
        expectPixel(plain, {1, 1}, ground, "plain button's rounded corner");
        plain->setDown(true);
        expectPixel(plain, {plain->width() / 2, 4}, over(ground, withOpacity(s.primary, 0.12)),
            "plain button pressed");
        plain->setDown(false);
        auto* disabled = control<QPushButton>("sampleDisabledButton");
        ASSERT_NE(disabled, nullptr);
        expectPixel(disabled, {disabled->width() / 2, 0},
            over(ground, withOpacity(s.onSurface, 0.12)), "disabled button outline");

        // The list's scroll bar: a rounded handle on a clear track, no arrow buttons.
        auto* list = control<QListWidget>("sampleList");
        ASSERT_NE(list, nullptr);
        QScrollBar* bar = list->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->width(), 12);
        const QColor base = list->palette().color(QPalette::Base);
        expectPixel(bar, {bar->width() / 2, 12}, over(base, withOpacity(s.onSurfaceVariant, 0.45)),
            "scroll bar handle");
        for (const int y : {bar->height() - 3, bar->height() - 8})
            expectPixel(bar, {bar->width() / 2, y}, base, "scroll bar track where an arrow was");
        expectPixel(bar, {0, 2}, base, "scroll bar handle's margin");

        // Tabs: the selected one underlined in primary, no framed pane.
        auto* tabs = control<QTabWidget>("sampleTabs");
        ASSERT_NE(tabs, nullptr);
        const QRect selected = tabs->tabBar()->tabRect(0);
        expectPixel(tabs->tabBar(), {selected.center().x(), selected.bottom()}, s.primary,
            "selected tab's indicator");
        expectPixel(tabs->tabBar(), {selected.center().x(), selected.top() + 2}, ground,
            "selected tab's ground");
        expectPixel(tabs, {tabs->width() - 3, tabs->height() - 3}, ground, "tab pane");

        // The progress bar: a primary indicator on the highest container's track.
        auto* progress = control<QProgressBar>("sampleProgress");
        ASSERT_NE(progress, nullptr);
        expectPixel(progress, {10, 2}, s.primary, "progress indicator");
        expectPixel(
            progress, {progress->width() - 10, 2}, s.surfaceContainerHighest, "progress track");
    }

    QTemporaryDir home;
    std::unique_ptr<JsonFilePreferencesStore> store;
    std::unique_ptr<MyApp> app;
};

} // namespace

TEST_F(StandardControlsStyle, StandardControlsTakeTheLightAndDarkThemes)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        open(dark);
        expectThemedControls();
        if (HasFatalFailure())
            return;
        app.reset();
    }
}

TEST_F(StandardControlsStyle, ALiveFlipRethemesTheStandardControls)
{
    open(false);
    auto* combo = control<QComboBox>("sampleComboBox");
    ASSERT_NE(combo, nullptr);
    expectPixel(combo, {4, combo->height() / 2}, scheme().surface, "light ground");

    detach(app->themeController()->setDarkMode(true));
    const AppTheme dark = buildAppTheme(Brightness::dark);
    expectPixel(combo, {0, combo->height() / 2}, dark.colorScheme.outline, "dark outline");
    expectThemedControls();
}

TEST_F(StandardControlsStyle, MenusTakeTheThemesMenuSurface)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        open(dark);
        const AppColorScheme& s = scheme();
        {
            QMenu menu;
            menu.addAction(QStringLiteral("About Veloran"));
            menu.addSeparator();
            menu.addAction(QStringLiteral("Quit Veloran"))->setEnabled(false);
            menu.popup(app->mapToGlobal(QPoint(40, 40)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
            QColor seen;
            EXPECT_TRUE(test::waitFor(
                [&] {
                    seen = menu.grab().toImage().pixelColor(menu.width() - 6, 4);
                    return near(seen, s.surfaceContainer);
                },
                5000))
                << describe(seen) << ", expected " << describe(s.surfaceContainer);
            EXPECT_TRUE(
                near(menu.grab().toImage().pixelColor(0, menu.height() / 2), s.outlineVariant))
                << "menu border";
            menu.close();
        }
        app.reset();
    }
}
