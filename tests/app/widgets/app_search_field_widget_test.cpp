/*
 * Drives a search field inside a themed window with simulated keys and clicks, then checks its
 * counter, button states, signals, layout, focus and hint colour. The fixture owns the theme and
 * the window, and most tests get their field from make, which returns once the window is active.
 * Options can be replaced on a live field, so several tests call setOptions repeatedly and look
 * for state left over from the call before. Keys that the field does not consume end up in the
 * window's list.
 */
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// Records the keys that reach it, i.e. that the field left alone.
class KeySink : public QWidget
{
public:
    QList<int> keys;

protected:
    // The base handler is not called and the event stays accepted, so a recorded key goes no
    // further.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

class AppSearchFieldTest : public ::testing::Test
{
protected:
    AppSearchFieldTest()
    {
        attachAppTheme(&window, &theme);
        window.setPalette(theme.palette);
        window.resize(700, 100);
        // The layout installs itself on the window, and make relies on finding it there through
        // window.layout().
        new QVBoxLayout(&window);
    }

    // The window is the parent and deletes the field. Waiting for activation matters because a
    // line edit only has the keyboard focus in an active window. The check is an EXPECT since
    // ASSERT cannot be used in a function that returns a value.
    AppSearchField* make(AppSearchFieldOptions options)
    {
        auto* field = new AppSearchField(std::move(options), &window);
        window.layout()->addWidget(field);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return field;
    }

    // Declared before window so that it is destroyed after it: the window is given a pointer to
    // this object, and a test may assign a new theme into it.
    AppTheme theme = buildAppTheme(Brightness::light);
    KeySink window;
};

TEST_F(AppSearchFieldTest, CounterAndButtonsFollowTheMatches)
{
    AppSearchFieldOptions options;
    options.hintText = "Search PDF";
    options.nextButton = true;
    options.previousButton = true;
    AppSearchField* field = make(options);
    EXPECT_FALSE(field->stopButton()->isVisibleTo(field)) << "no Stop unless asked for";

    struct Case
    {
        QString text;
        std::optional<int> index;
        std::optional<int> count;
        // Left empty, the state of the Next button follows from index and count; a value overrides
        // that.
        std::optional<bool> nextEnabled;
        QString counter;
        bool previous;
        bool next;
    };
    // The index counts from zero and the counter from one, so index 4 of 5 reads "5 / 5" and has
    // no next match. An index without a count shows nothing and leaves both buttons enabled.
    const Case cases[] = {
        {"", 0, 5, {}, "", false, true}, // hidden while empty
        {"abc", {}, 0, {}, "", true, true}, // hidden for no match
        {"abc", {}, 7, {}, "7", true, true}, // a count alone
        {"abc", 0, 5, {}, "1 / 5", false, true}, {"abc", 4, 5, {}, "5 / 5", true, false},
        {"abc", 2, {}, {}, "", true, true},
        {"abc", 4, 5, true, "5 / 5", true, true}, // explicit enabling wins
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the base options, while the field itself is reused
        // and must drop what the previous case set.
        AppSearchFieldOptions o = options;
        o.currentIndex = c.index;
        o.resultCount = c.count;
        o.nextEnabled = c.nextEnabled;
        field->setOptions(o);
        field->setText(c.text);
        EXPECT_EQ(field->counterText(), c.counter) << c.text.toStdString();
        EXPECT_EQ(field->previousButton()->isEnabled(), c.previous) << c.counter.toStdString();
        EXPECT_EQ(field->nextButton()->isEnabled(), c.next) << c.counter.toStdString();
        EXPECT_EQ(field->clearButton()->isEnabled(), !c.text.isEmpty());
    }
}

// The buttons the options ask for are there and each signals its own request, also after the
// live field took new options (the search tabs set them at every change of their search).
TEST_F(AppSearchFieldTest, EachButtonSignalsItsRequestAcrossNewOptions)
{
    AppSearchFieldOptions options;
    options.previousButton = true;
    options.nextButton = true;
    options.stopButton = true;
    // The middle match of three has a neighbour on both sides, so Previous and Next are both
    // enabled in the first round.
    options.currentIndex = 1;
    options.resultCount = 3;
    AppSearchField* field = make(options);
    field->setText("abc");
    QSignalSpy previous(field, &AppSearchField::previousRequested);
    QSignalSpy next(field, &AppSearchField::nextRequested);
    QSignalSpy stop(field, &AppSearchField::stopRequested);
    QSignalSpy cleared(field, &AppSearchField::cleared);

    struct Case
    {
        const char* name;
        QAbstractButton* button;
        QSignalSpy* spy;
    };
    const Case cases[] = {
        {"Previous", field->previousButton(), &previous},
        {"Next", field->nextButton(), &next},
        {"Stop", field->stopButton(), &stop},
        {"Clear", field->clearButton(), &cleared},
    };
    // Running totals, because the spies keep counting across both rounds: each button ends at 2.
    int expected[std::size(cases)] = {};
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            QAbstractButton* button = cases[i].button;
            ASSERT_TRUE(button->isVisible()) << cases[i].name;
            // The Clear click of the previous round emptied the text, and Clear is disabled
            // without text, so it is filled in again before each click.
            field->setText("abc");
            QTest::mouseClick(button, Qt::LeftButton);
            ++expected[i];
            // All spies are compared after each click, so a button that also fires another one's
            // signal fails here.
            for (size_t j = 0; j < std::size(cases); ++j)
                EXPECT_EQ(cases[j].spy->count(), expected[j])
                    << cases[i].name << " clicked, " << cases[j].name << " counted";
        }
        // Index 0 alone would disable Previous; previousEnabled keeps it clickable for the second
        // round.
        options.currentIndex = 0;
        options.resultCount = 4;
        options.nextEnabled = true;
        options.previousEnabled = true;
        field->setOptions(options);
    }

    options.stopButton = false;
    options.previousButton = false;
    field->setOptions(options);
    EXPECT_FALSE(field->stopButton()->isVisibleTo(field));
    EXPECT_FALSE(field->previousButton()->isVisibleTo(field));
    EXPECT_TRUE(field->nextButton()->isVisibleTo(field));
}

