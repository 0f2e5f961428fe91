/*
 * Checks the panel that floats a copy of a focused field above the on-screen keyboard when the
 * keyboard would cover it. The geometry is first tested as a plain calculation, then real windows
 * are driven through a fixture whose keyboard is only a number. A typical test adds fields, shows
 * the window, raises the inset, focuses a field and waits until its copy holds the focus in a
 * fully raised panel; keys and clicks then go to the copy, and the results are read from the real
 * field. Inset and focus may come in either order, but the window must be active before a field
 * can take the focus.
 */
#include "app/widgets/app_search_field.h"
#include "app/widgets/typing_panel.h"
#include "app/widgets/typing_panel_field.h"
#include "app/widgets/typing_panel_inset.h"
#include "app/widgets/typing_panel_text_copy.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace veloran;

namespace {

TEST(TypingPanelField, PanelGeometryFollowsTheWindowWidth)
{
    struct Case
    {
        qreal field, view, inset;
        bool arrows;
        TypingPanelGeometry expected;
    };
    // The expected values are the use of arrows, left edge, width, distance from the bottom and
    // width of the copy. In the first row the panel is 300 + 16 + 96 = 412 wide, centred at (1000
    // - 412) / 2 = 294, and stands 250 + 8 = 258 up. In the third, 700 + 16 exceeds the 500 - 16 =
    // 484 on offer, so the panel is cut to 484 and the copy to 468. In the last, 292 + 112 = 404
    // equals 420 - 16, so the limit itself still allows arrows.
    const Case cases[] = {
        // Room for the arrows: field + 96 + 16 = 412 <= 1000 - 16.
        {300, 1000, 250, true, {true, 294, 412, 258, 300}},
        // Too narrow for the arrows: 300 + 112 > 420 - 16; the copy takes the panel less 16.
        {300, 420, 250, true, {false, 52, 316, 258, 300}},
        // Field wider than the view: the panel keeps 8 from the left.
        {700, 500, 0, false, {false, 8, 484, 8, 468}},
        // A single field never gets arrows.
        {300, 1000, 100, false, {false, 342, 316, 108, 300}},
        // Exactly fitting.
        {292, 420, 0, true, {true, 8, 404, 8, 292}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typingPanelGeometry(c.field, c.view, c.inset, c.arrows), c.expected)
            << c.field << " in " << c.view;
    }
}

// The on-screen keyboard: a bottom inset set by hand.
class FakeInset : public TypingPanelInset
{
public:
    qreal bottomInset(const QWidget*) const override { return inset; }
    void releaseKeyboard() override { ++releases; }

    void set(qreal value)
    {
        // Stored before the signal goes out, because a slot that asks for bottomInset() during
        // changed() must read the new value.
        inset = value;
        emit changed();
    }

    qreal inset = 0;
    int releases = 0;
};

// A window of wrapped line edits stacked at its bottom, the way screens wrap their fields.
class TypingPanelWindow : public ::testing::Test
{
protected:
    void SetUp() override { TypingPanelInset::attach(&window, &keyboard); }

    // Adds a wrapped line edit named `name`.
    QLineEdit* addField(const char* name, bool readOnly = false)
    {
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(readOnly);
        auto* wrapped = new TypingPanelField(edit);
        // Narrow enough for the arrows beside it.
        wrapped->setFixedWidth(300);
        // The layout makes the wrapper a child of the window. Its leading stretch takes the spare
        // height, which pushes the fields to the bottom, where a raised keyboard covers them.
        layout->addWidget(wrapped);
        return edit;
    }

