#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_shortcut.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace veloran {

class AppActionHandlers;

// Turns key presses into actions. One application-wide event filter sees every key event at
// its first stop (the window) before any widget: it forms the shortcut, asks the controller
// which actions it dispatches (most specific first) and runs the newest live handler of the
// first action that has one. A handled key never reaches the focused widget; releases are
// never handled. While a focused text field is being edited, the combinations it uses for
// typing and editing (`isReservedForText`) are left to it.
//
// The dispatcher is a child of `host` and is found by the AppActionHandlers below host.
class VELORAN_APP_EXPORT AppActionDispatcher : public QObject
{
    Q_OBJECT

public:
    AppActionDispatcher(KeyboardShortcutsController* controller, QWidget* host);
    ~AppActionDispatcher() override;

    // The dispatcher above `context`, or null.
    static AppActionDispatcher* maybeOf(const QWidget* context);

    KeyboardShortcutsController* controller() const { return m_controller; }

    // Whether a focused text field keeps the combination for itself: editing keys (arrows,
    // Home, End, paging, Backspace, Delete) with any modifiers; anything without Command or
    // Control; the Control text-editing letters; Command with the clipboard letters.
    static bool isReservedForText(const AppShortcut& shortcut);

    enum class Mode {
        run, // run the handler (on a press, or on a repeat of a repeatable action)
        query // only answer whether the key would be handled
    };
    // One key event as the filter sees it; true when it is handled.
    bool handleKeyEvent(const QKeyEvent& event, Mode mode = Mode::run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class AppActionHandlers;

    QPointer<KeyboardShortcutsController> m_controller;
    QPointer<QWidget> m_host;
    // In registration order; the last is the newest.
    QList<AppActionHandlers*> m_handlers;
};

} // namespace veloran
