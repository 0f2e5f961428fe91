/*
 * Carries the recording of one shortcut from the first key press to the combination handed back to
 * the caller. showShortcutRecorderDialog pushes a route whose builder makes the dialog, and its
 * coroutine sleeps until that route is popped. Meanwhile the key capture feeds handleKeyEvent,
 * which closes the dialog or stores a new m_recorded and calls refresh. refresh derives m_verdict
 * through verdictFor and sets the labels and the save button from it; saving by key and by button
 * both consult that verdict. close packs the result into a QVariant, which recordWithDialog reads
 * back into an AppShortcut.
 */
#include "app/shortcuts/widgets/shortcut_recorder_dialog.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/logical_key.h"
#include "app/shortcuts/shortcut_recorder_key_capture.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/navigator.h"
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

bool isReservedKey(qint64 key)
{
    // Enter is tested twice because the main key and the one on the keypad have separate values.
    return key == LogicalKey::escape || key == LogicalKey::tab || key == LogicalKey::enter
        || key == LogicalKey::numpadEnter;
}

bool isFunctionKey(qint64 key)
{
    // Both ends are included, so the test depends on the key values from f1 to f24 forming one
    // unbroken range.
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
    // Works on a copy of the widget's palette, so the other colour roles stay as they were; QLabel
    // draws its text in WindowText.
    QPalette palette = widget->palette();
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
        // The half-pixel inset keeps the one-pixel line inside the widget: at a width of 160 the
        // path runs from 0.5 to 159.5 and the stroke covers 0 to 160.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QCoro::Task<std::optional<AppShortcut>> recordWithDialog(QPointer<Navigator> navigator,
    KeyboardShortcutsController* controller, AppAction action, std::optional<AppShortcut> replaced)
{
    // The route's builder may outlive the controller; a cleared guard then gives the dialog a null
    // controller, with which nothing can be saved.
    QPointer<KeyboardShortcutsController> guard(controller);
    auto route = std::make_unique<DialogRoute>(
        [guard, action, replaced](DialogRoute* r, QWidget* parent) -> QWidget* {
            return new ShortcutRecorderDialog(guard, action, replaced, r, parent);
        });
    // Suspended here for as long as the dialog is open. The navigator must be alive on entry,
    // which showShortcutRecorderDialog checks just before the call.
    const QVariant answer = co_await navigator->pushAndWait(std::move(route));
    // Only a string counts as a combination; the invalid QVariant sent by a cancel completes with
    // none.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    // The route carries the combination as its stored JSON text.
    const auto json
        = nlohmann::ordered_json::parse(answer.toString().toStdString(), nullptr, false);
    // With exceptions switched off in parse, text that is not JSON arrives as a discarded value
    // and ends as none instead of throwing.
    co_return json.is_discarded() ? std::nullopt : AppShortcut::fromJson(json);
}

} // namespace

ShortcutRecorderDialog::ShortcutRecorderDialog(KeyboardShortcutsController* controller,
    AppAction action, std::optional<AppShortcut> replaced, OverlayRoute* route, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_action(action)
    , m_replaced(replaced)
    , m_route(route)
{
    setObjectName(QStringLiteral("shortcutRecorderDialog"));
    setFocusPolicy(Qt::StrongFocus);
    // It holds the focus to take the keys; the box shows what they make.
    excludeFromFocusRing(this);
    const AppTheme& theme = appThemeOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(label(action), this);
    title->setObjectName(QStringLiteral("title"));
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
    m_recordedLabel = new QLabel(box);
    m_recordedLabel->setObjectName(QStringLiteral("recorded"));
    m_recordedLabel->setTextFormat(Qt::PlainText);
    m_recordedLabel->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(m_recordedLabel);
    contentLayout->addWidget(box, 0, Qt::AlignHCenter);

    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    contentLayout->addWidget(m_message);
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("buttonStyle", "text");
    // A button that accepts no focus cannot draw it away from the dialog when clicked.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setProperty("buttonStyle", "filled");
    m_save->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    // Closes only on a verdict that allows it, the same condition handleKeyEvent sets for Enter.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_verdict.canSave)
            close(m_recorded);
    });
    // A change to the shortcuts while the dialog is open can create or remove a conflict, so the
    // same recorded combination is judged afresh.
    if (m_controller)
        connect(m_controller, &KeyboardShortcutsController::changed, this,
            &ShortcutRecorderDialog::refresh);

    // Only while this dialog is on top: a dialog opened over it gets its own keys.
    new ShortcutRecorderKeyCapture(
        [this] { return isVisible() && m_route && m_route->isCurrentRoute(); },
        [this](QKeyEvent* event) { handleKeyEvent(event); }, this);
    // Has to come after the labels and the save button exist, since it writes to them. With
    // nothing recorded yet it shows the waiting text and leaves Save disabled.
    refresh();
}

// Judges the combination alone, not what other actions use. Reserved keys are turned down even
// with modifiers, so Ctrl+Tab fails the first test. Shift does not satisfy the second: Shift+A is
// refused, while F5 alone and Ctrl+A pass.
std::optional<QString> ShortcutRecorderDialog::refusalFor(const AppShortcut& shortcut)
{
    if (isReservedKey(shortcut.key()))
        return QStringLiteral("Tab, Enter and Escape cannot be used in shortcuts.");
    if (!shortcut.meta() && !shortcut.control() && !shortcut.alt()
        && !isFunctionKey(shortcut.key()))
        return QStringLiteral("Hold at least one of Ctrl, Super or Alt with the key.");
    return std::nullopt;
}

