/*
 * Records one key combination for an action and hands it back to the awaiting caller.
 * showShortcutRecorderDialog leads to recordWithDialog, which pushes a route and waits; close pops
 * that route with the combination as JSON text, or with an empty value on cancel. Key presses come
 * through ShortcutRecorderKeyCapture into handleKeyEvent, which cancels, saves or replaces
 * recorded_. A new combination or a change in the controller runs refresh, which recomputes
 * verdict_, and the message, the save button and the Enter key all follow that verdict.
 */
#include "app/controls/shortcut_recorder_dialog.h"

#include "app/controls/shortcut_recorder_key_capture.h"
#include "app/navigation/dialog_route.h"
#include "app/navigation/navigator.h"
#include "app/shortcuts/app_action_dispatcher.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/logical_key.h"
#include "app/theme/app_theme.h"
#include "app/theme/typography.h"
#include "engine/async.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

// Looks at the key alone, so these keys are refused with modifiers as well, Control+Tab for
// instance.
bool isReservedKey(qint64 key)
{
    return key == LogicalKey::escape || key == LogicalKey::tab || key == LogicalKey::enter
        || key == LogicalKey::numpadEnter;
}

bool isFunctionKey(qint64 key)
{
    // Relies on f1 to f24 having consecutive values.
    return key >= LogicalKey::f1 && key <= LogicalKey::f24;
}

