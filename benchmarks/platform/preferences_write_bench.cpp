/*
 * Measures how long a preferences store backed by a JSON file takes to change one string. The
 * store lives in a temporary directory and is filled before the timed loop, so the measured writes
 * carry the weight of the other keys but not the cost of creating them.
 */
#include "platform/json_file_preferences_store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace veloran;

// One setString on a store of about fifty keys: the whole file is encoded and replaced
// atomically, as on every preference change in the application.
static void BM_PreferencesSetString(benchmark::State& state)
{
    QTemporaryDir dir;
    JsonFilePreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
    // Twelve rounds of four value types give 48 keys, and the two strings after the loop bring the
    // total to 50.
    for (int i = 0; i < 12; ++i) {
        store.setBool(QStringLiteral("settings.flag.%1").arg(i), i % 2 == 0);
        store.setDouble(QStringLiteral("window_state.value.%1").arg(i), i * 100.5);
        store.setString(
            QStringLiteral("settings.text.%1").arg(i), QStringLiteral("value %1").arg(i));
        store.setStringList(QStringLiteral("settings.list.%1").arg(i),
            {QStringLiteral("ctrl+k"), QStringLiteral("ctrl+shift+k")});
    }
    store.setString(QStringLiteral("settings.darkMode"), QStringLiteral("system"));
    store.setString(
        QStringLiteral("update_check_service.skipped_release"), QStringLiteral("1.2.0 (7)"));

    int counter = 0;
    for (auto _ : state) {
        // Alternates the value, "dark" for odd counts and "light" for even ones, so that no write
        // repeats the stored value.
        const bool ok = store.setString(QStringLiteral("settings.darkMode"),
            (++counter % 2) ? QStringLiteral("dark") : QStringLiteral("light"));
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_PreferencesSetString)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
