#pragma once

#include "app/app_export.h"
#include "app/controllers/settings_group.h"
#include "app/controllers/settings_reset_target.h"
#include "app/controllers/settings_scope.h"

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>

class QWidget;

namespace veloran {

class KeyboardShortcutsController;
class ResourcesMenuSettingsController;
class ThemeController;
class WebResourcesSettingsController;

// An action that undoes one group reset while the group is still at its factory defaults.
using SettingsUndo = std::function<QCoro::Task<>()>;

// The reader settings controller as the resetter sees it. The root application attaches it
// beside the reader's own settings scope.
class PdfNavigationSettingsResetScope
    : public SettingsControllerScope<PdfNavigationSettingsResetScope, SettingsResetTarget>
{
public:
    static constexpr const char* propertyName = "veloran.pdfNavigationSettingsResetScope";
    static constexpr const char* scopeName = "PdfNavigationSettingsScope";
};

// Resets one settings group, with an undo, or every group, across the five controllers. Made
// anew for each use; it holds only references to the controllers, which outlive it and every
// undo it hands out.
class VELORAN_APP_EXPORT SettingsResetter
{
public:
    SettingsResetter(ThemeController* themeController,
                     SettingsResetTarget* pdfNavigationSettingsController,
                     WebResourcesSettingsController* webResourcesSettingsController,
                     ResourcesMenuSettingsController* resourcesMenuSettingsController,
                     KeyboardShortcutsController* keyboardShortcutsController);

    // The resetter over the controllers of the scopes above `context`; throws
    // std::logic_error naming the first scope that is missing.
    static SettingsResetter of(const QWidget* context);
    // None when a scope is missing, for widgets that may stand outside the settings screens.
    static std::optional<SettingsResetter> maybeOf(const QWidget* context);

    bool isAtFactoryDefaults(SettingsGroup group) const;
    bool isEverythingAtFactoryDefaults() const;

    // Resets the group and answers its undo, which restores the values saved before the
    // reset only while the group is still at its factory defaults.
    QCoro::Task<SettingsUndo> reset(SettingsGroup group) const;
    // Resets, one after the other in group order, the groups that are not at their defaults.
    QCoro::Task<> resetAll() const;

private:
    using Targets = std::array<std::shared_ptr<SettingsResetTarget>, allSettingsGroups.size()>;

    static QCoro::Task<SettingsUndo> resetGroup(Targets targets, SettingsGroup group);
    static QCoro::Task<> resetEveryGroup(Targets targets);
    static QCoro::Task<> runUndo(std::shared_ptr<SettingsResetTarget> target,
                                 SettingsRestore restore);

    Targets m_targets;
};

} // namespace veloran
