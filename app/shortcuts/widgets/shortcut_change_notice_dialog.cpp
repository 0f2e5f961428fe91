/*
 * Tells the user which shortcuts have changed and offers to open the shortcuts dialog. The entry
 * point takes the new notices from the controller, shows them all in one dialog and waits for its
 * answer. That answer travels as the result of the route: true opens the shortcuts dialog with the
 * sections of the affected actions expanded, and false or no result ends the matter. The notice
 * dialog itself only pops its route and knows nothing of what follows.
 */
#include "app/shortcuts/widgets/shortcut_change_notice_dialog.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/transparent_scroll_content.h"
#include "engine/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veloran {

namespace {

QLabel* paragraph(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps characters such as "<" or "&" in a shortcut's label from being read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    // The column has a fixed width and no horizontal scroll bar, so long sentences have to wrap.
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The parameters are taken by value because the coroutine outlives its caller's arguments once it
// suspends. The context is guarded since the widget may be destroyed while the dialog is open.
QCoro::Task<> showNotices(QPointer<QWidget> context, QList<ShortcutUpdateNotice> notices)
{
    QPointer<Navigator> navigator = Navigator::maybeOf(context);
    if (!navigator)
        co_return;
    // The builder copies the notices, because they are needed again after the wait to work out the
    // sections.
    auto route
        = std::make_unique<DialogRoute>([notices](DialogRoute* r, QWidget* parent) -> QWidget* {
              return new ShortcutUpdateNoticeDialog(notices, r, parent);
          });
    const QVariant answer = co_await navigator->pushAndWait(std::move(route));
    // Three ways to stop: the route ended without a value, the answer was false (OK), or the
    // context has gone in the meantime.
    if (!answer.isValid() || !answer.toBool() || !context)
        co_return;
    // A set, so two actions of the same section add it once. Both sides of a notice are included,
    // as the user may want to change either.
    QSet<AppActionSection> sections;
    for (const ShortcutUpdateNotice& notice : notices) {
        sections.insert(actionSection(notice.holder));
        sections.insert(actionSection(notice.affected));
    }
    // Detached so that this task ends as the shortcuts dialog opens, instead of lasting until it
    // closes.
    detach(showKeyboardShortcutsDialog(context, sections));
}

} // namespace

ShortcutUpdateNoticeDialog::ShortcutUpdateNoticeDialog(
    QList<ShortcutUpdateNotice> notices, OverlayRoute* route, QWidget* parent)
    : QWidget(parent)
    , m_notices(std::move(notices))
{
    setObjectName(QStringLiteral("shortcutUpdateNoticeDialog"));
    const AppTheme& theme = appThemeOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = paragraph(
        QStringLiteral("Keyboard shortcuts changed"), theme.colorScheme.onSurface, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(typeScaleFont(TypeScale::headlineSmall, font()));
    layout->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(480);
    // The scroll area and its column stay unfilled so that the rounded background from
    // paintEvent() shows through.
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget(scroll);
    column->setAutoFillBackground(false);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(paragraph(
        QStringLiteral(
            "This version of the app uses some of your keyboard shortcuts for other actions:"),
        theme.colorScheme.onSurfaceVariant, column));
    columnLayout->addSpacing(12);
    // Uses the member, because the `notices` parameter has already been moved from.
    for (const ShortcutUpdateNotice& notice : m_notices) {
        QLabel* item = paragraph(
            QStringLiteral("•  ") + describe(notice), theme.colorScheme.onSurfaceVariant, column);
        item->setObjectName(QStringLiteral("notice"));
        columnLayout->addWidget(item);
        columnLayout->addSpacing(8);
    }
    // Keeps the notices at the top when the area is taller than they are.
    columnLayout->addStretch(1);
    setTransparentScrollContent(scroll, column);
    column->adjustSize();
    // The area is at least as tall as its content, up to 360, and scrolls beyond that: content of
    // 200 gives 200, content of 900 gives 360.
    scroll->setMinimumHeight(qMin(column->sizeHint().height(), 360));
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* open = new QPushButton(QStringLiteral("Keyboard Shortcuts…"), this);
    open->setObjectName(QStringLiteral("keyboardShortcutsButton"));
    open->setProperty("buttonStyle", "text");
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setProperty("buttonStyle", "filled");
    ok->setDefault(true);
    buttons->addWidget(open);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // The buttons may be clicked when the route is already gone, so both handlers check it and its
    // navigator first.
    QPointer<OverlayRoute> guard(route);
    // True is the answer that makes showNotices() go on to the shortcuts dialog.
    connect(open, &QPushButton::clicked, this, [guard] {
        if (guard && guard->navigator())
            guard->navigator()->popRoute(guard, true);
    });
    connect(ok, &QPushButton::clicked, this, [guard] {
        if (guard && guard->navigator())
            guard->navigator()->popRoute(guard, false);
    });
}

// The holder is the action that has the shortcut now, and the affected one goes without it. Take
// Ctrl+K, holder Find and affected Print. Reserved gives "Ctrl+K is now reserved for Find, so it
// no longer runs Print." Otherwise it is "Print now uses Ctrl+K by default, but you gave it to
// Find, which keeps it."
QString ShortcutUpdateNoticeDialog::describe(const ShortcutUpdateNotice& notice)
{
    const QString shortcut = notice.shortcut.label();
    if (notice.reserved) {
        return shortcut + QStringLiteral(" is now reserved for ") + label(notice.holder)
            + QStringLiteral(", so it no longer runs ") + label(notice.affected)
            + QStringLiteral(".");
    }
    return label(notice.affected) + QStringLiteral(" now uses ") + shortcut
        + QStringLiteral(" by default, but you gave it to ") + label(notice.holder)
        + QStringLiteral(", which keeps it.");
}

void ShortcutUpdateNoticeDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners outside the curve are left unpainted.
    path.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(path, appThemeOf(this).colorScheme.surfaceContainerHigh);
}

// The raw context is used only before the first suspension and is then handed on as a guarded
// pointer. Without a controller or new notices the task ends at once; otherwise it lasts until the
// notice dialog is answered.
QCoro::Task<> showNewShortcutUpdateNotices(QWidget* context)
{
    KeyboardShortcutsController* controller = KeyboardShortcutsScope::maybeOf(context);
    if (!controller)
        co_return;
    QList<ShortcutUpdateNotice> notices = controller->takeNewUpdateNotices();
    if (notices.isEmpty())
        co_return;
    co_await showNotices(QPointer<QWidget>(context), std::move(notices));
}

} // namespace veloran
