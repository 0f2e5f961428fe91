#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/magnifier/widgets/magnifying_glass_content.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace veloran {

class MagnifyingGlass;
class MagnifyingGlassAreaKey;
class MagnifyingGlassCursor;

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
    // `cursor` goes to each glass made.
    MagnifyingGlassOverlay(QWidget* window, std::optional<int> tipKey,
        MagnifyingGlassAreaKey* areaKey, MagnifyingGlassContentBuilder contentBuilder,
        std::shared_ptr<MagnifyingGlassCursor> cursor);
    ~MagnifyingGlassOverlay() override;

    std::optional<int> tipKey() const { return m_tipKey; }
    // Null while there is no area to magnify.
    MagnifyingGlass* glass() const;
    void setContentBuilder(MagnifyingGlassContentBuilder contentBuilder);

signals:
    // Escape asked to turn the glass off; queued, so the key event ends before the owner
    // removes this overlay.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleAreaCheck();
    void checkArea();
    bool handleKey(QKeyEvent* event);
    void watchArea();

    QPointer<QWidget> m_window;
    std::optional<int> m_tipKey;
    std::shared_ptr<MagnifyingGlassCursor> m_cursor;
    QPointer<MagnifyingGlassAreaKey> m_areaKey;
    MagnifyingGlassContentBuilder m_contentBuilder;
    QPointer<QWidget> m_watchedArea;
    std::optional<QRectF> m_areaRect;
    QPointer<MagnifyingGlass> m_glass;
    CoalescedCall m_checkCall {this, [this] { checkArea(); }};
};

} // namespace veloran
