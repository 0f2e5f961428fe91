/*
 * Appends a busy page and then a failure page to a stack, which must still be empty for them to
 * become pages 0 and 1.
 */
#include "app/widgets/loading_pages.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace veloran {

void addLoadingPages(QStackedWidget* stack, const QString& failureText, const QString& failureName)
{
    auto* loading = new QWidget(stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* progress = new QProgressBar(loading);
    // An equal minimum and maximum puts the bar into its busy state.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    stack->addWidget(loading);

    auto* failed = new QLabel(failureText, stack);
    failed->setObjectName(failureName);
    // Any markup in the text is shown literally.
    failed->setTextFormat(Qt::PlainText);
    failed->setAlignment(Qt::AlignCenter);
    stack->addWidget(failed);
}

} // namespace veloran
