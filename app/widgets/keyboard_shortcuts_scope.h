#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action.h"
#include "app/widgets/widget_scope.h"

#include <QString>

class QWidget;

namespace veloran {

class KeyboardShortcutsController;

// Hands the run's KeyboardShortcutsController down the widget tree. It sits above the overlay
// layer, so dialogs and popovers find it too. Widgets that read it follow its changed() signal.
class VELORAN_APP_EXPORT KeyboardShortcutsScope
{
public:
    static void attach(QWidget* host, KeyboardShortcutsController* controller);
    static void detach(QWidget* host);

    // Throws std::logic_error when no ancestor carries the scope.
    static KeyboardShortcutsController* of(const QWidget* context);
    // Null when no ancestor carries the scope.
    static KeyboardShortcutsController* maybeOf(const QWidget* context);
    // The controller's hint, or `text` unchanged without a scope.
    static QString hintFor(const QWidget* context, AppAction action, const QString& text);

private:
    struct Tag
    {
        static constexpr const char* propertyName = "veloran.KeyboardShortcutsScope";
    };
    using Scope = WidgetScope<Tag, KeyboardShortcutsController>;
};

} // namespace veloran