TEST_F(AppSearchFieldTest, CounterHasEightOnEitherSideAndLeavesNoGapWhenHidden)
{
    AppSearchFieldOptions options;
    options.resultCount = 3;
    AppSearchField* field = make(options);
    auto* counter = field->findChild<QLabel*>();
    ASSERT_TRUE(counter);
    const auto gapAfterText = [&] {
        // Qt recomputes layouts on a posted LayoutRequest, so it is delivered first or the
        // geometry read below would be stale.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a text ending
        // at 99 and a button starting at 100 give a gap of 0.
        return field->clearButton()->geometry().left() - field->lineEdit()->geometry().right() - 1;
    };

    field->setText("");
    EXPECT_EQ(gapAfterText(), 0) << "hidden counter: the text reaches the buttons";

    field->setText("abc");
    ASSERT_EQ(field->counterText(), "3");
    const int digits = QFontMetrics(counter->font()).horizontalAdvance("3");
    // The gap is 8 + text width + 8, so a digit 7 pixels wide gives 23. The margin of 1 allows for
    // rounding.
    EXPECT_NEAR(gapAfterText(), digits + 16, 1);
    // The counter touches the text field, so the left 8 pixels are padding inside the label and
    // not layout spacing.
    EXPECT_EQ(counter->geometry().left(), field->lineEdit()->geometry().right() + 1);
    EXPECT_EQ(counter->contentsRect().left(), 8);
}

TEST_F(AppSearchFieldTest, ClearEmptiesTheTextThenReports)
{
    // The starting value tells a signal that never came from one that came with empty text.
    QString textWhenCleared = "not called";
    QStringList edits;
    AppSearchField* field = make({});
    // The text is read inside the slot, which proves it was already empty when the signal went
    // out.
    QObject::connect(
        field, &AppSearchField::cleared, field, [&] { textWhenCleared = field->text(); });
    QObject::connect(
        field, &AppSearchField::textEdited, field, [&](const QString& text) { edits << text; });
    QTest::keyClicks(field->lineEdit(), "ab");
    EXPECT_EQ(edits, (QStringList {"a", "ab"}));
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(textWhenCleared, "");
    EXPECT_FALSE(field->clearButton()->isEnabled());
}

TEST_F(AppSearchFieldTest, EscapeUnfocusesOnceThenGoesToTheScreen)
{
    QList<int> seenByHandler;
    AppSearchField* field = make({});
    // The handler sees each key first. It accepts Return but leaves Escape unaccepted, and the
    // field then uses Escape to give up the focus.
    QObject::connect(field, &AppSearchField::keyPressed, field, [&](QKeyEvent* event) {
        seenByHandler << event->key();
        if (event->key() == Qt::Key_Return)
            event->accept(); // the caller takes Enter
    });
    field->lineEdit()->setFocus();
    ASSERT_TRUE(field->lineEdit()->hasFocus());

    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(seenByHandler, (QList<int> {Qt::Key_Return, Qt::Key_Escape}));
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    EXPECT_TRUE(window.keys.isEmpty()) << "both keys were consumed";

    // With the focus gone, this Escape is sent to the window itself, which records it.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.keys, QList<int> {Qt::Key_Escape});
}

TEST_F(AppSearchFieldTest, APressOutsideThePillTakesTheFocusAway)
{
    AppSearchField* field = make({});
    field->lineEdit()->setFocus();
    // The text is empty, so Clear is disabled here, and a click on it must still keep the focus.
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(field->lineEdit()->hasFocus()) << "the pill's buttons count as inside";
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_FALSE(field->lineEdit()->hasFocus());
}

TEST_F(AppSearchFieldTest, HintIsHalfOnSurfaceInLightAndFortyPercentInDark)
{
    for (const auto& [brightness, opacity] :
        {std::pair {Brightness::light, 0.5}, std::pair {Brightness::dark, 0.4}}) {
        // Assigns into the object the window already points to, so the field built next picks up
        // the new brightness.
        theme = buildAppTheme(brightness);
        // A local child of the window: its destructor removes it from the parent at the end of
        // each pass, so it is not deleted twice.
        AppSearchField field({}, &window);
        const QColor hint = field.lineEdit()->palette().color(QPalette::PlaceholderText);
        // rgb() ignores the alpha, so the colour and the opacity are checked separately.
        EXPECT_EQ(hint.rgb(), theme.colorScheme.onSurface.rgb());
        EXPECT_NEAR(hint.alphaF(), opacity, 0.01);
        EXPECT_NEAR(theme.palette.color(QPalette::PlaceholderText).alphaF(), opacity, 0.01)
            << "every other text field too";
    }
}

} // namespace
