#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/common/settings_group.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace veloran {

class AppActionHandlers;
class AppSearchField;
class SettingsChangeFollower;

// Root destination "Settings": the settings by group, filtered by a search, each changed at
// once through its controller; one reset per group with an "Undo" snack message. It keeps
// no copy of any setting: the cards are rebuilt from the controllers whenever one notifies.
class VELORAN_APP_EXPORT SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget* parent = nullptr);
    ~SettingsPage() override;

    AppSearchField* searchField() const { return m_searchField; }
    // The groups and item titles shown now.
    QList<SettingsGroup> shownGroups() const;
    QStringList shownItemTitles() const;
    QToolButton* resetButton(SettingsGroup group) const;
    // "No settings match your search." when nothing matches; empty otherwise.
    QString noMatchText() const;

    // Rebuilds at once (changes are otherwise applied after the current event).
    void refreshNow();

private:
    struct Item
    {
        QString title;
        QString description;
        char32_t icon;
        std::function<QWidget*(QWidget* parent)> control;

        bool matches(const QString& query) const;
    };
    struct Section
    {
        SettingsGroup group;
        QList<Item> items;
    };

    QList<Section> sections();
    void scheduleRefresh();
    void refresh();
    void handleSearchChanged(const QString& text);
    void clearSearch();
    void resetGroup(SettingsGroup group);
    void updateHandlers();

    AppSearchField* m_searchField;
    QScrollArea* m_scroll;
    QWidget* m_list = nullptr;
    QString m_query;
    AppActionHandlers* m_handlers;
    SettingsChangeFollower* m_follower = nullptr;
    CoalescedCall m_refreshCall {this, [this] { refresh(); }};
};

} // namespace veloran
