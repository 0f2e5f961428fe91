/*
 * Swaps the contents of a root widget for a plain failure message and turns later quits into exit
 * status 1. The event filter goes onto the application object first, so the status holds even when
 * there is no root to draw in. The view's button just closes its window; the Quit event that
 * follows is what the filter intercepts.
 */
#include "app/startup/widgets/startup_failure_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

// Every quit after a failed start ends the event loop with status 1 instead of Qt's 0, so
// that whoever started the program learns that it did not run.
class FailedStartExitStatus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            QCoreApplication::exit(1);
            // Swallowing the event keeps Qt's own handler from ending the loop with status 0.
            return true;
        }
        return false;
    }
};

} // namespace

StartupFailureView::StartupFailureView(const QString& reason, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startupFailure"));
    auto* title = new QLabel(QStringLiteral("Veloran could not start."), this);
    title->setObjectName(QStringLiteral("startupFailureTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);

    auto* detail = new QLabel(reason, this);
    detail->setObjectName(QStringLiteral("startupFailureReason"));
    // Plain text keeps QLabel from reading markup in the reason, which may quote arbitrary error
    // text.
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("startupFailureQuit"));
    connect(quit, &QPushButton::clicked, this, [this] {
        if (QWidget* top = window())
            top->close();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    // Spare height is split 1 to 2: of 300 spare pixels, 100 go above the title and 200 below the
    // button.
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(detail);
    layout->addWidget(quit, 0, Qt::AlignLeft);
    layout->addStretch(2);
}

void presentStartupFailure(QWidget* root, const QString& reason)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        static FailedStartExitStatus* filter = nullptr;
        if (!filter) {
            filter = new FailedStartExitStatus(app);
            app->installEventFilter(filter);
        }
    }
    // A null root still leaves the exit status filter installed.
    if (!root)
        return;
    QLayout* layout = root->layout();
    if (!layout) {
        layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The list is taken before the new view exists, so the view is not among the deleted. Deferred
    // deletion lets a child whose handler led here finish first.
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
    auto* view = new StartupFailureView(reason, root);
    layout->addWidget(view);
    // A child added to a parent that is already visible stays hidden until it is shown.
    view->show();
    // Start-up may have failed before it showed the window.
    if (QWidget* window = root->window(); window && !window->isVisible())
        window->show();
}

} // namespace veloran
