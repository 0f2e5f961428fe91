#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/app_action_section.h"
#include "app/shortcuts/app_shortcut.h"

#include <QPointer>
#include <QWidget>
#include <functional>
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
        AppActionSection section, const QList<AppAction>& actions, bool expanded,
        std::function<void(bool)> onChanged, QWidget* parent);

    AppActionSection section() const { return section_; }
    bool isExpanded() const { return expanded_; }
    bool showsConflictWarning() const { return conflictWarning_; }
    bool showsSuppressedWarning() const { return suppressedWarning_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppActionSection section_;
    bool expanded_;
    bool conflictWarning_ = false;
    bool suppressedWarning_ = false;
    std::function<void(bool)> onChanged_;
};

// One shortcut as a chip: an optional leading icon, the label and an optional delete button.
class VELORAN_APP_EXPORT KeyboardShortcutChip : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { replaceable, suppressed, locked };

    KeyboardShortcutChip(Kind kind, const AppShortcut& shortcut, bool highlighted,
        std::optional<char32_t> leadingGlyph, const QString& tooltip, QWidget* parent);

    Kind kind() const { return kind_; }
    AppShortcut shortcut() const { return shortcut_; }
    bool isHighlighted() const { return highlighted_; }
    QString tooltipText() const { return tooltip_; }
    QToolButton* deleteButton() const { return delete_; }

    std::function<void()> onPressed;
    std::function<void()> onDeleted;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    AppShortcut shortcut_;
    bool highlighted_;
    QString tooltip_;
    QToolButton* delete_ = nullptr;
};

// Label, shortcut chips and the Restore and Add buttons of one action.
class VELORAN_APP_EXPORT KeyboardShortcutsActionRow : public QWidget
{
    Q_OBJECT

public:
    // `record` asks for a shortcut, replacing the given one or adding one.
    KeyboardShortcutsActionRow(KeyboardShortcutsController* controller, AppAction action,
        const QString& query, const std::optional<AppShortcut>& searchedShortcut,
        std::function<void(std::optional<AppShortcut>)> record, QWidget* parent);

    AppAction action() const { return action_; }
    QList<KeyboardShortcutChip*> chips() const;
    QToolButton* restoreButton() const { return restore_; }
    QToolButton* addButton() const { return add_; }

private:
    AppAction action_;
    QToolButton* restore_ = nullptr;
    QToolButton* add_ = nullptr;
};

} // namespace veloran