    // Shows the window and waits until it is active, since Qt gives the keyboard focus only to
    // widgets of the active window. Call it after the fields are added and before one is focused.
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void show(QSize size)
    {
        window.resize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget* panel() const { return window.findChild<QWidget*>("typing-panel"); }
    // Gives null as long as no copy has been made for the field, so callers that poll have to
    // check the result.
    TypingPanelCopy* copyOf(const QLineEdit* field) const
    {
        for (auto* copy : window.findChildren<TypingPanelCopy*>())
            if (copy->field() == field)
                return copy;
        return nullptr;
    }
    // The panel of `field`, fully in and its copy focused.
    bool settlesOnCopyOf(const QLineEdit* field)
    {
        // The copy is looked up again on each poll, because it may not exist yet when the wait
        // begins. A lift of 1 means the panel has finished moving in, so its geometry can be
        // relied on from then on.
        return test::waitFor([&] {
            TypingPanelCopy* copy = copyOf(field);
            TypingPanel* panel = copy ? panelOf(copy) : nullptr;
            return copy && copy->hasFocus() && panel->isVisible() && panel->lift() == 1;
        });
    }
    // The panel a copy floats in (the copy may stand inside the field's look).
    static TypingPanel* panelOf(QWidget* copy)
    {
        for (QWidget* w = copy->parentWidget(); w; w = w->parentWidget())
            if (auto* panel = qobject_cast<TypingPanel*>(w))
                return panel;
        return nullptr;
    }
    // Finds a button by object name within the panel of this field. A search from the window would
    // be ambiguous, since each visited field keeps a panel of its own with buttons of the same
    // names. Null when the field has no copy.
    QAbstractButton* button(const QLineEdit* field, const char* key) const
    {
        TypingPanelCopy* copy = copyOf(field);
        return copy ? panelOf(copy)->findChild<QAbstractButton*>(key) : nullptr;
    }

    // Outlives the window that refers to it.
    FakeInset keyboard;
    QWidget window;
    // Members are initialised in the order they are declared, so the layout has to stay below the
    // window it is installed on.
    QVBoxLayout* layout = [this] {
        auto* l = new QVBoxLayout(&window);
        l->addStretch(1);
        return l;
    }();
};

TEST_F(TypingPanelWindow, WithoutAKeyboardNothingFloats)
{
    QLineEdit* first = addField("first");
    QLineEdit* second = addField("second");
    show({600, 400});
    first->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return first->hasFocus(); }));
    second->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return second->hasFocus(); }));
    // Gives any check that was put off by the focus changes its turn, so that a panel made late
    // would still be noticed below.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(window.findChildren<QLineEdit*>().size(), 2) << "no floating copy";
    EXPECT_TRUE(second->hasFocus());
}

TEST_F(TypingPanelWindow, AKeyboardBelowTheFieldLeavesItInPlace)
{
    QLineEdit* field = addField("field");
    // Keeps the field at least 200 above the bottom edge. In a window 400 high its lower edge is
    // then at 200 or higher: a keyboard of 150 has its top at 250 and stays clear of it, while one
    // of 300 reaches up to 100 and covers it.
    layout->addSpacing(200);
    show({600, 400});
    field->setFocus();
    keyboard.set(150);
    // The field's check runs after the inset change; give it the turn it asks for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_TRUE(field->hasFocus());
    // Higher, it covers the field.
    keyboard.set(300);
    EXPECT_TRUE(settlesOnCopyOf(field));
}

