// The composed window after a live theme change: every text and icon is drawn in the new
// theme's colours, and the change is animated.
#include "app/about/widgets/about_app_dialog.h"
#include "app/settings/widgets/settings_page.h"
#include "app/theme/theme_controller.h"
#include "app/widgets/app_switch.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/navigator.h"
#include "app/widgets/route.h"
#include "app/widgets/theme_transition.h"
#include "engine/async.h"
#include "support/app_shell_harness.h"
#include "support/fake_desktop_portal.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace veloran;
using namespace veloran::test;

namespace {

// Scheme values handed to the fake portal's startPortal and setScheme. In the desktop portal's
// color-scheme setting 0 means no preference, so these are not a false and true pair.
constexpr uint prefersDark = 1;
constexpr uint prefersLight = 2;

// Relative luminance as WCAG defines it: each sRGB channel is made linear before the weighted sum,
// so black gives 0 and white gives 1.
qreal luminance(const QColor& color)
{
    const auto channel
        = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// WCAG contrast ratio, the same whichever colour comes first. Black on white gives 1.05 / 0.05 =
// 21, and two equal colours give 1.
qreal contrast(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ink of an icon: its most opaque pixel.
QColor iconInk(const QIcon& icon, const QSize& size)
{
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    // Starting at 0 with a strict comparison means a fully transparent or empty image leaves the
    // ink an invalid QColor, which faintInk then skips. Among equally opaque pixels the first one
    // scanned wins.
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > alpha) {
                alpha = pixel.alpha();
                ink = pixel;
            }
        }
    }
    return ink;
}

QString describe(const QWidget* widget, const QColor& ink, const QColor& ground)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (auto* highlighted = qobject_cast<const HighlightedText*>(widget))
        text = highlighted->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->accessibleName();
    return QStringLiteral("%1 \"%2\": %3 on %4")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text, ink.name(),
            ground.name());
}

// Every visible text and icon of the window whose colour hardly stands out from what is
// drawn behind it; `checked` counts those looked at.
QStringList faintInk(QWidget* window, int* checked)
{
    // The grab paints the window with its children, so the ground read below is what is really
    // composed behind a widget, not what its palette claims.
    const QImage picture = window->grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    QStringList faint;
    // With a dialog open only the dialog is looked at: what lies under its scrim is dimmed.
    QWidget* top = window;
    // The first route is the page itself, so more than one route means something is open above it,
    // and the last route is the topmost.
    if (auto* app = qobject_cast<MyApp*>(window); app && app->navigator()->routes().size() > 1)
        top = app->navigator()->routes().last()->widget();
    const auto check = [&](const QWidget* widget, const QColor& ink, QPoint probe) {
        // Widget positions are in logical pixels and the picture is in device pixels. At a ratio
        // of 2, a probe at (10, 5) in the window reads the picture at (20, 10).
        const QPoint at = widget->mapTo(window, probe) * scale;
        if (!ink.isValid() || !picture.rect().contains(at))
            return;
        // Counted only past the guard above, so widgets scrolled outside the window or without a
        // usable ink cannot help a caller reach its minimum count.
        ++*checked;
        const QColor ground = picture.pixelColor(at);
        // Equal ink and ground give 1, so text left in the old theme's colour on a new ground of
        // similar brightness falls well below 3.
        if (contrast(ink, ground) < 3.0)
            faint.append(describe(widget, ink, ground));
    };
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        // The transition's cover is a picture of the old look laid over the window, not a text or
        // icon to judge.
        if (!widget->isVisible() || widget->objectName() == QStringLiteral("themeTransitionCover"))
            continue;
        if (auto* text = qobject_cast<HighlightedText*>(widget)) {
            check(text,
                text->baseStyle().color.value_or(text->palette().color(QPalette::WindowText)),
                QPoint(0, 0));
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            // The probe is the label's top left corner, where the ground shows rather than a
            // glyph.
            check(label, label->palette().color(label->foregroundRole()), QPoint(0, 0));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // One pixel in from the corner on both axes, to read the field's ground rather than
            // its outermost edge.
            check(edit, edit->palette().color(QPalette::Text), QPoint(1, 1));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                   button && button->isEnabled() && !button->icon().isNull()) {
            check(button, iconInk(button->icon(), button->iconSize()), QPoint(1, 1));
        }
    }
    return faint;
}