// With nothing recorded, the default verdict forbids saving without a message. A refusal ends the
// work before the controller is asked. After that the first case that applies sets the message: a
// duplicate on the same action, a locked conflict, an ordinary conflict, then the text-field hint.
// The last two are no errors and still allow saving.
ShortcutRecorderVerdict ShortcutRecorderDialog::verdictFor(
    const KeyboardShortcutsController& controller, AppAction action,
    const std::optional<AppShortcut>& replaced, const std::optional<AppShortcut>& recorded)
{
    ShortcutRecorderVerdict verdict;
    if (!recorded)
        return verdict;
    const AppShortcut shortcut = *recorded;
    if (const std::optional<QString> refusal = refusalFor(shortcut)) {
        verdict.message = refusal;
        verdict.isError = true;
        return verdict;
    }
    const QList<AppAction> conflicts = controller.conflictsFor(action, shortcut);
    std::optional<AppAction> lockedConflict;
    // One locked holder is enough to block saving, so the search stops there. Only a lock on this
    // very combination counts; an action with other locked shortcuts can still give this one up.
    for (AppAction other : conflicts) {
        if (lockedShortcuts(other).contains(shortcut)) {
            lockedConflict = other;
            break;
        }
    }
    // Recording the replaced shortcut again is no duplicate. If Ctrl+K is being replaced, Ctrl+K
    // passes here, but Ctrl+L is refused when the action has that as well. With nothing replaced,
    // the empty optional differs from every shortcut, so any the action already has is refused.
    const bool alreadyHas
        = replaced != shortcut && controller.allShortcutsFor(action).contains(shortcut);
    // Set for a locked conflict too, so the button can read "Reassign" while it is disabled.
    verdict.reassigns = !conflicts.isEmpty();
    verdict.canSave = !lockedConflict && !alreadyHas;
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
    // isVisible() is false for a label until the dialog itself is shown, so the text is tested as
    // well and the message can be read before that.
    return m_message->isVisible() || !m_message->text().isEmpty() ? m_message->text() : QString();
}

QString ShortcutRecorderDialog::recordedText() const
{
    return m_recordedLabel->text();
}

void ShortcutRecorderDialog::handleKeyEvent(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return;
    // The keypad flag is left out of held and read separately, so it does not count as a held
    // modifier.
    const Qt::KeyboardModifiers held = event->modifiers()
        & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    // Only a bare Escape cancels. Ctrl+Escape goes on to the recording step, and once recorded it
    // is turned down by refusalFor.
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        close(std::nullopt);
        return;
    }
    // While the verdict forbids saving, Enter falls through and is treated like any other key.
    if (event->key() == Qt::Key_Return && !keypad && held == Qt::NoModifier && m_verdict.canSave) {
        close(m_recorded);
        return;
    }
    // An event that makes no shortcut leaves the earlier recording and its verdict in place.
    if (const std::optional<AppShortcut> shortcut = AppShortcut::fromKeyEvent(*event)) {
        m_recorded = shortcut;
        refresh();
    }
}

// Must run after each change to m_recorded or to the controller's shortcuts, because m_verdict is
// worked out only here and the save paths rely on it. Once the controller is gone the default
// verdict applies, which forbids saving.
void ShortcutRecorderDialog::refresh()
{
    const AppTheme& theme = appThemeOf(this);
    m_verdict = m_controller ? verdictFor(*m_controller, m_action, m_replaced, m_recorded)
                             : ShortcutRecorderVerdict {};
    if (m_recorded) {
        m_recordedLabel->setText(m_recorded->label());
        m_recordedLabel->setFont(typeScaleFont(TypeScale::headlineMedium, font()));
        setTextColor(m_recordedLabel, theme.colorScheme.onSurface);
    } else {
        m_recordedLabel->setText(QStringLiteral("Waiting for keys…"));
        m_recordedLabel->setFont(typeScaleFont(TypeScale::bodyLarge, font()));
        setTextColor(m_recordedLabel, theme.colorScheme.onSurfaceVariant);
    }
    m_message->setText(m_verdict.message.value_or(QString()));
    m_message->setVisible(m_verdict.message.has_value());
    setTextColor(m_message,
        m_verdict.isError ? theme.colorScheme.error : theme.colorScheme.onSurfaceVariant);
    m_save->setText(m_verdict.reassigns ? QStringLiteral("Reassign") : QStringLiteral("Save"));
    m_save->setEnabled(m_verdict.canSave);
    // The message may have appeared, vanished or wrapped differently, so the surrounding layout is
    // told that the size hint may have changed.
    updateGeometry();
}

// Does nothing when the route is gone or has no navigator. A result travels as JSON text and a
// cancel as an invalid QVariant, the difference recordWithDialog tests for.
void ShortcutRecorderDialog::close(const std::optional<AppShortcut>& result)
{
    if (!m_route || !m_route->navigator())
        return;
    m_route->navigator()->popRoute(
        m_route, result ? QVariant(QString::fromStdString(result->toJson().dump())) : QVariant());
}

void ShortcutRecorderDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void ShortcutRecorderDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners outside the rounded path stay unpainted, so the fill does not square them off.
    path.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(path, appThemeOf(this).colorScheme.surfaceContainerHigh);
}

QCoro::Task<std::optional<AppShortcut>> showShortcutRecorderDialog(QWidget* context,
    KeyboardShortcutsController* controller, AppAction action, std::optional<AppShortcut> replaced)
{
    // Without a navigator or a controller no dialog appears, and the caller can still await the
    // finished task, which holds none.
    QPointer<Navigator> navigator = Navigator::maybeOf(context);
    if (!navigator || !controller)
        return readyTask(std::optional<AppShortcut>());
    return recordWithDialog(navigator, controller, action, replaced);
}

} // namespace veloran
