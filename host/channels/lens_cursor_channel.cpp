/*
 * Chooses the window's cursor around a lens whose geometry arrives over a method channel.
 * handleCall() stores or clears m_lens; an application-wide event filter then passes each relevant
 * mouse event to cursorFor() and applies the answer to the host view's window. m_cursorWindow
 * remembers where a cursor was set, so that release() can take it back when the pointer leaves,
 * the web views are covered or the lens is cleared.
 */
#include "host/channels/lens_cursor_channel.h"

#include <QApplication>
#include <QCborMap>
#include <QMouseEvent>
#include <QWebEngineView>
#include <QWidget>
#include <cmath>
#include <numbers>

namespace veloran {

const QString LensCursorChannel::channelName = QStringLiteral("veloran/magnifying_glass_cursor");

namespace {

// Accepts integers as well as doubles, because a whole coordinate may be encoded either way;
// anything else, including a missing key, gives nullopt.
std::optional<double> number(const QCborMap& arguments, const char* key)
{
    const QCborValue value = arguments.value(QLatin1String(key));
    if (!value.isDouble() && !value.isInteger())
        return std::nullopt;
    const double v = value.toDouble();
    // Not a number the lens can stand on: refused like a missing one.
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// Searches the widget tree depth first. A hidden widget ends its branch, and child windows are
// skipped because they are not part of this window's surface. Only visibility and geometry count,
// not which sibling is stacked on top.
bool webViewAt(const QWidget* widget, QPoint windowPoint, const QWidget* window)
{
    if (!widget->isVisible())
        return false;
    if (qobject_cast<const QWebEngineView*>(widget)) {
        // The point is mapped from the top window into the view's own coordinates, since rect()
        // starts at 0,0. The search does not descend into a web view's children.
        return widget->rect().contains(widget->mapFrom(window, windowPoint));
    }
    for (const QObject* child : widget->children()) {
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isWindow()
            && webViewAt(static_cast<const QWidget*>(child), windowPoint, window))
            return true;
    }
    return false;
}

} // namespace

LensCursorChannel::LensCursorChannel(QWidget* hostView, QObject* parent)
    : QObject(parent)
    , m_hostView(hostView)
{
    // Installed on the application, so moves are seen whichever widget receives them, including
    // those lying above the web views.
    qApp->installEventFilter(this);
}

LensCursorChannel::~LensCursorChannel()
{
    qApp->removeEventFilter(this);
    release();
    // The handler refers to this object; the messenger may outlive it.
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

void LensCursorChannel::registerWith(BinaryMessenger* messenger)
{
    m_channel.emplace(channelName, messenger);
    m_channel->setMethodCallHandler(
        [this](MethodCall call) { return handleCall(std::move(call)); });
}

QCoro::Task<MethodResult> LensCursorChannel::handleCall(MethodCall call)
{
    if (call.method == QLatin1String("clearLens")) {
        setLens(std::nullopt);
        co_return MethodResult::success();
    }
    if (call.method != QLatin1String("setLens"))
        co_return MethodResult::notImplemented();
    // Arguments that are not a map become an empty one, so each lookup below fails and the call
    // ends in BAD_ARGUMENTS.
    const QCborMap arguments = call.arguments.isMap() ? call.arguments.toMap() : QCborMap();
    const auto x = number(arguments, "x");
    const auto y = number(arguments, "y");
    const auto radius = number(arguments, "radius");
    const auto frameWidth = number(arguments, "frameWidth");
    const auto margin = number(arguments, "margin");
    // All five numbers are required. On refusal the previous lens stays in force.
    if (!x || !y || !radius || !frameWidth || !margin)
        co_return MethodResult::error(
            QStringLiteral("BAD_ARGUMENTS"), QStringLiteral("No lens given."));
    setLens(Lens {*x, *y, *radius, *frameWidth, *margin});
    co_return MethodResult::success();
}

void LensCursorChannel::setLens(std::optional<Lens> lens)
{
    // A new lens changes the cursor only at the next mouse event; clearing it gives the cursor
    // back immediately.
    m_lens = lens;
    if (!m_lens)
        release();
}

void LensCursorChannel::release()
{
    if (m_cursorWindow)
        m_cursorWindow->unsetCursor();
    m_cursorWindow = nullptr;
}

// Takes radians as atan2 gives them and rounds to the nearest eighth of a turn. The mask folds
// opposite directions together, since both share one cursor: 2.0 rad is 2.55 octants, rounds to 3
// and gives SizeBDiagCursor, while π and −π (4 and −4) both become 0.
Qt::CursorShape LensCursorChannel::resizeCursor(double angle)
{
    // With y pointing down: octants 1 and −3 run north-west to south-east, 3 and −1
    // north-east to south-west.
    const int octant = int(std::lround(angle / (std::numbers::pi / 4))) & 3;
    switch (octant) {
    case 0:
        return Qt::SizeHorCursor;
    case 1:
        return Qt::SizeFDiagCursor;
    case 2:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeBDiagCursor;
    }
}

std::optional<Qt::CursorShape> LensCursorChannel::cursorFor(
    const Lens& lens, QPointF p, bool overWebView, PointerEvent event)
{
    const double dx = p.x() - lens.x;
    const double dy = p.y() - lens.y;
    const double d = std::hypot(dx, dy);
    // The margin widens the rim on both sides. With radius 50, frameWidth 4 and margin 3, the rim
    // runs from 47 to 57: beyond 57 there is no cursor, below 47 is the lens's inside.
    if (d > lens.radius + lens.frameWidth + lens.margin)
        return std::nullopt;
    const bool onRim = d >= lens.radius - lens.margin;
    const double angle = std::atan2(dy, dx);
    if (overWebView) {
        if (onRim)
            return resizeCursor(angle);
        return event == PointerEvent::press || event == PointerEvent::drag ? Qt::ClosedHandCursor
                                                                           : Qt::OpenHandCursor;
    }
    // Over the application's own widgets only the diagonals are the host's.
    const Qt::CursorShape rim = resizeCursor(angle);
    // With the same lens, an offset of (35, 35) is 49.5 away at 45 degrees and gives
    // SizeFDiagCursor; (50, 0) is also on the rim but horizontal, so nothing is returned.
    if (onRim && (rim == Qt::SizeFDiagCursor || rim == Qt::SizeBDiagCursor))
        return rim;
    return std::nullopt;
}

bool LensCursorChannel::isOverVisibleWebView(const QWidget* window, QPoint windowPoint)
{
    return window && webViewAt(window, windowPoint, window);
}

// Returns false on every path, so the event goes on to its receiver.
bool LensCursorChannel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress
        && type != QEvent::MouseButtonRelease)
        return false;
    // Non-widget objects pass through an application-wide filter too; the check makes the cast
    // below valid.
    if (!m_lens || !m_hostView || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    QWidget* window = m_hostView->window();
    if (target->window() != window)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    PointerEvent kind = PointerEvent::move;
    if (type == QEvent::MouseButtonPress) {
        // Other buttons leave the current cursor untouched.
        if (mouse->button() != Qt::LeftButton)
            return false;
        kind = PointerEvent::press;
    } else if (type == QEvent::MouseButtonRelease) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        kind = PointerEvent::release;
    } else if (mouse->buttons() & Qt::LeftButton) {
        kind = PointerEvent::drag;
    }
    std::optional<Qt::CursorShape> shape;
    // While covered, the shape stays empty and the branch below releases the cursor.
    if (!m_covered || !m_covered()) {
        const QPointF global = mouse->globalPosition();
        // Two coordinate systems are needed: the web view search works in window points, the lens
        // in host view points.
        const QPoint windowPoint = window->mapFromGlobal(global.toPoint());
        const QPointF p = m_hostView->mapFromGlobal(global);
        shape = cursorFor(*m_lens, p, isOverVisibleWebView(window, windowPoint), kind);
    }
    if (shape) {
        // Skips setting a shape already shown, as moves arrive in quick succession.
        if (!m_cursorWindow || m_cursorWindow->cursor().shape() != *shape)
            window->setCursor(*shape);
        m_cursorWindow = window;
    } else {
        release();
    }
    return false;
}

} // namespace veloran
