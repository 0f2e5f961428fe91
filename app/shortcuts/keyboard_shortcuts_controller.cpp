/*
 * Keeps the user's shortcut lists per action in m_overrides and derives the other answers from
 * them together with the built-in, factory and viewer tables. Reads of effective shortcuts go
 * through index(), which builds lookup tables on first use and caches them, so a change to
 * m_overrides has to drop m_index before the next read. An edit is cleaned by sanitized() and
 * stored by applyShortcuts(); then notify() emits the signal and save() writes the complete
 * override set as JSON. The notices about withheld shortcuts follow the same ownership rules as
 * the effective lists.
 */
#include "app/shortcuts/keyboard_shortcuts_controller.h"

#include "engine/async.h"
#include "platform/preferences_store.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <stdexcept>

namespace veloran {

namespace {

using ShortcutTable = std::array<QList<AppShortcut>, appActionCount>;

// Filled once, on first use, and kept for the life of the program, so references into it stay
// valid. Slots are placed by indexOf(), and lookups must use the same position.
const ShortcutTable& lockedTable()
{
    static const ShortcutTable table = [] {
        ShortcutTable t;
        for (const AppAction action : allAppActions())
            t[static_cast<size_t>(indexOf(action))] = lockedShortcuts(action);
        return t;
    }();
    return table;
}

const ShortcutTable& factoryTable()
{
    static const ShortcutTable table = [] {
        ShortcutTable t;
        for (const AppAction action : allAppActions())
            t[static_cast<size_t>(indexOf(action))] = factoryShortcuts(action);
        return t;
    }();
    return table;
}

// These shortcuts are left out of the dispatch map in index() but stay in its other tables, so
// they still show up as conflicts.
const ShortcutTable& viewerTable()
{
    static const ShortcutTable table = [] {
        ShortcutTable t;
        for (const AppAction action : allAppActions())
            t[static_cast<size_t>(indexOf(action))] = viewerShortcuts(action);
        return t;
    }();
    return table;
}

const QList<AppShortcut>& lockedOf(AppAction action)
{
    return lockedTable()[static_cast<size_t>(indexOf(action))];
}

const QList<AppShortcut>& factoryOf(AppAction action)
{
    return factoryTable()[static_cast<size_t>(indexOf(action))];
}

// Distinct shortcuts in first-occurrence order without the action's own built-in ones; none
// for an action whose shortcuts the user may not change.
std::optional<QList<AppShortcut>> sanitized(AppAction action, const QList<AppShortcut>& shortcuts)
{
    if (!isCustomizable(action))
        return std::nullopt;
    // With L built in, [A, L, A, B] becomes [A, B]. An empty result is still a list, meaning the
    // action has no replaceable shortcuts, and differs from the nullopt that refuses the change.
    const QList<AppShortcut>& locked = lockedOf(action);
    QList<AppShortcut> cleaned;
    for (const AppShortcut& shortcut : shortcuts) {
        if (!cleaned.contains(shortcut) && !locked.contains(shortcut))
            cleaned.append(shortcut);
    }
    return cleaned;
}

// The first other action of an overlapping section that has the shortcut built in.
std::optional<AppAction> lockedOwner(AppAction action, const AppShortcut& shortcut)
{
    const AppActionSection section = actionSection(action);
    for (const AppAction other : allAppActions()) {
        if (other != action && overlaps(section, actionSection(other))
            && lockedOf(other).contains(shortcut)) {
            return other;
        }
    }
    return std::nullopt;
}

} // namespace

// The derived tables behind the read methods. The two arrays are addressed by indexOf(action); the
// two hashes map a combination back to its actions, with `dispatch` lacking viewer-handled
// shortcuts and sorted by section rank.
struct KeyboardShortcutsController::ShortcutIndex
{
    ShortcutTable editable;
    ShortcutTable all;
    QHash<AppShortcut, QList<AppAction>> byShortcut;
    QHash<AppShortcut, QList<AppAction>> dispatch;
};

ShortcutOverrides KeyboardShortcutsController::readInitialOverrides(
    const PreferencesStore& preferences)
{
    ShortcutOverrides overrides;
    const std::optional<QString> stored = preferences.getString(overridesKey);
    if (!stored)
        return overrides;
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    const auto json = nlohmann::ordered_json::parse(stored->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return overrides;
    for (const auto& [name, value] : json.items()) {
        const std::optional<AppAction> action = actionFromId(QString::fromStdString(name));
        // Skipping an unknown id or a value that is not an array affects that entry alone; the
        // remaining entries are still read.
        if (!action || !value.is_array())
            continue;
        QList<AppShortcut> shortcuts;
        for (const auto& element : value) {
            if (const std::optional<AppShortcut> shortcut = AppShortcut::fromJson(element))
                shortcuts.append(*shortcut);
        }
        if (std::optional<QList<AppShortcut>> cleaned = sanitized(*action, shortcuts))
            overrides.set(*action, std::move(*cleaned));
    }
    return overrides;
}

KeyboardShortcutsController::KeyboardShortcutsController(
    const ShortcutOverrides& overrides, PreferencesStore* preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    // Cleans again because the caller may pass any set. A list equal to the factory one stays an
    // override here, whereas restoreOverrides() drops it.
    for (const auto& [action, shortcuts] : overrides) {
        if (std::optional<QList<AppShortcut>> cleaned = sanitized(action, shortcuts))
            m_overrides.set(action, std::move(*cleaned));
    }
}

// Defined here because the unique_ptr can destroy ShortcutIndex only where that type is complete.
KeyboardShortcutsController::~KeyboardShortcutsController() = default;

// Returns the cached index or builds it. The reference dies with the next reset of m_index, so it
// must not be held across a change. The helpers used while building must not call index()
// themselves: m_index is still null then, and the calls would recurse without end.
const KeyboardShortcutsController::ShortcutIndex& KeyboardShortcutsController::index() const
{
    if (m_index)
        return *m_index;
    auto index = std::make_unique<ShortcutIndex>();
    for (const AppAction action : allAppActions()) {
        const auto i = static_cast<size_t>(indexOf(action));
        index->editable[i] = computeShortcutsFor(action);
        // Replaceable shortcuts come first, so hintFor() shows a built-in one only when no
        // replaceable one is left.
        index->all[i] = index->editable[i] + lockedOf(action);
        const QList<AppShortcut>& viewer = viewerTable()[i];
        for (const AppShortcut& shortcut : index->all[i]) {
            index->byShortcut[shortcut].append(action);
            if (!viewer.contains(shortcut))
                index->dispatch[shortcut].append(action);
        }
    }
    for (QList<AppAction>& actions : index->dispatch) {
        // A higher rank goes first, and the stable sort keeps equal ranks in allAppActions()
        // order: ranks 0, 2, 2 for A, B, C give B, C, A.
        std::stable_sort(actions.begin(), actions.end(), [](AppAction a, AppAction b) {
            return sectionRank(actionSection(a)) > sectionRank(actionSection(b));
        });
    }
    m_index = std::move(index);
    return *m_index;
}

// Ownership is decided in two directions: an override yields to shortcuts built into overlapping
// actions, and factory defaults yield to overrides of overlapping actions. If X and Y overlap and
// the user gave K to X, then Y with the defaults [K, J] ends up with [J]. Two overrides holding
// the same shortcut both keep it, and conflictsFor() reports them.
QList<AppShortcut> KeyboardShortcutsController::computeShortcutsFor(AppAction action) const
{
    QList<AppShortcut> effective;
    if (const QList<AppShortcut>* override = m_overrides.find(action)) {
        for (const AppShortcut& shortcut : *override) {
            if (!lockedOwner(action, shortcut))
                effective.append(shortcut);
        }
    } else {
        for (const AppShortcut& shortcut : factoryOf(action)) {
            if (!customizedOwner(action, shortcut))
                effective.append(shortcut);
        }
    }
    return effective;
}

// Looks at the stored override lists, not the effective ones, which lets index() use it while it
// is still being built.
std::optional<AppAction> KeyboardShortcutsController::customizedOwner(
    AppAction action, const AppShortcut& shortcut) const
{
    const AppActionSection section = actionSection(action);
    for (const auto& [other, shortcuts] : m_overrides) {
        if (other != action && overlaps(section, actionSection(other))
            && shortcuts.contains(shortcut)) {
            return other;
        }
    }
    return std::nullopt;
}

QList<AppShortcut> KeyboardShortcutsController::shortcutsFor(AppAction action) const
{
    return index().editable[static_cast<size_t>(indexOf(action))];
}

QList<AppShortcut> KeyboardShortcutsController::allShortcutsFor(AppAction action) const
{
    return index().all[static_cast<size_t>(indexOf(action))];
}

QList<AppAction> KeyboardShortcutsController::actionsDispatchedBy(const AppShortcut& shortcut) const
{
    // An unknown combination gives an empty list.
    return index().dispatch.value(shortcut);
}

QList<AppAction> KeyboardShortcutsController::conflictsFor(
    AppAction action, const AppShortcut& shortcut) const
{
    QList<AppAction> conflicts;
    const AppActionSection section = actionSection(action);
    // Built-in and viewer-handled shortcuts count as well, since byShortcut is filled from the
    // full lists.
    for (const AppAction other : index().byShortcut.value(shortcut)) {
        if (other != action && overlaps(section, actionSection(other)))
            conflicts.append(other);
    }
    return conflicts;
}

// Such shortcuts stay in the stored override and are only withheld from the effective list. An
// action without an override has none.
QList<AppShortcut> KeyboardShortcutsController::suppressedShortcutsFor(AppAction action) const
{
    QList<AppShortcut> suppressed;
    if (const QList<AppShortcut>* override = m_overrides.find(action)) {
        for (const AppShortcut& shortcut : *override) {
            if (lockedOwner(action, shortcut))
                suppressed.append(shortcut);
        }
    }
    return suppressed;
}

bool KeyboardShortcutsController::isCustomized(AppAction action) const
{
    return m_overrides.contains(action);
}

bool KeyboardShortcutsController::isAtFactoryDefaults() const
{
    return m_overrides.isEmpty();
}

ShortcutOverrides KeyboardShortcutsController::overrides() const
{
    return m_overrides;
}

QString KeyboardShortcutsController::hintFor(AppAction action, const QString& text) const
{
    const QList<AppShortcut>& all = index().all[static_cast<size_t>(indexOf(action))];
    if (all.isEmpty())
        return text;
    return text + QStringLiteral(" (") + all.first().label() + QLatin1Char(')');
}

QCoro::Task<> KeyboardShortcutsController::setShortcuts(
    AppAction action, QList<AppShortcut> shortcuts)
{
    // An unchanged list, or an action that is not customizable, causes neither a signal nor a
    // write.
    if (!applyShortcuts(action, shortcuts))
        co_return;
    notify();
    co_await save();
}

QCoro::Task<> KeyboardShortcutsController::assignShortcut(
    AppAction action, AppShortcut shortcut, std::optional<AppShortcut> replaced)
{
    // One change and one write for the whole move, so a failed write cannot leave the
    // combination taken from the others but not given to `action`.
    bool changed = false;
    // conflictsFor() returns its own list, so the loop is unaffected when applyShortcuts() drops
    // the index. An action that has the shortcut built in keeps it, because only its replaceable
    // list is edited.
    for (const AppAction other : conflictsFor(action, shortcut)) {
        QList<AppShortcut> kept = shortcutsFor(other);
        kept.removeAll(shortcut);
        changed |= applyShortcuts(other, kept);
    }
    // Read after the loop because taking the shortcut from others can give this action a default
    // back. If its default K was withheld by another override, the list is now [K] again, and
    // appending K gives [K, K], which cleaning reduces to [K].
    QList<AppShortcut> list = shortcutsFor(action);
    const qsizetype at = replaced ? list.indexOf(*replaced) : -1;
    // With [A, B], replacing A by C gives [C, B]. If A is not in the list, C goes to the end.
    if (at >= 0)
        list[at] = shortcut;
    else
        list.append(shortcut);
    changed |= applyShortcuts(action, list);
    if (!changed)
        co_return;
    notify();
    co_await save();
}

// Stores the cleaned list as an override, or removes the override when the list equals the factory
// one. It neither emits nor saves, so callers can group several changes and must call notify() and
// save() afterwards.
bool KeyboardShortcutsController::applyShortcuts(
    AppAction action, const QList<AppShortcut>& shortcuts)
{
    const std::optional<QList<AppShortcut>> cleaned = sanitized(action, shortcuts);
    if (!cleaned)
        return false;
    const QList<AppShortcut>* override = m_overrides.find(action);
    // Without an override the comparison uses the effective list. Say the defaults are [K, J] and
    // K is withheld: applying [J] changes nothing, while applying [K, J] counts as a change and
    // takes K back below.
    const QList<AppShortcut> current = override ? *override : shortcutsFor(action);
    if (*cleaned == current)
        return false;
    if (*cleaned == factoryOf(action)) {
        m_overrides.remove(action);
        takeBackFactoryShortcuts(action);
    } else {
        m_overrides.set(action, *cleaned);
    }
    m_index.reset(); // the next read sees this change
    return true;
}

QCoro::Task<> KeyboardShortcutsController::resetAction(AppAction action)
{
    // The factory list makes applyShortcuts() remove the override and reclaim the defaults from
    // overlapping actions.
    co_await setShortcuts(action, factoryOf(action));
}

QCoro::Task<> KeyboardShortcutsController::resetToFactoryDefaults()
{
    if (m_overrides.isEmpty())
        co_return;
    co_await restoreOverrides({});
}

// Takes the given lists as they are, without moving shortcuts between actions, and notifies and
// writes even when the result equals the previous state.
QCoro::Task<> KeyboardShortcutsController::restoreOverrides(ShortcutOverrides overrides)
{
    m_overrides.clear();
    for (const auto& [action, shortcuts] : overrides) {
        std::optional<QList<AppShortcut>> cleaned = sanitized(action, shortcuts);
        if (cleaned && *cleaned != factoryOf(action))
            m_overrides.set(action, std::move(*cleaned));
    }
    notify();
    co_await save();
}

// Removes this action's defaults from overlapping overrides, since customizedOwner() would
// otherwise go on withholding them. An override that thereby equals its own factory list is
// removed, and that action then reclaims its defaults in turn. For example, if A reclaims K from
// B's override [K, J] and B's default is [J], B's override goes and J is taken from the overrides
// overlapping B. The recursion ends because each deeper call follows the removal of one override
// and none are added.
void KeyboardShortcutsController::takeBackFactoryShortcuts(AppAction action)
{
    const QList<AppShortcut>& defaults = factoryOf(action);
    const AppActionSection section = actionSection(action);
    for (const AppAction other : m_overrides.actions()) {
        const QList<AppShortcut>* override = m_overrides.find(other);
        // A nested call may already have removed an override that is still named in the list being
        // walked, hence the null check.
        if (other == action || !override || !overlaps(section, actionSection(other)))
            continue;
        QList<AppShortcut> kept;
        for (const AppShortcut& shortcut : *override) {
            if (!defaults.contains(shortcut))
                kept.append(shortcut);
        }
        // Nothing was taken, so this override is left as it is.
        if (kept.size() == override->size())
            continue;
        if (kept == factoryOf(other)) {
            m_overrides.remove(other);
            takeBackFactoryShortcuts(other);
        } else {
            m_overrides.set(other, std::move(kept));
        }
    }
}

// Lists each shortcut that computeShortcutsFor() drops, together with the action that holds it.
// The last field is true when an override lost to a built-in shortcut and false when a default
// lost to an override. Both methods must follow the same rules.
QList<ShortcutUpdateNotice> KeyboardShortcutsController::updateNotices() const
{
    QList<ShortcutUpdateNotice> notices;
    for (const AppAction action : allAppActions()) {
        if (const QList<AppShortcut>* override = m_overrides.find(action)) {
            for (const AppShortcut& shortcut : *override) {
                if (const std::optional<AppAction> holder = lockedOwner(action, shortcut))
                    notices.append({shortcut, *holder, action, true});
            }
        } else {
            for (const AppShortcut& shortcut : factoryOf(action)) {
                if (const std::optional<AppAction> holder = customizedOwner(action, shortcut))
                    notices.append({shortcut, *holder, action, false});
            }
        }
    }
    return notices;
}

// Stores the ids of all current notices, not just the new ones, so a notice that disappears and
// later returns is new again. With [a, b] stored and [b, c] current, it stores [b, c] and returns
// c. A failed write is only reported, and the new notices are still returned.
QList<ShortcutUpdateNotice> KeyboardShortcutsController::takeNewUpdateNotices()
{
    const QList<ShortcutUpdateNotice> notices = updateNotices();
    const QStringList notified = m_preferences->getStringList(notifiedKey).value_or(QStringList());
    QStringList ids;
    for (const ShortcutUpdateNotice& notice : notices)
        ids.append(notice.id());
    if (ids != notified && !m_preferences->setStringList(notifiedKey, ids))
        reportUncaughtError(QStringLiteral("Could not store %1").arg(notifiedKey));
    QList<ShortcutUpdateNotice> fresh;
    for (qsizetype i = 0; i < notices.size(); ++i) {
        if (!notified.contains(ids[i]))
            fresh.append(notices[i]);
    }
    return fresh;
}

void KeyboardShortcutsController::notify()
{
    // Dropped before the signal so that listeners reading at once see the new state;
    // restoreOverrides() relies on this reset.
    m_index.reset();
    emit changed();
}

// Writes the stored lists, including shortcuts currently withheld, so they can take effect again
// once no built-in one claims them. With no overrides the key is removed. The exception is held by
// the task and reaches whoever awaits it.
QCoro::Task<> KeyboardShortcutsController::save()
{
    bool written = false;
    if (m_overrides.isEmpty()) {
        written = m_preferences->remove(overridesKey);
    } else {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        for (const auto& [action, shortcuts] : m_overrides) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const AppShortcut& shortcut : shortcuts)
                list.push_back(shortcut.toJson());
            json[actionId(action).toStdString()] = std::move(list);
        }
        written = m_preferences->setString(overridesKey, QString::fromStdString(json.dump()));
    }
    if (!written)
        throw std::runtime_error("Could not store settings.keyboardShortcuts");
    co_return;
}

} // namespace veloran
