#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/app_shortcut.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcorotask.h>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace veloran {

class KeyboardShortcutsController;
class OverlayRoute;

// What saving a recorded combination would do, and whether it may be saved.
struct ShortcutRecorderVerdict
{
    std::optional<QString> message;
    bool isError = false;
    bool canSave = false;
    // Other actions lose the combination on saving ("Reassign" instead of "Save").
    bool reassigns = false;
};

// The small modal dialog in which one shortcut of an action is entered. It takes every key
// while it is the current route; Enter saves, Escape cancels, anything else is recorded.
class VELORAN_APP_EXPORT ShortcutRecorderDialog : public QWidget
{
    Q_OBJECT

public:
    ShortcutRecorderDialog(KeyboardShortcutsController* controller, AppAction action,
        std::optional<AppShortcut> replaced, OverlayRoute* route, QWidget* parent);

    // Why the combination can never be a shortcut, or none.
    static std::optional<QString> refusalFor(const AppShortcut& shortcut);
    static ShortcutRecorderVerdict verdictFor(const KeyboardShortcutsController& controller,
        AppAction action, const std::optional<AppShortcut>& replaced,
        const std::optional<AppShortcut>& recorded);

    std::optional<AppShortcut> recorded() const { return m_recorded; }
    bool canSave() const { return m_verdict.canSave; }
    QString messageText() const;
    QString recordedText() const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    void handleKeyEvent(QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void close(const std::optional<AppShortcut>& result);

    QPointer<KeyboardShortcutsController> m_controller;
    AppAction m_action;
    std::optional<AppShortcut> m_replaced;
    QPointer<OverlayRoute> m_route;
    std::optional<AppShortcut> m_recorded;
    ShortcutRecorderVerdict m_verdict;
    QLabel* m_recordedLabel;
    QLabel* m_message;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

// Shows the recorder over the navigator of `context`; completes with the saved combination,
// or none when cancelled, dismissed or without a navigator.
VELORAN_APP_EXPORT QCoro::Task<std::optional<AppShortcut>> showShortcutRecorderDialog(
    QWidget* context, KeyboardShortcutsController* controller, AppAction action,
    std::optional<AppShortcut> replaced);

} // namespace veloran
