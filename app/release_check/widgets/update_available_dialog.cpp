/*
 * Asks the user what to do about a newer release and carries out the answer.
 * showUpdateAvailableDialog checks that there is a release to offer and a navigator to show it,
 * then starts a coroutine that pushes a DialogRoute and waits. The panel built for that route only
 * reports: a button pops the route with its choice as an int, and the waiting coroutine resumes
 * with that value and calls the controller.
 */
#include "app/release_check/widgets/update_available_dialog.h"

#include "app/log/debug_print.h"
#include "app/release_check/update_notice_controller.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/navigator.h"
#include "app/widgets/unopened_target_message.h"
#include "engine/async.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

// Doubles each '&', which QPushButton would otherwise take as a shortcut marker: "A & B" becomes
// "A && B". The route is the connection's context object, so the click handler is disconnected
// when the route is destroyed.
QPushButton* addButton(QHBoxLayout* row, const QString& text, const char* name, const char* style,
    UpdateAvailableChoice choice, DialogRoute* route, QWidget* parent)
{
    auto* button
        = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("buttonStyle", style);
    QObject::connect(button, &QPushButton::clicked, route, [route, choice] {
        if (Navigator* navigator = route->navigator())
            navigator->popRoute(route, QVariant::fromValue(int(choice)));
    });
    row->addWidget(button);
    return button;
}

void colorLabel(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Takes its arguments by value because they must last through the wait: the release is a copy, and
// the QPointers turn null if the navigator or controller is destroyed meanwhile. The push uses the
// navigator unchecked, so the caller must pass a live one.
QCoro::Task<> runUpdateDialog(QPointer<Navigator> navigator,
    QPointer<UpdateNoticeController> controller, AppRelease release, bool showSkip)
{
    auto route = std::make_unique<DialogRoute>(
        [release, showSkip](DialogRoute* r, QWidget* parent) -> QWidget* {
            return new UpdateAvailableDialog(release, showSkip, r, parent);
        });
    const QVariant answer = co_await navigator->pushAndWait(std::move(route));
    // An invalid answer must be caught before the switch: toInt() would turn it into 0, which is
    // UpdateAvailableChoice::download.
    if (!controller || !answer.isValid())
        co_return;
    switch (UpdateAvailableChoice(answer.toInt())) {
    case UpdateAvailableChoice::download: {
        // Dismissed before the page is tried, so a failed opening does not keep the banner up.
        // After the wait below the controller is not touched again, as it may be gone.
        controller->dismiss();
        auto opening = controller->openDownloadPage(QUrl(release.downloadPage));
        const UpdateNoticeController::DownloadPageOpening opened = co_await std::move(opening);
        if (!opened.opened) {
            debugPrint(QStringLiteral("[UpdateCheck] download page not opened: no application "
                                      "opened ")
                + opened.page.toString());
            // The dialog has closed: the message goes to the screen below.
            if (navigator)
                showUnopenedTargetMessage(
                    navigator->firstScreen(), unopenedLinkText(), opened.page.toString());
        }
        break;
    }
    case UpdateAvailableChoice::cancel:
        controller->dismiss();
        break;
    case UpdateAvailableChoice::skip:
        co_await controller->skip();
        break;
    }
}

} // namespace

UpdateAvailableDialog::UpdateAvailableDialog(
    const AppRelease& release, bool showSkip, DialogRoute* route, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateAvailableDialog"));
    const AppColorScheme& colors = appThemeOf(parent).colorScheme;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("New Version Available"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(typeScaleFont(TypeScale::headlineSmall, font()));
    colorLabel(title, colors.onSurface);
    layout->addWidget(title);

    auto* text = new QLabel(QStringLiteral("Veloran ") + release.label()
            + QStringLiteral(" is available. Open the download page to get it."),
        this);
    text->setObjectName(QStringLiteral("message"));
    // The message contains the release's label; plain text keeps QLabel from detecting and
    // rendering markup in it.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // Sets the wrap width; with the margins the panel is at least 24 + 420 + 24 = 468 px wide.
    text->setFixedWidth(420);
    text->setFont(typeScaleFont(TypeScale::bodyMedium, font()));
    colorLabel(text, colors.onSurfaceVariant);
    layout->addWidget(text);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    if (showSkip)
        addButton(buttons, QStringLiteral("Skip This Version"), "skipButton", "text",
            UpdateAvailableChoice::skip, route, this);
    addButton(buttons, QStringLiteral("Cancel"), "cancelButton", "text",
        UpdateAvailableChoice::cancel, route, this);
    m_download = addButton(buttons, QStringLiteral("Download\u2026"), "downloadButton", "filled",
        UpdateAvailableChoice::download, route, this);
    // QDialog is what passes Enter on to a default button; this panel is a plain QWidget, so
    // keyPressEvent does it.
    m_download->setDefault(true);
    // Enter presses the focused button, as in any dialog.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(true);
    layout->addLayout(buttons);
}

QSize UpdateAvailableDialog::sizeHint() const
{
    return layout()->totalSizeHint();
}

void UpdateAvailableDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_download->setFocus(Qt::OtherFocusReason);
}

// Keypad Enter carries KeypadModifier, which is masked out, so it counts as plain Enter.
// Ctrl+Enter keeps its modifier and goes to QWidget, which ignores it and lets it travel to the
// parent.
void UpdateAvailableDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter that no button took (the focus on the panel itself) is the default's.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        m_download->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateAvailableDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(path, appThemeOf(this).colorScheme.surfaceContainerHigh);
}

// The release and the skipped flag are read once, before the dialog opens, so a later change in
// the controller does not alter an open dialog.
QCoro::Task<> showUpdateAvailableDialog(QWidget* context, UpdateNoticeController* controller)
{
    Navigator* navigator = Navigator::maybeOf(context);
    if (!controller || !controller->release() || !navigator)
        return readyTask();
    return runUpdateDialog(navigator, controller, *controller->release(), !controller->skipped());
}

} // namespace veloran
