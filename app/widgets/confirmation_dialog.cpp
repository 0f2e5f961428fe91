/*
 * Asks a yes/no question as an awaitable task. The entry function looks up the navigator and
 * passes it to a coroutine, which pushes a dialog route whose builder makes the panel, then waits
 * for the route's result. The panel's buttons pop that route with true or false, and this value
 * becomes the answer; a result without a value counts as no.
 */
#include "app/widgets/confirmation_dialog.h"

#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/navigator.h"
#include "app/widgets/rounded_surface.h"
#include "engine/async.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

// A dialog panel: a rounded surface with the title, the text and the buttons.
class ConfirmationPanel : public QWidget
{
public:
    ConfirmationPanel(DialogRoute* route, const ConfirmationDialogOptions& options, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("confirmationDialog"));
        const AppTheme& theme = appThemeOf(parent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);

        auto* title = new QLabel(options.title, this);
        title->setObjectName(QStringLiteral("title"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(typeScaleFont(TypeScale::headlineSmall, font()));
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText, theme.colorScheme.onSurface);
        title->setPalette(titlePalette);
        layout->addWidget(title);

        auto* message = new QLabel(options.message, this);
        message->setObjectName(QStringLiteral("message"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setFont(typeScaleFont(TypeScale::bodyMedium, font()));
        QPalette messagePalette = message->palette();
        messagePalette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
        message->setPalette(messagePalette);
        layout->addWidget(message);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        // A single & in a button's text marks a shortcut letter, so it is doubled: "Save & close"
        // becomes "Save && close" and shows as it was given.
        auto* cancel = new QPushButton(QString(options.cancelLabel).replace('&', "&&"), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setProperty("buttonStyle", "text");
        auto* confirm = new QPushButton(QString(options.confirmLabel).replace('&', "&&"), this);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        confirm->setProperty("buttonStyle", "filled");
        confirm->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);

        // The route is the context object, so the connection ends with it. The navigator is looked
        // up at the click, and without one the click does nothing.
        QObject::connect(cancel, &QPushButton::clicked, route, [route] {
            if (Navigator* navigator = route->navigator())
                navigator->popRoute(route, false);
        });
        QObject::connect(confirm, &QPushButton::clicked, route, [route] {
            if (Navigator* navigator = route->navigator())
                navigator->popRoute(route, true);
        });
    }

    // As wide as the longer text on one line, between 280 and 560.
    QSize sizeHint() const override
    {
        // The wider text plus the two side margins of 24: a text of 300 gives 301 + 48 = 349, one
        // of 20 gives 280, and one of 900 gives 560 and wraps.
        int natural = 0;
        for (const QLabel* label : findChildren<QLabel*>()) {
            natural
                = qMax(natural, QFontMetrics(label->font()).horizontalAdvance(label->text()) + 1);
        }
        const int width = qBound(280, natural + 48, 560);
        return {width, heightForWidth(width)};
    }

    bool hasHeightForWidth() const override { return true; }
    // The labels wrap, so the height follows from the width; sizeHint relies on this too.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        paintRoundedSurface(this, 28, appThemeOf(this).colorScheme.surfaceContainerHigh);
    }
};

// The options come by value because the coroutine outlives the call that started it; the builder
// keeps a copy of its own.
QCoro::Task<bool> askWithDialog(QPointer<Navigator> navigator, ConfirmationDialogOptions options)
{
    auto route
        = std::make_unique<DialogRoute>([options](DialogRoute* r, QWidget* parent) -> QWidget* {
              return new ConfirmationPanel(r, options, parent);
          });
    const QVariant answer = co_await navigator->pushAndWait(std::move(route));
    co_return answer.isValid() && answer.toBool();
}

} // namespace

// Not a coroutine itself: the navigator is looked up during the call, and without one no dialog is
// built.
QCoro::Task<bool> showConfirmationDialog(QWidget* context, ConfirmationDialogOptions options)
{
    QPointer<Navigator> navigator = Navigator::maybeOf(context);
    if (!navigator)
        return readyTask(false);
    return askWithDialog(navigator, std::move(options));
}

} // namespace veloran