class LiveThemeChangeTest : public ::testing::Test
{
protected:
    void start(uint desktopScheme)
    {
        ASSERT_TRUE(bus.ok()) << "dbus-daemon is needed (scripts/install-deps installs it)";
        // The portal has to answer with its scheme before the harness builds the monitor that asks
        // for it over this bus.
        bus.startPortal(desktopScheme);
        MyApp::Config config;
        config.initialThemeMode = ThemeMode::system;
        harness = std::make_unique<ShellHarness>(ShellHarness::Customize {}, config,
            std::make_unique<SystemBrightnessMonitor>(bus.client(), 2000));
        harness->show();
    }

    // Valid only after start() has created the harness.
    MyApp& app() const { return *harness->app; }
    ThemeTransition* transition() const { return app().findChild<ThemeTransition*>(); }

    // Looks the switch up afresh on each call, because a theme change rebuilds the screens and a
    // pointer kept across one may dangle. Gives null when no visible card has that title.
    QCheckBox* darkModeSwitch() const
    {
        for (QWidget* card : harness->shell->page(9)->findChildren<QWidget*>("settingsCard")) {
            if (card->property("settingTitle").toString() == "Dark Mode" && card->isVisible())
                return card->findChild<AppSwitch*>();
        }
        return nullptr;
    }

    // The end state of a theme change: the new brightness, the transition over, and the
    // screens rebuilt with every colour legible.
    void expectSettled(Brightness brightness, const char* step, int atLeastChecked = 12)
    {
        // The order matters: the brightness is awaited first, since before the change arrives the
        // transition is idle too and the next wait would pass at once.
        ASSERT_TRUE(waitFor([&] { return app().brightness() == brightness; })) << step;
        ASSERT_TRUE(transition()) << "the theme change is animated";
        ASSERT_TRUE(waitFor([&] { return !transition()->isRunning(); })) << step;
        QStringList faint;
        int checked = 0;
        EXPECT_TRUE(waitFor(
            [&] {
                // faintInk adds to the count, so it is reset on each poll; otherwise repeated
                // passes would add up and satisfy the minimum checked below.
                checked = 0;
                faint = faintInk(&app(), &checked);
                return faint.isEmpty();
            },
            10000))
            << step << ":\n"
            << faint.join('\n').toStdString();
        // Guards against an empty success: a window with nothing drawn yet has no faint ink
        // either.
        EXPECT_GE(checked, atLeastChecked) << step;
    }

    // Declared before the harness so that it is destroyed after it: the harness holds a monitor
    // that uses this bus's client.
    PrivateDesktopBus bus;
    std::unique_ptr<ShellHarness> harness;
};

TEST_F(LiveThemeChangeTest, EveryColourFollowsTheDesktopWhileSettingsIsShown)
{
    start(prefersLight);
    harness->chooseInSideMenu(9);
    expectSettled(Brightness::light, "at start");
    ASSERT_TRUE(darkModeSwitch());
    EXPECT_FALSE(darkModeSwitch()->isChecked());

    struct Step
    {
        uint scheme;
        Brightness brightness;
        const char* name;
    };
    const Step steps[] = {
        {prefersDark, Brightness::dark, "desktop turned dark"},
        {prefersLight, Brightness::light, "desktop turned light again"},
    };
    for (const Step& step : steps) {
        bus.setScheme(step.scheme);
        expectSettled(step.brightness, step.name);
        ASSERT_TRUE(darkModeSwitch()) << step.name;
        EXPECT_EQ(darkModeSwitch()->isChecked(), step.brightness == Brightness::dark) << step.name;
    }
    // The brightness has flipped twice, yet the mode must still be system; a switch to a fixed
    // mode would stop the app following the desktop.
    EXPECT_EQ(app().themeController()->themeMode(), ThemeMode::system);
    EXPECT_FALSE(harness->store.containsKey(ThemeController::darkModeKey))
        << "following the desktop writes nothing";
}

