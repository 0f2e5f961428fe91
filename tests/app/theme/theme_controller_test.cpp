/*
 * Checks how a theme mode and the desktop's reported preference combine into the brightness in
 * force. A single table drives it: a row's portal value is turned into a brightness by the
 * monitor's static conversion, which is then handed to a controller built for the row's mode. The
 * portal values are made here, not read from the desktop the test runs on.
 */
#include "app/theme/system_brightness_monitor.h"
#include "app/theme/theme_controller.h"
#include "support/memory_preferences_store.h"

#include <QDBusVariant>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// The desktop's preference as the portal reports it, read the way the application reads it.
struct Desktop
{
    const char* name;
    QVariant colorScheme;
};

// The u suffix makes the wrapped number an unsigned integer, which is the type the portal sends; a
// plain 2 would be a signed one.
const Desktop prefersLight {"desktop light", QVariant::fromValue(QDBusVariant(2u))};
const Desktop prefersDark {"desktop dark", QVariant::fromValue(QDBusVariant(1u))};
const Desktop noPreference {"desktop without preference", QVariant::fromValue(QDBusVariant(0u))};
// An invalid QVariant takes the place of a reply. In system mode it must give light, the same as a
// reply of 0.
const Desktop noAnswer {"no portal answer", QVariant()};

TEST(ThemeController, AFixedModeWinsOverTheDesktopAndTheSystemModeFollowsIt)
{
    struct Case
    {
        ThemeMode mode;
        Desktop desktop;
        Brightness expected;
    };
    const Case cases[] = {
        {ThemeMode::light, prefersLight, Brightness::light},
        {ThemeMode::light, prefersDark, Brightness::light},
        {ThemeMode::light, noPreference, Brightness::light},
        {ThemeMode::light, noAnswer, Brightness::light},
        {ThemeMode::dark, prefersLight, Brightness::dark},
        {ThemeMode::dark, prefersDark, Brightness::dark},
        {ThemeMode::dark, noPreference, Brightness::dark},
        {ThemeMode::dark, noAnswer, Brightness::dark},
        {ThemeMode::system, prefersLight, Brightness::light},
        {ThemeMode::system, prefersDark, Brightness::dark},
        {ThemeMode::system, noPreference, Brightness::light},
        {ThemeMode::system, noAnswer, Brightness::light},
    };
    test::MemoryPreferencesStore store;
    for (const Case& c : cases) {
        // The same desktop name occurs under three modes, so both traces are needed to tell which
        // row failed.
        SCOPED_TRACE(c.desktop.name);
        SCOPED_TRACE(int(c.mode));
        const ThemeController theme(&store, c.mode);
        const Brightness desktop
            = SystemBrightnessMonitor::brightnessForColorScheme(c.desktop.colorScheme);
        // The desktop's brightness is passed in for fixed modes too: dark with a desktop that
        // prefers light must still give dark.
        EXPECT_EQ(theme.brightnessInForce(desktop), c.expected);
    }
}

} // namespace
