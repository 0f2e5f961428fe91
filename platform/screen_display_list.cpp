/*
 * Turns Qt's screens into DisplayInfo values, read afresh on each call, so a result does not
 * follow later screen changes.
 */
#include "platform/screen_display_list.h"

#include <QGuiApplication>
#include <QScreen>

namespace veloran {

namespace {

DisplayInfo toDisplay(const QScreen* screen)
{
    return DisplayInfo {screen->name(), QRectF(screen->geometry()),
        QRectF(screen->availableGeometry()), screen->devicePixelRatio()};
}

} // namespace

QList<DisplayInfo> ScreenDisplayList::displays() const
{
    QList<DisplayInfo> result;
    // Null when no screen is connected; the list then gets no leading entry.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        result.append(toDisplay(primary));
    for (const QScreen* screen : QGuiApplication::screens()) {
        // screens() holds the primary too, so it is skipped here: screens A, B with B primary give
        // B, A.
        if (screen != primary)
            result.append(toDisplay(screen));
    }
    return result;
}

std::optional<DisplayInfo> ScreenDisplayList::primaryDisplay() const
{
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return toDisplay(primary);
    return std::nullopt;
}

} // namespace veloran
