#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/app_action_section.h"
#include "app/shortcuts/app_shortcut.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;

namespace veloran {

class KeyboardShortcutsController;

// The rows of the Keyboard Shortcuts dialog's list. They are rebuilt whenever the list
// changes, so they read the controller once, when made.

// A full-width bar that toggles its section when pressed anywhere.
class VELORAN_APP_EXPORT KeyboardShortcutsSectionHeader : public QWidget
{
    Q_OBJECT

public:
    KeyboardShortcutsSectionHeader(const KeyboardShortcutsController& controller,
        AppActionSection section, const QList<AppAction>& actions, bool expanded, QWidget* parent);

    AppActionSection section() const { return m_section; }
    bool isExpanded() const { return m_expanded; }
    // Asks for the other state, as a press does.
    void toggle();

signals:
    // Pressed, by the pointer or Space/Return: the section should become `expanded`.
    void expandedChangeRequested(bool expanded);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppActionSection m_section;
    bool m_expanded;
    bool m_conflictWarning = false;
    bool m_suppressedWarning = false;
};

// One shortcut as a chip: an optional leading icon, the label and an optional delete button.
class VELORAN_APP_EXPORT KeyboardShortcutChip : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { replaceable, suppressed, locked };

    KeyboardShortcutChip(Kind kind, const AppShortcut& shortcut, bool highlighted,
        std::optional<char32_t> leadingGlyph, const QString& tooltip, QWidget* parent);

    Kind kind() const { return m_kind; }
    AppShortcut shortcut() const { return m_shortcut; }
    bool isHighlighted() const { return m_highlighted; }
    QString tooltipText() const { return m_tooltip; }
    QToolButton* deleteButton() const { return m_delete; }

signals:
    // A click on a replaceable chip: record a new shortcut in its place.
    void pressed();
    // Its remove button was clicked.
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    AppShortcut m_shortcut;
    bool m_highlighted;
    QString m_tooltip;
    QToolButton* m_delete = nullptr;
};

// Label, shortcut chips and the Restore and Add buttons of one action.
class VELORAN_APP_EXPORT KeyboardShortcutsActionRow : public QWidget
{
    Q_OBJECT

public:
    KeyboardShortcutsActionRow(KeyboardShortcutsController* controller, AppAction action,
        const QString& query, const std::optional<AppShortcut>& searchedShortcut, QWidget* parent);

    AppAction action() const { return m_action; }
    QToolButton* restoreButton() const { return m_restore; }
    QToolButton* addButton() const { return m_add; }

signals:
    // The user asks to record a shortcut for the action: replacing `replaced` (a chip was
    // pressed) or adding one (none: the Add button).
    void recordRequested(std::optional<veloran::AppShortcut> replaced);

private:
    AppAction m_action;
    QToolButton* m_restore = nullptr;
    QToolButton* m_add = nullptr;
};

} // namespace veloran
