#pragma once

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "host/host_export.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <Qt>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace veloran {

class BinaryMessenger;

// The "veloran/magnifying_glass_cursor" channel: the application reports where the lens of its
// magnifying glass is ("setLens", "clearLens") and the host shows the lens's cursors where the
// application's own widgets do not: over web views, and the two diagonal resize cursors on the
// rim everywhere. On Qt the cursor is the window's: the host sets it while the pointer is where
// it decides, and takes it back elsewhere. Events are never swallowed: the application's glass
// lies above the web views and needs them. GUI thread only.
class VELORAN_HOST_EXPORT LensCursorChannel : public QObject
{
    Q_OBJECT

public:
    static const QString channelName;

    // Points of the host view, origin top left.
    struct Lens
    {
        double x = 0;
        double y = 0;
        double radius = 0;
        double frameWidth = 0;
        double margin = 0;

        friend bool operator==(const Lens&, const Lens&) = default;
    };
    enum class PointerEvent { move, press, release, drag };

    // `hostView` is the engine view the lens is given in.
    explicit LensCursorChannel(QWidget* hostView, QObject* parent = nullptr);
    ~LensCursorChannel() override;

    void registerWith(BinaryMessenger* messenger);
    // Whether the web views are covered (the lens cursor is silent then); empty: never.
    void setCoveredSource(std::function<bool()> covered) { m_covered = std::move(covered); }

    const std::optional<Lens>& lens() const { return m_lens; }
    // The cursor the host shows, if any, for a pointer at `p` (host view points).
    static std::optional<Qt::CursorShape> cursorFor(
        const Lens& lens, QPointF p, bool overWebView, PointerEvent event);
    static Qt::CursorShape resizeCursor(double angle);
    // Whether a visible web view of `window` lies under `windowPoint`.
    static bool isOverVisibleWebView(const QWidget* window, QPoint windowPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<MethodResult> handleCall(MethodCall call);
    void setLens(std::optional<Lens> lens);
    void release();

    QPointer<QWidget> m_hostView;
    std::optional<MethodChannel> m_channel;
    std::optional<Lens> m_lens;
    std::function<bool()> m_covered;
    // The window whose cursor the host set, to give it back.
    QPointer<QWidget> m_cursorWindow;
};

} // namespace veloran