// Arrows walk the editable fields in Tab order (not in screen order) and skip read-only ones.
TEST_F(TypingPanelWindow, ArrowsFollowTheTabOrderAndSkipReadOnlyFields)
{
    QLineEdit* a = addField("a");
    QLineEdit* b = addField("b", true);
    QLineEdit* c = addField("c");
    QLineEdit* d = addField("d");
    // The three calls chain into c, b, a, d, while the fields stand on the screen as a, b, c, d.
    // Walking by position would therefore give a different result at the first click.
    QWidget::setTabOrder(c, b);
    QWidget::setTabOrder(b, a);
    QWidget::setTabOrder(a, d);
    show({800, 600});
    keyboard.set(500); // every field lies below the keyboard's top

    c->setFocus();
    ASSERT_TRUE(settlesOnCopyOf(c));
    QAbstractButton* previous = button(c, "typing-panel-previous-field");
    QAbstractButton* next = button(c, "typing-panel-next-field");
    ASSERT_TRUE(previous && next);
    EXPECT_TRUE(previous->isVisible());
    EXPECT_FALSE(previous->isEnabled()) << "c is the first editable field";
    EXPECT_TRUE(next->isEnabled());

    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(settlesOnCopyOf(a)) << "b is read-only: Next goes on to a";
    QTest::mouseClick(button(a, "typing-panel-next-field"), Qt::LeftButton);
    ASSERT_TRUE(settlesOnCopyOf(d));
    EXPECT_FALSE(button(d, "typing-panel-next-field")->isEnabled()) << "d is the last";
    QTest::mouseClick(button(d, "typing-panel-previous-field"), Qt::LeftButton);
    ASSERT_TRUE(settlesOnCopyOf(a));
    QTest::mouseClick(button(a, "typing-panel-previous-field"), Qt::LeftButton);
    ASSERT_TRUE(settlesOnCopyOf(c));
    // Three fields were focused, a and c twice each, and there are still just three panels: a
    // field's panel is hidden when the focus leaves and used again on return. The hiding may take
    // a while, hence the wait.
    EXPECT_TRUE(test::waitFor([&] {
        return window.findChildren<TypingPanel*>().size() == 3
            && !copyOf(a)->parentWidget()->isVisible() && !copyOf(d)->parentWidget()->isVisible();
    })) << "only the focused field's panel stays";
    EXPECT_EQ(copyOf(b), nullptr);
}

