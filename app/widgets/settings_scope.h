#pragma once

#include "app/widgets/widget_scope.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace veloran {

// The message with which a settings scope's `of` fails when no scope is found.
inline std::string missingSettingsScopeMessage(const QString& scope)
{
    return QStringLiteral(
        "%1.of() called with a context that does not contain a %1.\n"
        "No %1 ancestor could be found starting from the context that was passed to "
        "%1.of(). This usually happens when the widget requesting the controller is not "
        "a descendant of the %1 installed in main.")
        .arg(scope)
        .toStdString();
}

// The property under which a widget lists the settings controllers attached to it, by scope
// name, for SettingsChangeFollower: a QVariantMap of QObject pointers.
inline constexpr const char* followedSettingsProperty = "veloran.followedSettings";

// Hands a settings controller down the widget tree. `Scope` names itself with the static
// members `propertyName` and `scopeName`. A controller that is a QObject with a `changed()`
// signal is also listed for SettingsChangeFollower.
template<class Scope, class Controller> class SettingsControllerScope
{
public:
    static void attach(QWidget* host, Controller* controller)
    {
        WidgetScope<Scope, Controller>::attach(host, controller);
        if constexpr (std::is_base_of_v<QObject, Controller>) {
            QVariantMap followed = host->property(followedSettingsProperty).toMap();
            followed.insert(QString::fromLatin1(Scope::scopeName),
                QVariant::fromValue(static_cast<QObject*>(controller)));
            host->setProperty(followedSettingsProperty, followed);
        }
    }

    // The controller of the nearest scope at or above `context`; throws std::logic_error
    // naming the scope when there is none.
    static Controller& of(const QWidget* context)
    {
        if (Controller* controller = WidgetScope<Scope, Controller>::find(context))
            return *controller;
        throw std::logic_error(missingSettingsScopeMessage(QString::fromLatin1(Scope::scopeName)));
    }

    // The same, or null when there is none.
    static Controller* maybeOf(const QWidget* context)
    {
        return WidgetScope<Scope, Controller>::find(context);
    }
};

} // namespace veloran
