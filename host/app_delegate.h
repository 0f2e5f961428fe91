#pragma once

#include "host/host_export.h"
#include "host/termination_controller.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace veloran {

class AppMenuChannel;

// The application's delegate: the menu actions that reach the application logic and the
// termination path that every exit request takes.
class VELORAN_HOST_EXPORT AppDelegate : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Ends the event loop once the exit is allowed; QCoreApplication::quit by default.
        std::function<void()> quit;
        std::chrono::milliseconds exitWatchdog = TerminationController::defaultWatchdog;
    };

    explicit AppDelegate(QObject* parent = nullptr);
    explicit AppDelegate(Options options, QObject* parent = nullptr);

    // The window that menu actions bring forward and that closes once the exit is allowed.
    void setWindow(QWidget* window) { m_window = window; }
    QWidget* window() const { return m_window; }
    // Menu actions send nothing while there is no registered channel.
    void setAppMenuChannel(AppMenuChannel* channel) { m_appMenuChannel = channel; }
    TerminationController& termination() { return m_termination; }

public slots:
    void showAboutDialog();
    void showSettings();
    void showUserManual();
    // Window close, Quit, termination signals and the session's end all land here.
    void requestTermination();
    // The window has closed on the user's request; the exit gate decides what follows.
    void windowClosed();

private:
    void sendMenuAction(const QString& method);
    void terminate();

    std::function<void()> m_quit;
    QPointer<QWidget> m_window;
    AppMenuChannel* m_appMenuChannel = nullptr;
    TerminationController m_termination;
};

} // namespace veloran