TEST_F(TypingPanelWindow, PanelSitsAboveTheKeyboardAndDropsTheArrowsWhenNarrow)
{
    struct Case
    {
        const char* name;
        int windowWidth;
        int fields;
        bool arrows;
    };
    const Case cases[] = {
        {"wide, two fields", 900, 2, true},
        {"wide, one field", 900, 1, false},
        {"narrow, two fields", 320, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case.
        QWidget host;
        TypingPanelInset::attach(&host, &keyboard);
        auto* column = new QVBoxLayout(&host);
        column->addStretch(1);
        QLineEdit* field = nullptr;
        for (int i = 0; i < c.fields; ++i) {
            auto* edit = new QLineEdit;
            auto* wrapped = new TypingPanelField(edit);
            wrapped->setFixedWidth(300);
            column->addWidget(wrapped);
            // Ends up as the last field added, the lowest one in the column.
            field = edit;
        }
        host.resize(c.windowWidth, 500);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        keyboard.set(260);
        field->setFocus();
        TypingPanelCopy* copy = nullptr;
        ASSERT_TRUE(test::waitFor([&] {
            copy = host.findChild<TypingPanelCopy*>();
            // The cast relies on the copy of a plain line edit being a direct child of its panel.
            // For a search field another widget stands between them, and panelOf() is needed.
            return copy && copy->hasFocus()
                && static_cast<TypingPanel*>(copy->parentWidget())->lift() == 1;
        }));
        QWidget* panel = copy->parentWidget();
        // The width is read back from the host, since the layout may not let it become as narrow
        // as the case asks. For a host 320 wide, 300 + 112 exceeds 304, so the arrows go; 300 + 16
        // exceeds it too, so the panel is 304 wide at 8 and the copy 288.
        const TypingPanelGeometry g = typingPanelGeometry(300, host.width(), 260, c.fields > 1);
        EXPECT_EQ(g.arrowsUsed, c.arrows);
        // The panel widget is larger than what it shows by the shadow margin on all four sides, so
        // the margin is taken off before comparing with the calculated geometry.
        const QRect surface = panel->geometry().adjusted(TypingPanel::shadowMargin,
            TypingPanel::shadowMargin, -TypingPanel::shadowMargin, -TypingPanel::shadowMargin);
        EXPECT_EQ(surface.left(), qRound(g.left));
        EXPECT_EQ(surface.width(), qRound(g.width));
        // QRect::bottom() is the last row inside, so 1 is added to get the edge. With a host 500
        // high the edge lies at 500 - 268 = 232.
        EXPECT_EQ(host.height() - (surface.bottom() + 1), 260 + 8) << "8 above the keyboard";
        EXPECT_EQ(copy->width(), qRound(g.fieldCopyWidth));
        EXPECT_EQ(copy->height(), field->height());
        EXPECT_EQ(
            panel->findChild<QAbstractButton*>("typing-panel-next-field")->isVisible(), c.arrows);
        EXPECT_EQ(panel->findChild<QAbstractButton*>("typing-panel-previous-field")->isVisible(),
            c.arrows);
        // The keyboard is shared by the cases, so it goes down again before the next host is
        // built; otherwise that one would start with it raised.
        keyboard.set(0);
        ASSERT_TRUE(test::waitFor([&] { return !panel->isVisible(); }));
    }
}

TEST_F(TypingPanelWindow, TabInTheCopyMovesOnFromTheRealField)
{
    QLineEdit* a = addField("a");
    QLineEdit* b = addField("b");
    QLineEdit* c = addField("c");
    show({800, 600});
    keyboard.set(500);
    b->setFocus();
    ASSERT_TRUE(settlesOnCopyOf(b));
    // The key goes to the copy, yet the focus must land on the neighbour of b in the window's own
    // order, and that neighbour then floats in turn. Going forward from b and back past it to a
    // covers both directions.
    QTest::keyClick(copyOf(b), Qt::Key_Tab);
    ASSERT_TRUE(settlesOnCopyOf(c)) << "Tab reaches the field after b";
    QTest::keyClick(copyOf(c), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(settlesOnCopyOf(b)) << "Shift+Tab the one before c";
    QTest::keyClick(copyOf(b), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(settlesOnCopyOf(a));
}

// Typing in the copy is typing in the field: the search field hears every edit and sees the
// same text; the keyboard going down hands the focus back and leaves it down.
TEST_F(TypingPanelWindow, TheCopyEditsTheSearchFieldAndHandsTheFocusBack)
{
    QStringList changes;
    int nexts = 0;
    AppSearchFieldOptions options;
    // The Next button, the four results and the current index give the field a visible counter and
    // an enabled button, which the checks on the copied look below depend on.
    options.nextButton = true;
    options.resultCount = 4;
    options.currentIndex = 0;
    auto* search = new AppSearchField(options);
    QObject::connect(search, &AppSearchField::textEdited, search,
        [&](const QString& text) { changes.append(text); });
    QObject::connect(search, &AppSearchField::nextRequested, search, [&] { ++nexts; });
    layout->addWidget(search);
    addField("other");
    show({800, 600});
    QLineEdit* field = search->lineEdit();
    keyboard.set(400);
    field->setFocus();
    ASSERT_TRUE(settlesOnCopyOf(field));
    TypingPanelCopy* copy = copyOf(field);

    QTest::keyClicks(copy, "gain");
    EXPECT_EQ(field->text(), "gain");
    EXPECT_EQ(copy->text(), "gain");
    // One entry for each key: an edit passed between copy and field must not be reported a second
    // time.
    EXPECT_EQ(changes, QStringList({"g", "ga", "gai", "gain"}));
    QTest::keyClick(copy, Qt::Key_Backspace);
    EXPECT_EQ(search->text(), "gai");
    EXPECT_EQ(changes.last(), "gai");
    // The field changed elsewhere: the copy follows.
    search->setText("stage");
    // Checked without running the event loop, so the copy has to take over the text within the
    // setText() call.
    EXPECT_EQ(copy->text(), "stage");

    // The copy looks like the field: its pill, icon, counter and buttons, which act as the
    // field's own.
    QWidget* look = copy->parentWidget();
    // The copy's parent is the copied pill here and not the panel, which is why the panel is
    // reached through panelOf() further down.
    ASSERT_EQ(look->objectName(), "searchPillCopy");
    EXPECT_EQ(look->size(), search->findChild<QWidget*>("searchPill")->size());
    auto* counter = look->findChild<QLabel*>("matchCounter");
    ASSERT_TRUE(counter);
    EXPECT_TRUE(counter->isVisible());
    EXPECT_EQ(counter->text(), search->counterText());
    auto* next = look->findChild<QAbstractButton*>("nextMatch");
    ASSERT_TRUE(next && next->isVisible() && next->isEnabled());
    EXPECT_FALSE(look->findChild<QAbstractButton*>("stopSearch")->isVisible())
        << "the field has no Stop button either";
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(nexts, 1);
    QTest::mouseClick(look->findChild<QAbstractButton*>("clearSearch"), Qt::LeftButton);
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(copy->text(), "");
    EXPECT_TRUE(copy->hasFocus()) << "the buttons leave the focus in the copy";

    keyboard.set(0);
    ASSERT_TRUE(test::waitFor([&] { return !panelOf(copy)->isVisible(); }));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(keyboard.releases, 1);
}

// A multi-line field floats too, as tall as it stands in place: typing in the copy is typing
// in the field, line breaks included, and Tab moves on from the field.
TEST_F(TypingPanelWindow, AMultiLineFieldFloatsWithAllItsLines)
{
    QLineEdit* summary = addField("summary");
    auto* description = new QPlainTextEdit;
    description->setObjectName(QStringLiteral("description"));
    // Without this a Tab would be typed into the text as a character and the focus would never
    // move on.
    description->setTabChangesFocus(true);
    description->setFixedSize(300, 120);
    layout->addWidget(new TypingPanelField(description));
    QLineEdit* after = addField("after");
    show({800, 600});
    keyboard.set(300);

    description->setFocus();
    // copyOf() knows only the single-line copies, so the multi-line one is searched for by its own
    // type. The window has just one such field, which makes the first match the right one.
    TypingPanelTextCopy* copy = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        copy = window.findChild<TypingPanelTextCopy*>();
        return copy && copy->hasFocus() && copy->parentWidget()->isVisible()
            && static_cast<TypingPanel*>(copy->parentWidget())->lift() == 1;
    })) << "the copy floats and takes the focus";
    EXPECT_EQ(copy->field(), description);
    EXPECT_EQ(copy->size(), description->size());
    const QRect surface = copy->parentWidget()->geometry().adjusted(TypingPanel::shadowMargin,
        TypingPanel::shadowMargin, -TypingPanel::shadowMargin, -TypingPanel::shadowMargin);
    EXPECT_EQ(surface.bottom() + 1, 600 - 300 - 8) << "8 above the keyboard";
    ASSERT_TRUE(copy->parentWidget()->findChild<QAbstractButton*>("typing-panel-previous-field"));

    QTest::keyClicks(copy, "Steps");
    QTest::keyClick(copy, Qt::Key_Return);
    QTest::keyClicks(copy, "1. Open");
    EXPECT_EQ(description->toPlainText(), "Steps\n1. Open");
    EXPECT_EQ(copy->toPlainText(), description->toPlainText());
    // The cursors are kept in step as well as the text: both stand at 5 + 1 + 7 = 13, the line
    // break counting as one character.
    EXPECT_EQ(copy->textCursor().position(), description->textCursor().position());
    description->setPlainText(QStringLiteral("changed elsewhere"));
    EXPECT_EQ(copy->toPlainText(), "changed elsewhere");

    QTest::keyClick(copy, Qt::Key_Tab);
    ASSERT_TRUE(settlesOnCopyOf(after)) << "Tab reaches the field after the description";
    EXPECT_FALSE(summary->hasFocus());
}

} // namespace
