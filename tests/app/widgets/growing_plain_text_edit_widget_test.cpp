/*
 * Checks that a text field grows with its wrapped lines between a minimum of 6 and a maximum of
 * 12, and scrolls only beyond that. One field in a tall window receives a series of texts, and the
 * height of its viewport is turned back into a number of lines. The cases run in order, so the
 * last one also shows the field shrinking again.
 */
#include "app/widgets/growing_plain_text_edit.h"
#include "support/wait.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// Whole lines of text the field's viewport shows.
int shownLines(const GrowingPlainTextEdit& edit)
{
    // The document margin lies both above and below the text.
    const qreal room = edit.viewport()->height() - 2 * edit.document()->documentMargin();
    // The small term absorbs rounding errors: 5.9999999 counts as 6 lines, not 5.
    return int(std::floor(room / edit.lineHeight() + 1e-6));
}

QString lines(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(QStringLiteral("Line %1").arg(i));
    return list.join('\n');
}

TEST(GrowingPlainTextEdit, StartsAtItsFewestLinesAndGrowsWithTheTextUpToItsMost)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new GrowingPlainTextEdit(6, 12);
    layout->addWidget(edit);
    // The stretch takes the spare height of the window, which the field would otherwise fill.
    layout->addStretch();
    window.resize(400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case
    {
        const char* name;
        QString text;
        int expectedLines;
        bool scrolls;
    };
    const Case cases[] = {
        {"empty", {}, 6, false},
        {"three lines", lines(3), 6, false},
        {"seven lines", lines(7), 7, false},
        {"twelve lines", lines(12), 12, false},
        {"twenty lines", lines(20), 12, true},
        {"one paragraph wrapped into nine lines", {}, 9, false},
        {"back to two lines", lines(2), 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.text;
        // The empty case has no text either, so the expected count tells the two apart.
        if (text.isEmpty() && c.expectedLines == 9) {
            // Words until the field wraps them into nine lines.
            edit->clear();
            while (edit->wrappedLineCount() < 9)
                edit->insertPlainText(QStringLiteral("word "));
            text = edit->toPlainText();
        }
        edit->setPlainText(text);
        EXPECT_TRUE(test::waitFor([&] { return shownLines(*edit) == c.expectedLines; }, 5000))
            << shownLines(*edit) << " lines shown";
        EXPECT_EQ(edit->verticalScrollBar()->maximum() > 0, c.scrolls);
    }
}

} // namespace
