/*
 * Keeps a window's placement in the preferences and puts it back on request. Restoring reads the
 * stored rectangle, fits it to the displays' available areas and applies it before any maximizing.
 * Saving asks the window adapter for its current state and writes it key by key, either at once or
 * after the delay that scheduleSave starts. The two adapters wrap plain window and display calls
 * as coroutines for the service to await. An owner that wants a scheduled save kept must await
 * flushPendingSave first, since dispose and the destructor drop it.
 */
#include "app/shell/window_state_service.h"

#include "app/common/clock.h"
#include "engine/async.h"
#include "platform/display_list.h"
#include "platform/preferences_store.h"
#include "platform/window_control.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace veloran {

const QString WindowStateService::xKey = QStringLiteral("window_state_x");
const QString WindowStateService::yKey = QStringLiteral("window_state_y");
const QString WindowStateService::widthKey = QStringLiteral("window_state_width");
const QString WindowStateService::heightKey = QStringLiteral("window_state_height");
const QString WindowStateService::isMaximizedKey = QStringLiteral("window_state_is_maximized");

namespace {

// The minimum size, or the display's own extent when the display is smaller, so that the
// range is never empty.
double fitExtent(double stored, double minimum, double displayExtent)
{
    // With a minimum of 400 on a display 300 wide, both limits become 300 and so does the result.
    // std::clamp needs its lower limit to be no greater than its upper one.
    const double lower = std::min(minimum, displayExtent);
    return std::clamp(stored, lower, std::max(lower, displayExtent));
}

// Moves the start just far enough for the whole extent to fit. On a display from 0 to 1920, a
// window 800 wide may start between 0 and 1120, so a stored 1500 becomes 1120. The inner max keeps
// the range valid if the extent exceeds the display.
double fitOrigin(double stored, double displayStart, double displayExtent, double extent)
{
    return std::clamp(
        stored, displayStart, std::max(displayStart, displayStart + displayExtent - extent));
}

// Turns a refused write into an exception, which ends saveWith at that key.
void writeOrThrow(bool written, const QString& key)
{
    if (!written)
        throw std::runtime_error(
            QStringLiteral("Could not store the window placement (%1).").arg(key).toStdString());
}

} // namespace

WindowControlStateAdapter::WindowControlStateAdapter(std::shared_ptr<WindowControl> window)
    : m_window(std::move(window))
{ }

// This and the adapter's other methods finish without suspending. The rectangle is taken by value,
// so the coroutine owns its copy.
QCoro::Task<> WindowControlStateAdapter::setBounds(QRectF bounds)
{
    m_window->setBounds(bounds);
    co_return;
}

QCoro::Task<> WindowControlStateAdapter::setBoundsFrameFirst(QRectF bounds)
{
    m_window->setBoundsFrameFirst(bounds);
    co_return;
}

QCoro::Task<> WindowControlStateAdapter::maximize()
{
    m_window->maximize();
    co_return;
}

QCoro::Task<bool> WindowControlStateAdapter::isMaximized()
{
    co_return m_window->isMaximized();
}

QCoro::Task<std::optional<QRectF>> WindowControlStateAdapter::getNormalBounds()
{
    // This adapter always supplies normal bounds, so the position and size fallback in saveWith
    // serves other adapters.
    co_return std::optional<QRectF>(m_window->normalBounds());
}

QCoro::Task<QPointF> WindowControlStateAdapter::getPosition()
{
    co_return m_window->position();
}

QCoro::Task<QSizeF> WindowControlStateAdapter::getSize()
{
    co_return m_window->size();
}

DisplayListBoundsProvider::DisplayListBoundsProvider(std::shared_ptr<DisplayList> displays)
    : m_displays(std::move(displays))
{ }

QCoro::Task<QList<QRectF>> DisplayListBoundsProvider::getAvailableDisplayBounds()
{
    QList<QRectF> areas;
    for (const DisplayInfo& display : m_displays->displays()) {
        if (display.visibleBounds.isNull())
            areas.append(QRectF(QPointF(0, 0), display.bounds.size()));
        else
            areas.append(display.visibleBounds);
    }
    co_return areas;
}

