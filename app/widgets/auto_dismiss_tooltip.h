#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace veloran {

// Gives a control the application's tooltip and makes sure no tooltip stays up while the
// pointer rests on it: once the pointer has been over the control for the theme's wait plus
// show duration, every tooltip on screen is hidden. Leaving the control stops the count; a
// theme without a show duration leaves a plain tooltip. Lives as long as the control.
class VELORAN_APP_EXPORT AutoDismissTooltip : public QObject
{
    Q_OBJECT

public:
    AutoDismissTooltip(QWidget* control, const QString& message);

    QString message() const { return m_message; }
    void setMessage(const QString& message);
    bool isCounting() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismissAll();

    QPointer<QWidget> m_control;
    QString m_message;
    QTimer m_timer;
};

} // namespace veloran
