/*
 * Calls a widget back when one of five settings controllers changes, whichever controllers are in
 * reach from the widget's present place. It watches the widget's own events, and on each new
 * parent or show it drops its old connections and looks the controllers up again. Nothing is
 * connected at construction; that waits for the first such event or call of lookUp().
 */
#include "app/controllers/settings_change_follower.h"

#include "app/controllers/pdf_navigation_settings_controller.h"
#include "app/controllers/pdf_navigation_settings_scope.h"
#include "app/controllers/resources_menu_settings_controller.h"
#include "app/controllers/resources_menu_settings_scope.h"
#include "app/controllers/theme_controller.h"
#include "app/controllers/theme_controller_scope.h"
#include "app/controllers/web_resources_settings_controller.h"
#include "app/controllers/web_resources_settings_scope.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/keyboard_shortcuts_scope.h"

#include <QEvent>
#include <QWidget>

namespace veloran {

SettingsChangeFollower::SettingsChangeFollower(
    QWidget* widget, std::function<void()> onChange, std::function<void()> onLookup)
    : QObject(widget)
    , widget_(widget)
    , onChange_(std::move(onChange))
    , onLookup_(std::move(onLookup))
{
    // The widget is also this object's parent, so the filter and the connections end with it.
    widget->installEventFilter(this);
}

bool SettingsChangeFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_
        && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        lookUp();
    // The event is only observed; returning true would keep it from the widget.
    return false;
}

void SettingsChangeFollower::lookUp()
{
    // Without this, each show would add another set of connections, and after three shows one
    // change would call onChange_ three times.
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
    connections_.clear();
    // Generic so that each controller keeps its own type, which the pointer to its changed signal
    // needs. A controller that was not found is skipped. onChange_ is called unchecked and so must
    // not be empty, unlike onLookup_.
    auto follow = [this](auto* controller) {
        if (controller)
            connections_.append(connect(controller,
                &std::remove_pointer_t<decltype(controller)>::changed, this,
                [this] { onChange_(); }));
    };
    follow(WidgetScope<ThemeControllerScope, ThemeController>::find(widget_));
    follow(WidgetScope<PdfNavigationSettingsScope, PdfNavigationSettingsController>::find(widget_));
    follow(WidgetScope<WebResourcesSettingsScope, WebResourcesSettingsController>::find(widget_));
    follow(WidgetScope<ResourcesMenuSettingsScope, ResourcesMenuSettingsController>::find(widget_));
    follow(KeyboardShortcutsScope::maybeOf(widget_));
    if (onLookup_)
        onLookup_();
}

} // namespace veloran
