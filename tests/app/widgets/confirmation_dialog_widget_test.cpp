/*
 * Checks that a confirmation dialog answers true through its action button and false through
 * Cancel, Escape, a barrier click or a missing navigator. Most tests go through one helper, which
 * opens the dialog, hands its route to a callback that closes it, and waits for the answer. The
 * answer may arrive only after the route has closed, so it is read after that wait.
 */
#include "app/widgets/confirmation_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/route.h"
#include "support/navigator_window.h"
#include "support/wait.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

class ConfirmationDialogTest : public ::testing::Test, public test::NavigatorWindow
{
protected:
    ConfirmationDialogTest() { window.show(); }

    // Opens the dialog, lets `act` close it, and answers what the dialog answered.
    std::optional<bool> ask(const std::function<void(OverlayRoute*)>& act)
    {
        std::optional<bool> answer;
        showConfirmationDialog(
            shell, {"Reset all settings?", "Every setting will go back.", "Reset"})
            .then([&](bool value) { answer = value; });
        // The dialog must be the current route as soon as the call returns. If the current route
        // is no overlay, the cast gives null.
        auto* route = dynamic_cast<OverlayRoute*>(navigator->currentRoute());
        if (!route) {
            // ASSERT macros return void and would not compile in a function with a result, so the
            // failure is recorded and the empty answer returned.
            ADD_FAILURE() << "no dialog";
            return answer;
        }
        EXPECT_FALSE(answer);
        act(route);
        EXPECT_TRUE(test::waitFor([&] { return answer.has_value(); }));
        return answer;
    }
};

TEST_F(ConfirmationDialogTest, OnlyTheActionButtonAnswersYes)
{
    struct Case
    {
        const char* name;
        std::function<void(OverlayRoute*)> act;
        bool expected;
    };
    const Case cases[] = {
        {"action button",
            [](OverlayRoute* r) {
                auto* button = r->content()->findChild<QPushButton*>("confirmButton");
                // ASSERT leaves only this lambda; ask() goes on, waits in vain and returns an
                // empty answer.
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), "Reset");
                EXPECT_EQ(button->property("buttonStyle").toString(), "filled");
                QTest::mouseClick(button, Qt::LeftButton);
            },
            true},
        {"Cancel",
            [](OverlayRoute* r) {
                auto* button = r->content()->findChild<QPushButton*>("cancelButton");
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), "Cancel");
                QTest::mouseClick(button, Qt::LeftButton);
            },
            false},
        {"Escape", [](OverlayRoute* r) { QTest::keyClick(r->widget(), Qt::Key_Escape); }, false},
        {"barrier",
            [](OverlayRoute* r) {
                // The point (3, 3) is counted from the corner of the route's whole widget, which
                // puts it on the barrier beside the content.
                QTest::mouseClick(r->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            },
            false},
    };
    // The cases share one navigator, so each has to leave it at the first route before the next
    // one opens its dialog.
    for (const Case& c : cases) {
        const std::optional<bool> answer = ask(c.act);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
        EXPECT_EQ(navigator->currentRoute(), navigator->firstRoute()) << c.name;
    }
}

TEST_F(ConfirmationDialogTest, ShowsTheTitleAndTextAsPlainText)
{
    ask([](OverlayRoute* r) {
        QStringList texts;
        for (QLabel* label : r->content()->findChildren<QLabel*>()) {
            // A QLabel guesses the format by default and would render text that looks like markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            texts << label->text();
        }
        EXPECT_EQ(texts, (QStringList {"Reset all settings?", "Every setting will go back."}));
        // A pop without a value must still produce an answer, because ask() expects one.
        r->navigator()->pop();
    });
}

TEST_F(ConfirmationDialogTest, WithoutANavigatorTheAnswerIsNo)
{
    QWidget lonely;
    std::optional<bool> answer;
    showConfirmationDialog(&lonely, {"t", "m", "Go"}).then([&](bool v) { answer = v; });
    ASSERT_TRUE(test::waitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

} // namespace
