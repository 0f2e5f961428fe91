#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class Clock;
class ClockTimer;

class DisplayList;
class PreferencesStore;
class WindowControl;

// The window as the placement logic sees it. Rectangles are in the window control's logical
// desktop coordinates (left, top, width, height; y grows downwards).
class VELORAN_APP_CORE_EXPORT WindowStateWindowAdapter
{
public:
    virtual ~WindowStateWindowAdapter() = default;

    virtual QCoro::Task<> setBounds(QRectF bounds) = 0;
    // The bounds' top left for the frame's (the title bar on the display), their size for
    // the client area. By default, setBounds.
    virtual QCoro::Task<> setBoundsFrameFirst(QRectF bounds) { return setBounds(bounds); }
    virtual QCoro::Task<> maximize() = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    // The frame the window has when not maximised; none when the platform cannot tell.
    virtual QCoro::Task<std::optional<QRectF>> getNormalBounds() = 0;
    virtual QCoro::Task<QPointF> getPosition() = 0;
    virtual QCoro::Task<QSizeF> getSize() = 0;
};

// The usable area of every display, in the order the display list gives them.
class VELORAN_APP_CORE_EXPORT WindowDisplayBoundsProvider
{
public:
    virtual ~WindowDisplayBoundsProvider() = default;

    virtual QCoro::Task<QList<QRectF>> getAvailableDisplayBounds() = 0;
};

// The window-control plug-in behind the adapter; its normal bounds are those the window has,
// or returns to when maximised.
class VELORAN_APP_CORE_EXPORT WindowControlStateAdapter : public WindowStateWindowAdapter
{
public:
    explicit WindowControlStateAdapter(std::shared_ptr<WindowControl> window);

    QCoro::Task<> setBounds(QRectF bounds) override;
    QCoro::Task<> setBoundsFrameFirst(QRectF bounds) override;
    QCoro::Task<> maximize() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<std::optional<QRectF>> getNormalBounds() override;
    QCoro::Task<QPointF> getPosition() override;
    QCoro::Task<QSizeF> getSize() override;

private:
    std::shared_ptr<WindowControl> m_window;
};

// The displays plug-in behind the provider: each display's visible area, or its full size at
// the origin when it reports no visible area.
class VELORAN_APP_CORE_EXPORT DisplayListBoundsProvider : public WindowDisplayBoundsProvider
{
public:
    explicit DisplayListBoundsProvider(std::shared_ptr<DisplayList> displays);

    QCoro::Task<QList<QRectF>> getAvailableDisplayBounds() override;

private:
    std::shared_ptr<DisplayList> m_displays;
};

struct WindowRestoreState
{
    QRectF bounds; // already validated against the displays
    bool isMaximized = false;
    // The stored bounds were moved onto the display: the frame goes at the bounds' top left,
    // so that the title bar is on the display too.
    bool placeFrame = false;

    bool operator==(const WindowRestoreState&) const = default;
};

// Saves the window's placement to the preferences (debounced) and restores it at start-up,
// moved and shrunk onto a display that exists now. Lives on the GUI thread.
class VELORAN_APP_CORE_EXPORT WindowStateService
{
public:
    static constexpr double minimumWidth = 512;
    static constexpr double minimumHeight = 512;
    static constexpr double defaultWidth = 1024;
    static constexpr double defaultHeight = 768;
    static constexpr std::chrono::milliseconds defaultSaveDebounce {400};

    static const QString xKey;
    static const QString yKey;
    static const QString widthKey;
    static const QString heightKey;
    static const QString isMaximizedKey;

    // `preferences` must outlive the service and every save it started; the save timer
    // comes from `clock` (none: the real one).
    WindowStateService(PreferencesStore& preferences,
        std::shared_ptr<WindowStateWindowAdapter> windowAdapter,
        std::shared_ptr<WindowDisplayBoundsProvider> displayBoundsProvider,
        std::chrono::milliseconds saveDebounce = defaultSaveDebounce, Clock* clock = nullptr);
    ~WindowStateService();

    WindowStateService(const WindowStateService&) = delete;
    WindowStateService& operator=(const WindowStateService&) = delete;

    // The stored placement fitted to today's displays; none when nothing complete is stored
    // or nothing usable remains of it.
    QCoro::Task<std::optional<WindowRestoreState>> restore();
    // Applies restore() to the window; false when there was nothing to apply.
    QCoro::Task<bool> restoreAndApply();

    // Saves once the window has been still for the debounce time.
    void scheduleSave();
    // Writes the five keys now. A preferences write that fails throws and skips the rest.
    // The task does not need the service to stay alive.
    QCoro::Task<> save();
    // Saves now if a save was ever scheduled since the last flush; otherwise nothing.
    QCoro::Task<> flushPendingSave();
    void dispose();

    bool hasPendingSaveTimer() const { return m_timerHeld; }

    // Placement arithmetic, exposed for tests. `displays` are usable areas in list order.
    // Unusable bounds (a non-finite value, or a width or height not above 0) are refused
    // before anything else: with no display there is then nothing to restore.
    static std::optional<QRectF> validateBounds(
        const QRectF& stored, const QList<QRectF>& displays);
    static bool isUsableBounds(const QRectF& bounds);
    // The display holding the centre (left and top edges inclusive), else the one with the
    // largest overlap (the earlier on a tie); none without any overlap.
    static std::optional<qsizetype> selectTargetDisplay(
        const QRectF& stored, const QList<QRectF>& displays);
    static QRectF centeredDefaultBounds(const QRectF& display);
    static QRectF clampToBounds(const QRectF& stored, const QRectF& display);

private:
    static QCoro::Task<> saveWith(
        PreferencesStore& preferences, std::shared_ptr<WindowStateWindowAdapter> window);
    std::optional<QRectF> readStoredBounds() const;

    PreferencesStore& m_preferences;
    std::shared_ptr<WindowStateWindowAdapter> m_windowAdapter;
    std::shared_ptr<WindowDisplayBoundsProvider> m_displayBoundsProvider;
    std::chrono::milliseconds m_saveDebounce;
    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_pendingSaveTimer;
    // A save was scheduled and not flushed; a fired timer still counts, so a close right
    // after a save writes the final placement once more.
    bool m_timerHeld = false;
};

} // namespace veloran
