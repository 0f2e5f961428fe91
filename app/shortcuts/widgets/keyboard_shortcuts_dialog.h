#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/app_action_section.h"
#include "app/shortcuts/app_shortcut.h"
#include "app/shortcuts/shortcut_filter.h"
#include "app/widgets/sized_dialog_surface.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>
#include <qcorotask.h>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace veloran {

class AppSearchField;
class KeyboardShortcutsController;
class OverlayRoute;

inline size_t qHash(AppActionSection section, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(section), seed);
}

// The sections left expanded outside a search, kept for the run so the dialog reopens as the
// user left it. Every section starts collapsed.
class VELORAN_APP_EXPORT KeyboardShortcutsDialogSessionState
{
public:
    static void expand(const QSet<AppActionSection>& sections);
    static void setExpanded(AppActionSection section, bool expanded);
    static QSet<AppActionSection> expandedSections();
};

// Lists every action by section with its shortcuts; searches by name or by key combination;
// adds, changes, removes and restores shortcuts through the controller of the
// KeyboardShortcutsScope above it, and follows that controller's changes.
class VELORAN_APP_EXPORT KeyboardShortcutsDialog : public SizedDialogSurface
{
    Q_OBJECT

public:
    KeyboardShortcutsDialog(OverlayRoute* route, QWidget* parent);
    ~KeyboardShortcutsDialog() override;

    AppSearchField* searchField() const { return m_searchField; }
    QToolButton* resetAllButton() const { return m_resetAll; }
    QToolButton* searchByShortcutButton() const { return m_searchByShortcut; }
    // The sections listed now and their actions.
    QList<AppActionSection> listedSections() const;
    QList<AppAction> listedActions() const;
    bool isExpanded(AppActionSection section) const;
    void setExpanded(AppActionSection section, bool expanded);
    void toggleAllSections();
    void toggleSearchByShortcut();
    bool isSearchingByShortcut() const { return m_shortcutMode; }
    bool isWaitingForKeys() const { return m_waitingForKeys; }
    std::optional<AppShortcut> searchedShortcut() const { return m_searchedShortcut; }
    // The text shown when nothing is listed; empty otherwise.
    QString emptyText() const;
    // The list's content; rebuilt on every change.
    QWidget* listContent() const { return m_listContent; }

    // Rebuilds at once (changes are otherwise applied after the current event).
    void refreshNow();

private:
    QList<ShortcutListSection> computeListed() const;
    std::optional<QString> currentSearchKey() const;
    void syncSearchKey();
    void scheduleRefresh();
    void refresh();
    void updateSearchOptions(int count);
    void startWaitingForKeys();
    void stopWaitingForKeys();
    void clearSearch();
    void handleSearchFieldTap();
    void handleSearchKeyEvent(QKeyEvent* event);
    void record(AppAction action, std::optional<AppShortcut> replaced);
    void confirmAndResetAll();

    QPointer<KeyboardShortcutsController> m_controller;
    QPointer<OverlayRoute> m_route;
    AppSearchField* m_searchField;
    QToolButton* m_expandAll;
    QToolButton* m_resetAll;
    QToolButton* m_searchByShortcut;
    QScrollArea* m_scroll;
    QWidget* m_listContent = nullptr;
    QLabel* m_empty;
    bool m_shortcutMode = false;
    bool m_waitingForKeys = false;
    std::optional<AppShortcut> m_searchedShortcut;
    QSet<AppActionSection> m_collapsedDuringSearch;
    std::optional<QString> m_searchKey;
    CoalescedCall m_refreshCall {this, [this] { refresh(); }};
};

// Expands the given sections for this and later openings, then shows the dialog over the
// navigator of `context`; completes when it closes (at once without a navigator).
VELORAN_APP_EXPORT QCoro::Task<> showKeyboardShortcutsDialog(
    QWidget* context, QSet<AppActionSection> expand = {});

} // namespace veloran
