/*
 * Hides a control's tooltip a set time after the pointer enters, using an event filter and a
 * single-shot timer. The control is the parent, so the helper is destroyed with it.
 */
#include "app/widgets/auto_dismiss_tooltip.h"

#include "app/widgets/app_theme.h"

#include <QEvent>
#include <QToolTip>
#include <QWidget>

namespace veloran {

AutoDismissTooltip::AutoDismissTooltip(QWidget* control, const QString& message)
    : QObject(control)
    , m_control(control)
    , m_message(message)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AutoDismissTooltip::dismissAll);
    control->setToolTip(message);
    control->installEventFilter(this);
}

void AutoDismissTooltip::setMessage(const QString& message)
{
    m_message = message;
    if (m_control)
        m_control->setToolTip(message);
}

bool AutoDismissTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control) {
        if (event->type() == QEvent::Enter) {
            const AppTheme& theme = appThemeOf(m_control);
            const int show = theme.tooltipShowDurationMs.value_or(0);
            // Counting starts at the enter event, so the wait is added: 2000 + 5000 gives 7000 ms.
            // With no show time the timer never starts.
            if (show > 0)
                m_timer.start(theme.tooltipWaitDurationMs.value_or(0) + show);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            // A timer left running could hide another control's tip, because hideText() acts on
            // whichever is showing.
            m_timer.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

void AutoDismissTooltip::dismissAll()
{
    if (m_control)
        QToolTip::hideText();
}

} // namespace veloran
