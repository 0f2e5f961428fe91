/*
 * Ties the shared shortcuts controller to a host widget and finds it again from a context widget,
 * through one tagged WidgetScope. Lookups go through maybeOf(): of() turns a missing controller
 * into an exception, and hintFor() falls back to the plain text.
 */
#include "app/widgets/keyboard_shortcuts_scope.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"

#include <stdexcept>

namespace veloran {

void KeyboardShortcutsScope::attach(QWidget* host, KeyboardShortcutsController* controller)
{
    Scope::attach(host, controller);
}

void KeyboardShortcutsScope::detach(QWidget* host)
{
    Scope::detach(host);
}

KeyboardShortcutsController* KeyboardShortcutsScope::of(const QWidget* context)
{
    // This never returns null, so callers that may live outside the scope use maybeOf().
    if (KeyboardShortcutsController* controller = maybeOf(context))
        return controller;
    throw std::logic_error(
        "KeyboardShortcutsScope.of() called with a context that does not contain a "
        "KeyboardShortcutsScope.\nThis usually happens when the widget requesting the controller "
        "is not a descendant of the KeyboardShortcutsScope installed in main.");
}

KeyboardShortcutsController* KeyboardShortcutsScope::maybeOf(const QWidget* context)
{
    return Scope::find(context);
}

QString KeyboardShortcutsScope::hintFor(
    const QWidget* context, AppAction action, const QString& text)
{
    const KeyboardShortcutsController* controller = maybeOf(context);
    return controller ? controller->hintFor(action, text) : text;
}

} // namespace veloran