QString joinedLabels(const QList<AppAction>& actions)
{
    QStringList labels;
    for (AppAction action : actions)
        labels << label(action);
    return labels.join(QStringLiteral(", "));
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // QLabel draws its text in the WindowText role, so the rest of the palette stays as it was.
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Draws the framed box around the recorded combination.
class RecordedBox : public QFrame
{
public:
    explicit RecordedBox(QWidget* parent)
        : QFrame(parent)
    {
        setMinimumWidth(160);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(appThemeOf(this).colorScheme.outline, 1));
        // The pen is centred on the outline, so half a pixel of inset keeps the whole 1 px line
        // inside the widget: at width 160 it runs from 0.5 to 159.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The parameters are passed by value because the coroutine outlives the caller's statement: it is
// suspended for as long as the dialog is open.
QCoro::Task<std::optional<AppShortcut>> recordWithDialog(QPointer<Navigator> navigator,
    KeyboardShortcutsController* controller, AppAction action, std::optional<AppShortcut> replaced)
{
    // If the controller is gone by the time the route builds its content, the dialog receives null
    // and offers nothing to save.
    QPointer<KeyboardShortcutsController> guard(controller);
    auto route = std::make_unique<DialogRoute>(
        [guard, action, replaced](DialogRoute* r, QWidget* parent) -> QWidget* {
            return new ShortcutRecorderDialog(guard, action, replaced, r, parent);
        });
    const QVariant answer = co_await navigator->pushAndWait(std::move(route));
    // Cancelling pops an invalid QVariant, so whatever is not a string counts as no result.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    // The route carries the combination as its stored JSON text.
    const auto json
        = nlohmann::ordered_json::parse(answer.toString().toStdString(), nullptr, false);
    // Parsing runs with exceptions turned off: malformed text yields a discarded value, which
    // becomes none here.
    co_return json.is_discarded() ? std::nullopt : AppShortcut::fromJson(json);
}

} // namespace

ShortcutRecorderDialog::ShortcutRecorderDialog(KeyboardShortcutsController* controller,
    AppAction action, std::optional<AppShortcut> replaced, OverlayRoute* route, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
    , action_(action)
    , replaced_(replaced)
    , route_(route)
{
    setObjectName(QStringLiteral("shortcutRecorderDialog"));
    setFocusPolicy(Qt::StrongFocus);
    const AppTheme& theme = appThemeOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(label(action), this);
    title->setObjectName(QStringLiteral("title"));
    // Plain text keeps a label containing markup characters from being read as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(typeScaleFont(TypeScale::headlineSmall, font()));
    setTextColor(title, theme.colorScheme.onSurface);
    layout->addWidget(title);

    auto* content = new QWidget(this);
    content->setFixedWidth(360);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(16);
    auto* instructions = new QLabel(
        QStringLiteral("Press the new key combination, then Enter to save; Escape cancels."),
        content);
    instructions->setTextFormat(Qt::PlainText);
    instructions->setWordWrap(true);
    setTextColor(instructions, theme.colorScheme.onSurfaceVariant);
    contentLayout->addWidget(instructions);

    auto* box = new RecordedBox(content);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 12, 16, 12);
    recordedLabel_ = new QLabel(box);
    recordedLabel_->setObjectName(QStringLiteral("recorded"));
    recordedLabel_->setTextFormat(Qt::PlainText);
    recordedLabel_->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(recordedLabel_);
    contentLayout->addWidget(box, 0, Qt::AlignHCenter);

    message_ = new QLabel(content);
    message_->setObjectName(QStringLiteral("message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    contentLayout->addWidget(message_);
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("buttonStyle", "text");
    // The buttons take no focus, neither by Tab nor by click; the keyboard works through
    // handleKeyEvent instead.
    cancel_->setFocusPolicy(Qt::NoFocus);
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setProperty("buttonStyle", "filled");
    save_->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(save_, &QPushButton::clicked, this, [this] {
        // canSave implies that recorded_ has a value, since verdictFor returns its default verdict
        // without one.
        if (verdict_.canSave)
            close(recorded_);
    });
    // Shortcuts may change while the dialog is open, which can create or remove a conflict with
    // the recorded combination.
    if (controller_)
        connect(controller_, &KeyboardShortcutsController::changed, this,
            &ShortcutRecorderDialog::refresh);

    // Only while this dialog is on top: a dialog opened over it gets its own keys.
    new ShortcutRecorderKeyCapture(
        [this] { return isVisible() && route_ && route_->isCurrentRoute(); },
        [this](QKeyEvent* event) { handleKeyEvent(event); }, this);
    // Fills the labels and the save button, which have no text until now, and leaves Save disabled
    // as nothing is recorded.
    refresh();
}

std::optional<QString> ShortcutRecorderDialog::refusalFor(const AppShortcut& shortcut)
{
    if (isReservedKey(shortcut.key()))
        return QStringLiteral("Tab, Enter and Escape cannot be used in shortcuts.");
    // Shift alone is not enough: Shift+A is refused, Control+A passes, and F5 passes without a
    // modifier.
    if (!shortcut.meta() && !shortcut.control() && !shortcut.alt()
        && !isFunctionKey(shortcut.key()))
        return QStringLiteral("Hold at least one of ⌘, ⌃ or ⌥ with the key.");
    return std::nullopt;
}

ShortcutRecorderVerdict ShortcutRecorderDialog::verdictFor(
    const KeyboardShortcutsController& controller, AppAction action,
    const std::optional<AppShortcut>& replaced, const std::optional<AppShortcut>& recorded)
{
    ShortcutRecorderVerdict verdict;
    // The default verdict has no message and cannot be saved, which is the state while waiting for
    // keys.
    if (!recorded)
        return verdict;
    const AppShortcut shortcut = *recorded;
    // Combinations that are invalid in themselves are turned away before conflicts are looked up.
    if (const std::optional<QString> refusal = refusalFor(shortcut)) {
        verdict.message = refusal;
        verdict.isError = true;
        return verdict;
    }
    const QList<AppAction> conflicts = controller.conflictsFor(action, shortcut);
    std::optional<AppAction> lockedConflict;
    for (AppAction other : conflicts) {
        // One locked conflict is enough to block saving, because the combination could not be
        // taken away from that action.
        if (lockedShortcuts(other).contains(shortcut)) {
            lockedConflict = other;
            break;
        }
    }
    // Recording the shortcut that is being replaced is allowed: with ⌘K replaced by ⌘K this stays
    // false. When a shortcut is added, replaced is empty and differs from everything, so a ⌘K the
    // action already has is refused.
    const bool alreadyHas
        = replaced != shortcut && controller.allShortcutsFor(action).contains(shortcut);
    verdict.reassigns = !conflicts.isEmpty();
    verdict.canSave = !lockedConflict && !alreadyHas;
    // The order decides which message wins. The first two cases are errors and block saving; the
    // last two only inform, and canSave stays true.
    if (alreadyHas) {
        verdict.message = label(action) + QStringLiteral(" already has this shortcut.");
        verdict.isError = true;
    } else if (lockedConflict) {
        verdict.message = QStringLiteral("Used by ") + label(*lockedConflict)
            + QStringLiteral(", where it cannot be changed.");
        verdict.isError = true;
    } else if (!conflicts.isEmpty()) {
        verdict.message = QStringLiteral("Used by ") + joinedLabels(conflicts)
            + QStringLiteral(": it will be removed from there.");
    } else if (AppActionDispatcher::isReservedForText(shortcut)) {
        verdict.message = QStringLiteral("It will not work while a text field has the focus.");
    }
    return verdict;
}

QString ShortcutRecorderDialog::messageText() const
{
    return message_->isVisible() || !message_->text().isEmpty() ? message_->text() : QString();
}

QString ShortcutRecorderDialog::recordedText() const
{
    return recordedLabel_->text();
}

void ShortcutRecorderDialog::handleKeyEvent(QKeyEvent* event)
{
    // The key capture forwards presses only, but this method is public and may be given other key
    // events.
    if (event->type() != QEvent::KeyPress)
        return;
    // The keypad flag is masked out and kept separately, so a keypad key without other modifiers
    // still compares equal to NoModifier.
    const Qt::KeyboardModifiers held = event->modifiers()
        & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    // Only a bare Escape cancels. With a modifier held it goes on to be recorded like other keys,
    // and refusalFor then explains the refusal.
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        close(std::nullopt);
        return;
    }
    // Without a savable combination Enter does not close the dialog but falls through to the
    // recording step.
    if (event->key() == Qt::Key_Return && !keypad && held == Qt::NoModifier && verdict_.canSave) {
        close(recorded_);
        return;
    }
    // When the event yields no shortcut, the previous combination and its verdict stay in place.
    if (const std::optional<AppShortcut> shortcut = AppShortcut::fromKeyEvent(*event)) {
        recorded_ = shortcut;
        refresh();
    }
}

void ShortcutRecorderDialog::refresh()
{
    const AppTheme& theme = appThemeOf(this);
    // Without a controller conflicts cannot be checked, so the empty verdict keeps Save disabled.
    verdict_ = controller_ ? verdictFor(*controller_, action_, replaced_, recorded_)
                           : ShortcutRecorderVerdict {};
    if (recorded_) {
        recordedLabel_->setText(recorded_->label());
        recordedLabel_->setFont(typeScaleFont(TypeScale::headlineMedium, font()));
        setTextColor(recordedLabel_, theme.colorScheme.onSurface);
    } else {
        recordedLabel_->setText(QStringLiteral("Waiting for keys…"));
        recordedLabel_->setFont(typeScaleFont(TypeScale::bodyLarge, font()));
        setTextColor(recordedLabel_, theme.colorScheme.onSurfaceVariant);
    }
    message_->setText(verdict_.message.value_or(QString()));
    // A hidden label takes no room in the layout, so the dialog has no gap when there is nothing
    // to say.
    message_->setVisible(verdict_.message.has_value());
    setTextColor(
        message_, verdict_.isError ? theme.colorScheme.error : theme.colorScheme.onSurfaceVariant);
    save_->setText(verdict_.reassigns ? QStringLiteral("Reassign") : QStringLiteral("Save"));
    save_->setEnabled(verdict_.canSave);
    // The message may have appeared, vanished or wrapped differently, so the surrounding layout is
    // told to ask for the size again.
    updateGeometry();
}

void ShortcutRecorderDialog::close(const std::optional<AppShortcut>& result)
{
    // The route is held weakly and may already be gone or detached from its navigator; closing
    // then does nothing.
    if (!route_ || !route_->navigator())
        return;
    // The JSON text must stay readable by AppShortcut::fromJson, which recordWithDialog applies to
    // it after the pop.
    route_->navigator()->popRoute(
        route_, result ? QVariant(QString::fromStdString(result->toJson().dump())) : QVariant());
}

void ShortcutRecorderDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The buttons refuse focus, so the dialog itself takes it when shown.
    setFocus(Qt::OtherFocusReason);
}

void ShortcutRecorderDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(path, appThemeOf(this).colorScheme.surfaceContainerHigh);
}

QCoro::Task<std::optional<AppShortcut>> showShortcutRecorderDialog(QWidget* context,
    KeyboardShortcutsController* controller, AppAction action, std::optional<AppShortcut> replaced)
{
    QPointer<Navigator> navigator = Navigator::maybeOf(context);
    // Returns an already completed task, so callers can await the result in the same way whether
    // or not a dialog could open.
    if (!navigator || !controller)
        return readyTask(std::optional<AppShortcut>());
    return recordWithDialog(navigator, controller, action, replaced);
}

} // namespace veloran
