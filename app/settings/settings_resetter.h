#pragma once

#include "app/app_core_export.h"
#include "app/common/settings_group.h"
#include "app/common/settings_reset_target.h"

#include <array>
#include <memory>
#include <qcoro/qcorotask.h>

namespace veloran {

class KeyboardShortcutsController;
class ResourcesMenuSettingsController;
class ThemeController;
class WebResourcesSettingsController;

// An action that undoes one group reset while the group is still at its factory defaults.
using SettingsUndo = std::function<QCoro::Task<>()>;

// Resets one settings group, with an undo, or every group, across the five controllers. Made
// anew for each use (a widget finds its controllers with settingsResetterOf()); it holds only
// references to the controllers, which outlive it and every undo it hands out.
class VELORAN_APP_CORE_EXPORT SettingsResetter
{
public:
    SettingsResetter(ThemeController* themeController,
        SettingsResetTarget* pdfNavigationSettingsController,
        WebResourcesSettingsController* webResourcesSettingsController,
        ResourcesMenuSettingsController* resourcesMenuSettingsController,
        KeyboardShortcutsController* keyboardShortcutsController);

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
    static QCoro::Task<> runUndo(
        std::shared_ptr<SettingsResetTarget> target, SettingsRestore restore);

    Targets m_targets;
};

} // namespace veloran
