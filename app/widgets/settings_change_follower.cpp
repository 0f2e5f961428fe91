#include "app/widgets/settings_change_follower.h"

#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_resources_settings_controller.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/pdf_navigation_settings_scope.h"
#include "app/widgets/resources_menu_settings_scope.h"
#include "app/widgets/theme_controller_scope.h"
#include "app/widgets/web_resources_settings_scope.h"

#include <QEvent>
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
    auto follow = [this](auto* controller) {
        if (controller)
            m_connections.append(
                connect(controller, &std::remove_pointer_t<decltype(controller)>::changed, this,
                    &SettingsChangeFollower::changed));
    };
    follow(WidgetScope<ThemeControllerScope, ThemeController>::find(m_widget));
    follow(
        WidgetScope<PdfNavigationSettingsScope, PdfNavigationSettingsController>::find(m_widget));
    follow(WidgetScope<WebResourcesSettingsScope, WebResourcesSettingsController>::find(m_widget));
    follow(
        WidgetScope<ResourcesMenuSettingsScope, ResourcesMenuSettingsController>::find(m_widget));
    follow(KeyboardShortcutsScope::maybeOf(m_widget));
    emit lookedUp();
}

} // namespace veloran