// A null clock selects Clock::system().
WindowStateService::WindowStateService(PreferencesStore& preferences,
    std::shared_ptr<WindowStateWindowAdapter> windowAdapter,
    std::shared_ptr<WindowDisplayBoundsProvider> displayBoundsProvider,
    std::chrono::milliseconds saveDebounce, Clock* clock)
    : m_preferences(preferences)
    , m_windowAdapter(std::move(windowAdapter))
    , m_displayBoundsProvider(std::move(displayBoundsProvider))
    , m_saveDebounce(saveDebounce)
    , m_clock(clock ? *clock : Clock::system())
{ }

WindowStateService::~WindowStateService()
{
    dispose();
}

QCoro::Task<std::optional<WindowRestoreState>> WindowStateService::restore()
{
    const std::optional<QRectF> stored = readStoredBounds();
    if (!stored)
        co_return std::nullopt;
    const QList<QRectF> displays = co_await m_displayBoundsProvider->getAvailableDisplayBounds();
    const std::optional<QRectF> bounds = validateBounds(*stored, displays);
    if (!bounds)
        co_return std::nullopt;
    // Bounds that were valid keep their client area exactly, so that nothing drifts from
    // run to run; moved ones are placed by their frame.
    const bool moved = bounds->topLeft() != stored->topLeft();
    // Only the corner decides `moved`; a window that was merely resized to fit still counts as
    // unmoved. A missing maximized flag reads as false.
    co_return WindowRestoreState {
        *bounds, m_preferences.getBool(isMaximizedKey).value_or(false), moved};
}

QCoro::Task<bool> WindowStateService::restoreAndApply()
{
    // Copied: the caller may let the service go while this runs.
    const std::shared_ptr<WindowStateWindowAdapter> window = m_windowAdapter;
    const std::optional<WindowRestoreState> state = co_await restore();
    if (!state)
        co_return false;
    // The bounds go first, so that the window already has its normal placement when it is
    // maximized.
    if (state->placeFrame)
        co_await window->setBoundsFrameFirst(state->bounds);
    else
        co_await window->setBounds(state->bounds);
    if (state->isMaximized)
        co_await window->maximize();
    co_return true;
}

void WindowStateService::scheduleSave()
{
    // The timer is created on first use and kept; each call starts it again with the full delay.
    if (!m_pendingSaveTimer)
        m_pendingSaveTimer = m_clock.createTimer([this] { detach(save()); });
    m_pendingSaveTimer->start(m_saveDebounce);
    // Means that a save was scheduled since the last flush or dispose, not that the timer is still
    // running: neither the timer firing nor save() clears it. While it is true the timer exists,
    // so flushPendingSave needs no null check.
    m_timerHeld = true;
}

// Not a coroutine itself: it stops the timer at once and hands the work to saveWith, which uses
// only its arguments and the static keys. The shared pointer keeps the adapter alive, but the
// preferences store must outlive the returned task.
QCoro::Task<> WindowStateService::save()
{
    if (m_pendingSaveTimer)
        m_pendingSaveTimer->stop();
    return saveWith(m_preferences, m_windowAdapter);
}

QCoro::Task<> WindowStateService::saveWith(
    PreferencesStore& preferences, std::shared_ptr<WindowStateWindowAdapter> window)
{
    // All window state is collected before the first write, so a failing query leaves the stored
    // placement untouched.
    const bool maximized = co_await window->isMaximized();
    std::optional<QRectF> bounds = co_await window->getNormalBounds();
    if (!bounds) {
        const QPointF position = co_await window->getPosition();
        const QSizeF size = co_await window->getSize();
        bounds = QRectF(position, size);
    }
    // The five writes are separate. If one fails, the keys before it hold new values and the rest
    // keep their old ones.
    writeOrThrow(preferences.setDouble(xKey, bounds->x()), xKey);
    writeOrThrow(preferences.setDouble(yKey, bounds->y()), yKey);
    writeOrThrow(preferences.setDouble(widthKey, bounds->width()), widthKey);
    writeOrThrow(preferences.setDouble(heightKey, bounds->height()), heightKey);
    writeOrThrow(preferences.setBool(isMaximizedKey, maximized), isMaximizedKey);
}

QCoro::Task<> WindowStateService::flushPendingSave()
{
    if (!m_timerHeld)
        co_return;
    m_pendingSaveTimer->stop();
    m_timerHeld = false;
    // Nothing of the service is touched after this point.
    co_await save();
}

