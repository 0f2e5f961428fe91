#pragma once

#include "app/app_export.h"
#include "app/controls/magnifier/magnifying_glass_content.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class QWidget;

namespace veloran {

class MagnifyingGlass;
class MagnifyingGlassAreaKey;

// The magnifying glass over a window while it is on: follows the magnifiable area (a glass
// exists only while the area is shown with a size) and closes on Escape, unless a dialog or
// popover lies above the window or the focus is in an editable text. Removing the overlay
// removes the glass; what the glass keeps (magnification, diameter, tips) stays for the run.
class VELORAN_APP_EXPORT MagnifyingGlassOverlay : public QObject
{
    Q_OBJECT

public:
    // `window` is the widget the glass covers and lays out in; the glass's widgets are its
    // children. `tipKey` names the page, so each page keeps its own tip.
    MagnifyingGlassOverlay(QWidget* window, std::optional<int> tipKey,
        std::function<void()> onClose, MagnifyingGlassAreaKey* areaKey,
        MagnifyingGlassContentBuilder contentBuilder);
    ~MagnifyingGlassOverlay() override;

    std::optional<int> tipKey() const { return m_tipKey; }
    // Null while there is no area to magnify.
    MagnifyingGlass* glass() const;
    void setContentBuilder(MagnifyingGlassContentBuilder contentBuilder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleAreaCheck();
    void checkArea();
    bool handleKey(QKeyEvent* event);
    void watchArea();

    QPointer<QWidget> m_window;
    std::optional<int> m_tipKey;
    std::function<void()> m_onClose;
    QPointer<MagnifyingGlassAreaKey> m_areaKey;
    MagnifyingGlassContentBuilder m_contentBuilder;
    QPointer<QWidget> m_watchedArea;
    std::optional<QRectF> m_areaRect;
    QPointer<MagnifyingGlass> m_glass;
    bool m_checkScheduled = false;
};

} // namespace veloran
