/*
 * Puts the failure view into a root that already holds a widget, then checks that the old content
 * goes, that the reason appears unchanged and that Quit closes the surrounding window.
 */
#include "app/startup/widgets/startup_failure_view.h"
#include "support/wait.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veloran;

TEST(StartupFailureView, ShowsTheReasonInTheWindowAndQuitClosesIt)
{
    QWidget window;
    auto* root = new QWidget(&window);
    (new QVBoxLayout(&window))->addWidget(root);
    auto* leftover = new QWidget(root);
    // Shown first, because a child widget only counts as visible while its ancestors are shown,
    // and the wait below asks for that.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Shown as plain text, whatever it contains.
    const QString reason = QStringLiteral("could not create <b>/home/x/pdf</b>: Not a directory");
    presentStartupFailure(root, reason);

    // The view replaces what the root held; the old content goes at the next deferred delete.
    const QPointer<QWidget> previousContent = leftover;
    // Looked up again on each turn of the wait. The QPointer beside it turns null once the old
    // widget is deleted, which a raw pointer would not show.
    StartupFailureView* view = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        view = root->findChild<StartupFailureView*>();
        return view && view->isVisible() && !previousContent;
    }));
    const auto* title = view->findChild<QLabel*>(QStringLiteral("startupFailureTitle"));
    const auto* detail = view->findChild<QLabel*>(QStringLiteral("startupFailureReason"));
    ASSERT_TRUE(title && detail);
    EXPECT_EQ(title->text(), QStringLiteral("Veloran could not start."));
    EXPECT_EQ(detail->text(), reason);
    EXPECT_EQ(detail->textFormat(), Qt::PlainText);
    EXPECT_FALSE(root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).contains(leftover));

    auto* quit = view->findChild<QPushButton*>(QStringLiteral("startupFailureQuit"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->text(), QStringLiteral("Quit"));
    QTest::mouseClick(quit, Qt::LeftButton);
    // Read without a wait, so the window must be hidden by the time the click returns.
    EXPECT_FALSE(window.isVisible());
}
