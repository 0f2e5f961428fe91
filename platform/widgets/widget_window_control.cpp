/*
 * Drives one top-level widget through a guarded pointer and turns that widget's events into
 * signals. Setters act on the widget directly, and the move, resize, state and close events that
 * follow come back through the event filter, so a change made here and one made by the user are
 * signalled alike. Leaving a window state goes through one helper that clears a single bit. The
 * two tasks throw when the window is gone, while the plain methods quietly do nothing.
 */
#include "platform/widgets/widget_window_control.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

namespace veloran {

namespace {

// Widgets take whole pixels, so each side goes to the nearest one: 799.6 x 600.4 becomes 800 x
// 600.
QSize toSize(const QSizeF& size)
{
    return QSize(qRound(size.width()), qRound(size.height()));
}

// Called from coroutine bodies, so the exception is kept in the task and reaches whoever awaits
// it.
void throwIfGone(const QWidget* window)
{
    if (!window)
        throw std::runtime_error("The application window no longer exists.");
}

} // namespace

WidgetWindowControl::WidgetWindowControl(QWidget* window, QObject* parent)
    : WindowControl(parent)
    , m_window(window)
{
    // A null window is accepted: no filter is installed, and later calls behave as they do for a
    // window that is gone.
    if (window)
        window->installEventFilter(this);
}

QCoro::Task<> WidgetWindowControl::initialize()
{
    throwIfGone(m_window);
    // Makes this function a coroutine; without it the check above would throw straight into the
    // caller instead of failing the task.
    co_return;
}

QCoro::Task<> WidgetWindowControl::waitUntilReadyToShow(ShowOptions options)
{
    throwIfGone(m_window);
    // Creating the native window is synchronous in Qt; the caller still resumes from the
    // event loop, never from inside this call.
    m_window->winId();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The event loop ran during the wait and may have destroyed the window, so the earlier check
    // no longer holds.
    throwIfGone(m_window);

    // The special states go first, so that the size applies to the normal window; centring comes
    // last because it is computed from the size just set.
    if (isFullScreen())
        leaveFullScreen();
    if (isMaximized())
        unmaximize();
    if (isMinimized())
        restore();
    if (options.size)
        setSize(*options.size);
    if (options.center)
        center();
}

void WidgetWindowControl::setSize(const QSizeF& size)
{
    if (m_window)
        m_window->resize(toSize(size));
}

void WidgetWindowControl::center()
{
    if (!m_window)
        return;
    const QScreen* screen = m_window->screen();
    if (!screen)
        return;
    // The available area leaves out panels and docks. With an area of 1920 x 1040 at (0, 40), a
    // 1000 x 700 window goes to x = 460 and y = 40 + 170 = 210.
    const QRect area = screen->availableGeometry();
    const QSize size = m_window->size();
    m_window->setGeometry(area.x() + (area.width() - size.width()) / 2,
        area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

void WidgetWindowControl::setMinimumSize(const QSizeF& size)
{
    if (m_window)
        m_window->setMinimumSize(toSize(size));
}

QRectF WidgetWindowControl::bounds() const
{
    return m_window ? QRectF(m_window->geometry()) : QRectF();
}

void WidgetWindowControl::setBounds(const QRectF& bounds)
{
    if (!m_window)
        return;
    m_window->setGeometry(
        qRound(bounds.x()), qRound(bounds.y()), qRound(bounds.width()), qRound(bounds.height()));
}

QRectF WidgetWindowControl::normalBounds() const
{
    if (!m_window)
        return {};
    // Qt keeps the geometry a maximised or full-screen window returns to.
    const QRect normal = m_window->normalGeometry();
    // An invalid rectangle means Qt has no normal geometry to offer, so the current one is used.
    return normal.isValid() ? QRectF(normal) : QRectF(m_window->geometry());
}

void WidgetWindowControl::setBoundsFrameFirst(const QRectF& bounds)
{
    if (!m_window)
        return;
    // resize() sets the client area and move() the frame's corner; setGeometry() would put the
    // client area's corner there, with the title bar above it.
    m_window->resize(qRound(bounds.width()), qRound(bounds.height()));
    // A window's position is its frame's: the window manager puts the title bar there.
    m_window->move(qRound(bounds.x()), qRound(bounds.y()));
}

QPointF WidgetWindowControl::position() const
{
    return bounds().topLeft();
}

QSizeF WidgetWindowControl::size() const
{
    return bounds().size();
}

bool WidgetWindowControl::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

void WidgetWindowControl::maximize()
{
    // setWindowState, unlike showMaximized, leaves a hidden window hidden.
    if (m_window)
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
}

void WidgetWindowControl::unmaximize()
{
    clearState(Qt::WindowMaximized);
}

bool WidgetWindowControl::isFullScreen() const
{
    return m_window && m_window->isFullScreen();
}

void WidgetWindowControl::leaveFullScreen()
{
    clearState(Qt::WindowFullScreen);
}

bool WidgetWindowControl::isMinimized() const
{
    return m_window && m_window->isMinimized();
}

void WidgetWindowControl::restore()
{
    clearState(Qt::WindowMinimized);
}

void WidgetWindowControl::show()
{
    if (m_window)
        m_window->show();
}

void WidgetWindowControl::focus()
{
    if (!m_window)
        return;
    // Raising changes just the stacking order; the keyboard focus has to be asked for separately.
    m_window->raise();
    m_window->activateWindow();
}

void WidgetWindowControl::close()
{
    if (m_window)
        m_window->close();
}

bool WidgetWindowControl::isVisible() const
{
    return m_window && m_window->isVisible();
}

bool WidgetWindowControl::eventFilter(QObject* watched, QEvent* event)
{
    // Once the window is gone m_window is null, which no watched object equals, so the code below
    // can use the pointer.
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Move:
        emit moved();
        break;
    case QEvent::Resize:
        emit resized();
        break;
    case QEvent::WindowStateChange: {
        // The event carries the old state; the new one is read from the window, which Qt has
        // already updated.
        const bool was
            = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized;
        const bool is = m_window->windowState() & Qt::WindowMaximized;
        // Going from Maximized to Maximized | Minimized leaves the bit set, so neither signal is
        // sent.
        if (is && !was)
            emit maximized();
        else if (was && !is)
            emit unmaximized();
        break;
    }
    case QEvent::Close:
        emit closeRequested();
        break;
    default:
        break;
    }
    // The filter observes without consuming, so the window still handles each event itself.
    return false;
}

void WidgetWindowControl::clearState(Qt::WindowState state)
{
    // The other bits are kept: clearing FullScreen from Maximized | FullScreen leaves Maximized. A
    // state that is not set causes no call at all.
    if (m_window && (m_window->windowState() & state))
        m_window->setWindowState(m_window->windowState() & ~state);
}

} // namespace veloran
