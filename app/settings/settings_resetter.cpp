/*
 * Turns the five settings controllers into one array of reset targets indexed by group number, and
 * runs resets and undos over it. A group reset first saves the current values in a restorer, then
 * resets, and answers an action that puts the saved values back. The public methods only start
 * static coroutines and pass the array by value, so a task does not depend on the short-lived
 * resetter that began it.
 */
#include "app/settings/settings_resetter.h"

#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_resources_settings_controller.h"

namespace veloran {

namespace {

// The keyboard group: its overrides are restored as a whole.
class KeyboardShortcutsResetTarget : public SettingsResetTarget
{
public:
    explicit KeyboardShortcutsResetTarget(KeyboardShortcutsController* controller)
        : m_controller(controller)
    { }

    bool isAtFactoryDefaults() const override { return m_controller->isAtFactoryDefaults(); }

    SettingsRestore restorerForCurrentValues() const override
    {
        // Both are copied to locals so that the returned restorer holds the overrides as they are
        // now and does not refer to this adapter.
        KeyboardShortcutsController* controller = m_controller;
        ShortcutOverrides saved = controller->overrides();
        return [controller, saved] { return controller->restoreOverrides(saved); };
    }

    QCoro::Task<> resetToFactoryDefaults() override
    {
        return m_controller->resetToFactoryDefaults();
    }

private:
    KeyboardShortcutsController* m_controller;
};

// A target the resetter does not own.
std::shared_ptr<SettingsResetTarget> borrowed(SettingsResetTarget* target)
{
    // The empty deleter keeps the controller out of shared ownership: holding this pointer does
    // not extend the controller's life.
    return std::shared_ptr<SettingsResetTarget>(target, [](SettingsResetTarget*) {});
}

} // namespace

// The order of the targets must match the numeric values of SettingsGroup, because every lookup
// uses the group as an index.
SettingsResetter::SettingsResetter(ThemeController* themeController,
    SettingsResetTarget* pdfNavigationSettingsController,
    WebResourcesSettingsController* webResourcesSettingsController,
    ResourcesMenuSettingsController* resourcesMenuSettingsController,
    KeyboardShortcutsController* keyboardShortcutsController)
    : m_targets {
        borrowed(themeController),
        borrowed(pdfNavigationSettingsController),
        borrowed(webResourcesSettingsController),
        borrowed(resourcesMenuSettingsController),
        std::make_shared<KeyboardShortcutsResetTarget>(keyboardShortcutsController),
    }
{ }

bool SettingsResetter::isAtFactoryDefaults(SettingsGroup group) const
{
    return m_targets[std::size_t(group)]->isAtFactoryDefaults();
}

bool SettingsResetter::isEverythingAtFactoryDefaults() const
{
    for (const SettingsGroup group : allSettingsGroups) {
        if (!isAtFactoryDefaults(group))
            return false;
    }
    return true;
}

QCoro::Task<SettingsUndo> SettingsResetter::reset(SettingsGroup group) const
{
    return resetGroup(m_targets, group);
}

QCoro::Task<> SettingsResetter::resetAll() const
{
    return resetEveryGroup(m_targets);
}

QCoro::Task<SettingsUndo> SettingsResetter::resetGroup(Targets targets, SettingsGroup group)
{
    std::shared_ptr<SettingsResetTarget> target = targets[std::size_t(group)];
    // The restorer must be taken before the reset, otherwise it would save the defaults.
    SettingsRestore restore = target->restorerForCurrentValues();
    co_await target->resetToFactoryDefaults();
    // The lambda copies target and restore, and runUndo() takes them by value, so a running undo
    // survives the destruction of the action that started it.
    co_return SettingsUndo([target, restore] { return runUndo(target, restore); });
}

QCoro::Task<> SettingsResetter::resetEveryGroup(Targets targets)
{
    for (const SettingsGroup group : allSettingsGroups) {
        const std::shared_ptr<SettingsResetTarget> target = targets[std::size_t(group)];
        // Groups already at their defaults are skipped, so their controllers are not asked to
        // reset.
        if (!target->isAtFactoryDefaults())
            co_await target->resetToFactoryDefaults();
    }
}

QCoro::Task<> SettingsResetter::runUndo(
    std::shared_ptr<SettingsResetTarget> target, SettingsRestore restore)
{
    // A change made after the reset wins over the undo.
    if (target->isAtFactoryDefaults())
        co_await restore();
}

} // namespace veloran
