#include "app/shortcuts/widgets/app_action_dispatcher.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/logical_key.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/widgets/widget_scope.h"
#include "engine/async.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace veloran {

namespace {

struct DispatcherTag
{
    static constexpr const char* propertyName = "veloran.AppActionDispatcher";
};
using DispatcherScope = WidgetScope<DispatcherTag, AppActionDispatcher>;

constexpr qint64 textEditingKeys[] = {
    LogicalKey::arrowLeft,
    LogicalKey::arrowRight,
    LogicalKey::arrowUp,
    LogicalKey::arrowDown,
    LogicalKey::home,
    LogicalKey::end,
    LogicalKey::pageUp,
    LogicalKey::pageDown,
    LogicalKey::backspace,
    LogicalKey::deleteKey,
};

// Select all, copy, paste, cut, redo, undo.
constexpr qint64 clipboardKeys[] = {'a', 'c', 'v', 'x', 'y', 'z'};

template<size_t N> bool contains(const qint64 (&keys)[N], qint64 key)
{
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The focus lies in a widget that takes typed text (line and text edits, editable spin and
// combo boxes, a focused field of a web page).
bool isEditingText()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->testAttribute(Qt::WA_InputMethodEnabled)
        && !focus->inputMethodQuery(Qt::ImReadOnly).toBool();
}

void runCallback(const AppActionCallback& callback)
{
    try {
        callback();
    } catch (...) {
        reportUncaughtError(describeException(std::current_exception()));
    }
}

} // namespace

AppActionDispatcher::AppActionDispatcher(KeyboardShortcutsController* controller, QWidget* host)
    : QObject(host)
    , m_controller(controller)
    , m_host(host)
{
    DispatcherScope::attach(host, this);
    QCoreApplication::instance()->installEventFilter(this);
}

AppActionDispatcher::~AppActionDispatcher()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (m_host && DispatcherScope::find(m_host) == this)
        DispatcherScope::detach(m_host);
    const QList<AppActionHandlers*> handlers = m_handlers;
    for (AppActionHandlers* registered : handlers)
        registered->setDispatcher(nullptr);
}

AppActionDispatcher* AppActionDispatcher::maybeOf(const QWidget* context)
{
    return DispatcherScope::find(context);
}

bool AppActionDispatcher::isReservedForText(const AppShortcut& shortcut)
{
    const qint64 key = shortcut.key();
    if (contains(textEditingKeys, key))
        return true;
    if (!shortcut.meta() && !shortcut.control())
        return true;
    // No field here edits text with Super combinations, so they all stay shortcuts.
    return shortcut.meta() && contains(clipboardKeys, key);
}

bool AppActionDispatcher::handleKeyEvent(const QKeyEvent& event, Mode mode)
{
    if (event.type() == QEvent::KeyRelease || !m_controller)
        return false;
    const std::optional<AppShortcut> shortcut
        = AppShortcut::fromQtKey(event.key(), event.modifiers());
    if (!shortcut)
        return false;
    const QList<AppAction> actions = m_controller->actionsDispatchedBy(*shortcut);
    if (actions.isEmpty())
        return false;
    // A native popup (menu, combo box list) lies above every screen, as a route would.
    if (QApplication::activePopupWidget())
        return false;
    if (isEditingText() && isReservedForText(*shortcut))
        return false;

    AppActionHandlers::registerPending();
    // A copy: callbacks may mount or unmount handlers.
    const QList<AppActionHandlers*> handlers = m_handlers;
    for (const AppAction action : actions) {
        for (auto it = handlers.crbegin(); it != handlers.crend(); ++it) {
            AppActionHandlers* registered = *it;
            AppActionCallback callback = registered->callbackFor(action);
            if (!callback)
                continue;
            // Its host may have moved under another dispatcher together with an ancestor.
            if (maybeOf(registered->host()) != this) {
                registered->updateRegistration();
                continue;
            }
            if (mode == Mode::run && (!event.isAutoRepeat() || isRepeatable(action)))
                runCallback(callback);
            return true;
        }
    }
    return false;
}

bool AppActionDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Every key event reaches its window first and then the focused widget and its parents;
    // taking it at the window sees it exactly once.
    if (!watched->isWindowType())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Claiming the override keeps a menu or widget shortcut of the same keys from also running.
    const Mode mode = type == QEvent::ShortcutOverride ? Mode::query : Mode::run;
    if (!handleKeyEvent(*keyEvent, mode))
        return false;
    keyEvent->accept();
    return true;
}

} // namespace veloran
