/*
 * Walks from the widget up through its parents, gathers the controllers listed in their properties
 * and connects each one's changed() to this object's own. The constructor only installs the event
 * filter, so nothing is connected until the widget is shown or reparented, or lookUp() is called.
 * Every lookup first drops the connections of the one before, so repeated lookups do not pile up.
 */
#include "app/widgets/settings_change_follower.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/settings_scope.h"

#include <QEvent>
#include <QMetaMethod>
#include <QSet>
#include <QWidget>

namespace veloran {

SettingsChangeFollower::SettingsChangeFollower(QWidget* widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
}

bool SettingsChangeFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget
        && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        lookUp();
    return false;
}

void SettingsChangeFollower::lookUp()
{
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    // The nearest controller of each settings scope, as `of` would find it.
    QSet<QString> seen;
    const QMetaMethod forward = QMetaMethod::fromSignal(&SettingsChangeFollower::changed);
    for (const QWidget* w = m_widget; w; w = w->parentWidget()) {
        const QVariantMap followed = w->property(followedSettingsProperty).toMap();
        for (auto it = followed.cbegin(); it != followed.cend(); ++it) {
            QObject* controller = it.value().value<QObject*>();
            // The walk goes outwards, so the first controller under a name is the nearest; a null
            // one does not claim the name.
            if (!controller || seen.contains(it.key()))
                continue;
            seen.insert(it.key());
            const int changed = controller->metaObject()->indexOfSignal("changed()");
            if (changed >= 0) {
                m_connections.append(connect(controller, controller->metaObject()->method(changed),
                    this, forward, Qt::UniqueConnection));
            }
        }
    }
    if (KeyboardShortcutsController* shortcuts = KeyboardShortcutsScope::maybeOf(m_widget))
        m_connections.append(connect(shortcuts, &KeyboardShortcutsController::changed, this,
            &SettingsChangeFollower::changed));
    // Emitted last, so connections that a listener hands to keep() join the fresh list and last
    // until the next lookup.
    emit lookedUp();
}

} // namespace veloran