void WindowStateService::dispose()
{
    if (m_pendingSaveTimer)
        m_pendingSaveTimer->stop();
    m_timerHeld = false;
}

// All four numbers are needed; with any one absent there is nothing to restore, whatever the
// maximized flag says.
std::optional<QRectF> WindowStateService::readStoredBounds() const
{
    const std::optional<double> x = m_preferences.getDouble(xKey);
    const std::optional<double> y = m_preferences.getDouble(yKey);
    const std::optional<double> width = m_preferences.getDouble(widthKey);
    const std::optional<double> height = m_preferences.getDouble(heightKey);
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRectF(*x, *y, *width, *height);
}

// Unusable bounds are replaced by a centred default, which needs a display. Usable bounds without
// any known display are only raised to the minimum size. With displays, they are fitted to the
// best match, or replaced by the default on the first display when they touch none.
std::optional<QRectF> WindowStateService::validateBounds(
    const QRectF& stored, const QList<QRectF>& displays)
{
    if (!isUsableBounds(stored)) {
        if (displays.isEmpty())
            return std::nullopt;
        return centeredDefaultBounds(displays.first());
    }
    if (displays.isEmpty()) {
        return QRectF(stored.x(), stored.y(), std::max(stored.width(), minimumWidth),
            std::max(stored.height(), minimumHeight));
    }
    const std::optional<qsizetype> target = selectTargetDisplay(stored, displays);
    if (!target)
        return centeredDefaultBounds(displays.first());
    return clampToBounds(stored, displays.at(*target));
}

// Infinite sizes would pass the tests against zero, hence the finiteness checks. Negative origins
// are accepted, as displays left of or above the main one have them.
bool WindowStateService::isUsableBounds(const QRectF& bounds)
{
    return std::isfinite(bounds.x()) && std::isfinite(bounds.y()) && std::isfinite(bounds.width())
        && std::isfinite(bounds.height()) && bounds.width() > 0 && bounds.height() > 0;
}

std::optional<qsizetype> WindowStateService::selectTargetDisplay(
    const QRectF& stored, const QList<QRectF>& displays)
{
    const double centerX = stored.x() + stored.width() / 2;
    const double centerY = stored.y() + stored.height() / 2;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const QRectF& display = displays.at(i);
        // The far edges are excluded so that adjoining displays never both claim a centre: with
        // one from 0 to 1920 and the next from 1920, a centre at 1920 belongs to the second.
        if (display.left() <= centerX && centerX < display.left() + display.width()
            && display.top() <= centerY && centerY < display.top() + display.height()) {
            return i;
        }
    }

    // The centre lies on no display, so the largest overlap decides. A window from 1900 to 2700 on
    // a lone display ending at 1920 still overlaps it by 20 and selects it. Merely touching gives
    // area 0 and selects nothing; on a tie the earlier display stays.
    std::optional<qsizetype> best;
    double bestArea = 0;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const QRectF& display = displays.at(i);
        const double width = std::min(stored.x() + stored.width(), display.x() + display.width())
            - std::max(stored.x(), display.x());
        const double height = std::min(stored.y() + stored.height(), display.y() + display.height())
            - std::max(stored.y(), display.y());
        const double area = width > 0 && height > 0 ? width * height : 0;
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

QRectF WindowStateService::centeredDefaultBounds(const QRectF& display)
{
    const double width = fitExtent(defaultWidth, minimumWidth, display.width());
    const double height = fitExtent(defaultHeight, minimumHeight, display.height());
    // Half of the spare room goes on each side: a width of 1000 on a 1920 display starting at 0
    // gives x = 460.
    return QRectF(display.x() + (display.width() - width) / 2,
        display.y() + (display.height() - height) / 2, width, height);
}

QRectF WindowStateService::clampToBounds(const QRectF& stored, const QRectF& display)
{
    // The size is settled first because the range of allowed origins depends on it.
    const double width = fitExtent(stored.width(), minimumWidth, display.width());
    const double height = fitExtent(stored.height(), minimumHeight, display.height());
    return QRectF(fitOrigin(stored.x(), display.x(), display.width(), width),
        fitOrigin(stored.y(), display.y(), display.height(), height), width, height);
}

} // namespace veloran