TEST_F(LiveThemeChangeTest, DarkModeSwitchedOnFromSettingsThenHome)
{
    start(prefersLight);
    harness->chooseInSideMenu(9);
    expectSettled(Brightness::light, "at start");

    // Used only for the click; after the change the switch is fetched again.
    QCheckBox* toggle = darkModeSwitch();
    ASSERT_TRUE(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    expectSettled(Brightness::dark, "Dark Mode switched on");
    ASSERT_TRUE(darkModeSwitch());
    EXPECT_TRUE(darkModeSwitch()->isChecked());

    // The app bar's About button is shown on Home.
    harness->chooseInSideMenu(0);
    // The app is already dark and settled, so without this wait expectSettled could pass on the
    // Settings page.
    ASSERT_TRUE(waitFor([&] { return harness->location() == 0; }));
    expectSettled(Brightness::dark, "Home in the dark theme", 3);
}

// Dialogs and the side menu open while the desktop flips follow it as well.
TEST_F(LiveThemeChangeTest, OpenDialogsAndTheSideMenuFollowTheDesktop)
{
    start(prefersLight);
    harness->chooseInSideMenu(9);
    expectSettled(Brightness::light, "at start");
    auto* shortcuts = harness->shell->page(9)->findChild<QPushButton*>("shortcutsButton");
    ASSERT_TRUE(shortcuts);
    shortcuts->click();
    // Two routes are the page and the dialog. Flipping the scheme earlier could let faintInk
    // examine the page instead.
    ASSERT_TRUE(waitFor([&] { return app().navigator()->routes().size() == 2; }));
    bus.setScheme(prefersDark);
    expectSettled(Brightness::dark, "Keyboard Shortcuts dialog open");
    app().navigator()->popUntilFirst();
    ASSERT_TRUE(waitFor([&] { return app().navigator()->routes().size() == 1; }));

    harness->chooseInSideMenu(0);
    ASSERT_TRUE(waitFor([&] { return harness->location() == 0; }));
    detach(showAboutAppDialog(harness->shell));
    ASSERT_TRUE(waitFor([&] { return app().navigator()->routes().size() == 2; }));
    // Each step flips to the opposite scheme, so expectSettled has a real change to wait for.
    bus.setScheme(prefersLight);
    // Only the dialog's own widgets are counted here, hence the lower minimum.
    expectSettled(Brightness::light, "About dialog open", 5);
    app().navigator()->popUntilFirst();
    ASSERT_TRUE(waitFor([&] { return app().navigator()->routes().size() == 1; }));

    harness->shell->openDrawer();
    bus.setScheme(prefersDark);
    expectSettled(Brightness::dark, "side menu open", 3);
}

// The old look fades into the new one, linearly over 200 ms.
TEST_F(LiveThemeChangeTest, TheChangeIsAnimatedOverItsDuration)
{
    start(prefersLight);
    expectSettled(Brightness::light, "at start", 3);
    // Four pixels in from the bottom right corner, a spot expected to show plain surface colour in
    // both themes.
    const QPoint probe(app().width() - 4, app().height() - 4);
    const auto pixel = [&] {
        const QImage picture = app().grab().toImage();
        return picture.pixelColor(probe * picture.devicePixelRatio());
    };
    const QColor light = pixel();

    detach(app().themeController()->setDarkMode(true));
    // Checked with no wait in between: the transition must already be running when setDarkMode
    // returns.
    ASSERT_TRUE(transition() && transition()->isRunning());
    QVariantAnimation* animation = transition()->animation();
    EXPECT_EQ(animation->duration(), 200);
    // Pausing takes the animation off the clock, so the frames below are picked exactly, however
    // slow the machine is.
    animation->pause();
    animation->setCurrentTime(0);
    EXPECT_EQ(pixel(), light) << "the change starts from the old look";
    EXPECT_TRUE(transition()->cover()->testAttribute(Qt::WA_TransparentForMouseEvents));

    animation->setCurrentTime(100);
    const QColor half = pixel();
    // The app's theme is already the new one while the old look is still fading.
    const QColor dark = app().theme().colorScheme.surface;
    // At 100 of 200 ms a linear fade is halfway: a channel going from 250 to 20 should read about
    // 135. The tolerance of 3 absorbs rounding in the blend.
    for (const auto& [mid, from, to] : {std::tuple {half.red(), light.red(), dark.red()},
             std::tuple {half.green(), light.green(), dark.green()},
             std::tuple {half.blue(), light.blue(), dark.blue()}})
        EXPECT_NEAR(mid, (from + to) / 2.0, 3);

    // A paused animation does not advance by itself, so it must resume before the end of the
    // transition can be awaited.
    animation->resume();
    expectSettled(Brightness::dark, "after the transition", 3);
    EXPECT_FALSE(transition()->cover()->isVisible());
    EXPECT_EQ(pixel(), dark);
}

} // namespace
