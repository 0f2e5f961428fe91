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

    std::optional<AppShortcut> recorded() const { return recorded_; }
    bool canSave() const { return verdict_.canSave; }
    QString messageText() const;
    QString recordedText() const;
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    void handleKeyEvent(QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void close(const std::optional<AppShortcut>& result);

    QPointer<KeyboardShortcutsController> controller_;
    AppAction action_;
    std::optional<AppShortcut> replaced_;
    QPointer<OverlayRoute> route_;
    std::optional<AppShortcut> recorded_;
    ShortcutRecorderVerdict verdict_;
    QLabel* recordedLabel_;
    QLabel* message_;
    QPushButton* cancel_;
    QPushButton* save_;
};

// Shows the recorder over the navigator of `context`; completes with the saved combination,
// or none when cancelled, dismissed or without a navigator.
VELORAN_APP_EXPORT QCoro::Task<std::optional<AppShortcut>> showShortcutRecorderDialog(
    QWidget* context, KeyboardShortcutsController* controller, AppAction action,
    std::optional<AppShortcut> replaced);

} // namespace veloran
