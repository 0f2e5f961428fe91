#include "app/widgets/first_frame_watch.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace veloran {

void FirstFrameWatch::runAfterFirstFrame(QWidget* widget, std::function<void()> run)
{
    new FirstFrameWatch(widget, std::move(run));
}

FirstFrameWatch::FirstFrameWatch(QWidget* widget, std::function<void()> run)
    : QObject(widget)
    , m_widget(widget)
    , m_run(std::move(run))
{
    // Builders usually put the widget into its tree right after making it.
    QMetaObject::invokeMethod(this, &FirstFrameWatch::watch, Qt::QueuedConnection);
}

void FirstFrameWatch::watch()
{
    if (m_finishing)
        return;
    QWidget* top = m_widget->window();
    if (top != m_top) {
        if (m_top)
            m_top->removeEventFilter(this);
        m_top = top;
        m_top->installEventFilter(this);
    }
    QWindow* window = top->windowHandle();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window)
            m_window->installEventFilter(this);
    }
    // Already on screen: the frame that shows this widget's tree, whether or not one is due.
    if (m_window && m_window->isExposed())
        top->update();
}

bool FirstFrameWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        // Showing makes the native window; a new parent may mean another window.
        if (watched == m_top)
            watch();
        break;
    case QEvent::Expose:
        // Ask for a frame rather than trust that exposing drew one.
        if (watched == m_window && m_window->isExposed() && m_top)
            m_top->update();
        break;
    case QEvent::UpdateRequest:
        // The window draws its dirty widgets while handling this event.
        if (watched == m_top && m_window && m_window->isExposed())
            finishSoon();
        break;
    default:
        break;
    }
    return false;
}

void FirstFrameWatch::finishSoon()
{
    if (m_finishing)
        return;
    m_finishing = true;
    // After the frame in hand has been drawn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_top)
                m_top->removeEventFilter(this);
            if (m_window)
                m_window->removeEventFilter(this);
            const std::function<void()> run = std::move(m_run);
            deleteLater();
            run();
        },
        Qt::QueuedConnection);
}

} // namespace veloran
