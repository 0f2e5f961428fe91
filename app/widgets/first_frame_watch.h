#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;

namespace veloran {

// Runs `run` once, after the first frame that `widget`'s window draws once the call is made
// and the window is on screen, on the next turn of the event loop. Follows the widget into
// whichever window it ends up in (a widget is often built before its tree is put into the window).
// Nothing runs once the widget is gone.
class VELORAN_APP_EXPORT FirstFrameWatch : public QObject
{
    Q_OBJECT

public:
    static void runAfterFirstFrame(QWidget* widget, std::function<void()> run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstFrameWatch(QWidget* widget, std::function<void()> run);
    void watch();
    void finishSoon();

    QWidget* m_widget; // the parent
    std::function<void()> m_run;
    QPointer<QWidget> m_top;
    QPointer<QWindow> m_window;
    bool m_finishing = false;
};

} // namespace veloran
