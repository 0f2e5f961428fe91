/*
 * Gives a control a tooltip and hides it after a time set by the theme. An event filter on the
 * control starts a single-shot timer when the pointer enters and stops it when the pointer leaves
 * or the control hides. The control is the QObject parent, so it deletes the helper.
 */
#include "app/controls/auto_dismiss_tooltip.h"

#include "app/theme/app_theme.h"

#include <QEvent>
#include <QToolTip>
#include <QWidget>

namespace veloran {

AutoDismissTooltip::AutoDismissTooltip(QWidget* control, const QString& message)
    : QObject(control), control_(control), message_(message)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AutoDismissTooltip::dismissAll);
    control->setToolTip(message);
    control->installEventFilter(this);
}

void AutoDismissTooltip::setMessage(const QString& message)
{
    message_ = message;
    if (control_)
        control_->setToolTip(message);
}

bool AutoDismissTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == control_) {
        if (event->type() == QEvent::Enter) {
            const AppTheme& theme = appThemeOf(control_);
            const int show = theme.tooltipShowDurationMs.value_or(0);
            // The timer starts on entry and so includes the wait: 500 of waiting and 1500 of
            // showing give 2000 ms. With no show time it is not started.
            if (show > 0)
                timer_.start(theme.tooltipWaitDurationMs.value_or(0) + show);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            timer_.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

void AutoDismissTooltip::dismissAll()
{
    if (control_)
        QToolTip::hideText();
}

} // namespace veloran
