/*
 * Checks text selection in two layers: the selection object driven directly with page points, then
 * the viewer widget driven with real mouse, key and context menu events. Selections are resolved
 * in the background, so the tests request one, wait for it to settle, and then read its pages and
 * text. The widget tests share a fixture that shows the document and holds back until the first
 * page's text lines are known. What was copied is read from the application clipboard, which that
 * fixture clears first.
 */
#include "pdf_test_support.h"
#include "pdfview/pdf_text_selection.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace veloran::test {
namespace {

using namespace pdf_fixtures;

// A point on line `line` of a fixture page, `x` points from the left edge.
PdfTextPoint onLine(int pageIndex, int line, double x)
{
    // Page space has y pointing down, so subtracting 4 lifts the point from the baseline into the
    // line's letters.
    return {pageIndex, QPointF(x, lineBaseline(line) - 4)};
}

// Requests return before their text is read, so pages() and text() are worth checking once this
// returns true.
bool waitResolved(PdfTextSelection& selection)
{
    return waitFor([&] { return !selection.isResolving(); }, 10000);
}

TEST(PdfTextSelection, SelectsBetweenTwoPointsInReadingOrder)
{
    PdfTextSelection selection;
    selection.setDocument(openPdf(fixturePdfPath()));
    // Dragged backwards: still the text from the earlier point to the later one.
    selection.select(onLine(0, 0, 300), onLine(0, 0, textLeft - 2));
    ASSERT_TRUE(waitResolved(selection));
    // Fatal on purpose: first() below needs a non-empty list.
    ASSERT_EQ(selection.pages().size(), 1);
    EXPECT_TRUE(selection.text().startsWith("Veloran")) << selection.text().toStdString();
    EXPECT_FALSE(selection.pages().first().bounds.isEmpty());

    // Across pages: the rest of page 1 and the start of page 2.
    selection.select(onLine(0, 6, textLeft - 2), onLine(1, 1, 400));
    ASSERT_TRUE(waitResolved(selection));
    ASSERT_EQ(selection.pages().size(), 2);
    EXPECT_EQ(selection.pages()[0].pageIndex, 0);
    EXPECT_EQ(selection.pages()[1].pageIndex, 1);
    EXPECT_TRUE(selection.text().contains("Page 2 heading")) << selection.text().toStdString();
    EXPECT_FALSE(selection.text().contains("Veloran fixture"));

    selection.clear();
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_TRUE(selection.text().isEmpty());
}

TEST(PdfTextSelection, SelectAllTakesEveryPageAndTheNewestRequestWins)
{
    PdfTextSelection selection;
    selection.setDocument(openPdf(fixturePdfPath()));
    // Requests made while one is resolved collapse into the newest.
    selection.select(onLine(0, 0, textLeft), onLine(0, 0, 120));
    // This request and the next come with no wait between them, so the result must be that of
    // selectAll: five pages, not the one page of the earlier two.
    selection.select(onLine(0, 0, textLeft), onLine(0, 1, 300));
    selection.selectAll();
    ASSERT_TRUE(waitResolved(selection));
    EXPECT_EQ(selection.pages().size(), 5);
    // The sentence carries a 1-based page number. The loop starts at page 2.
    for (int page = 2; page <= 5; ++page)
        EXPECT_TRUE(selection.text().contains(QStringLiteral("the office on page %1").arg(page)));

    // Another document forgets the selection.
    selection.setDocument(openPdf(fixturePdfPath()));
    EXPECT_TRUE(selection.isEmpty());
}

// Shows the fixture document in a real window for the tests below. The controller is declared
// before the widget that holds a pointer to it, so it is destroyed after the widget.
class SelectingViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the controller has its document before the widget is built on it, and
        // it is ready only after the shown window has given it a view size.
        controller.setDocument(openPdf(fixturePdfPath()));
        widget = std::make_unique<PdfViewerWidget>(&controller);
        widget->resize(800, 700);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        ASSERT_TRUE(waitFor([&] { return controller.isReady(); }));
        // The first page's text lines are read once it is shown.
        ASSERT_TRUE(waitFor([&] { return widget->textSelection()->lineBoxes(0) != nullptr; }));
        // The clipboard outlives a single test. Text left by an earlier one would break the
        // "nothing to copy" check and end the wait for a delayed copy too soon.
        QGuiApplication::clipboard()->clear();
    }

    // Maps a point on the first page to viewport pixels at the current scroll and zoom, so it must
    // be called after any zoom change. The rectangle has no size because just its corner is used.
    QPoint toWidget(double x, double y) const
    {
        return controller
            .documentToWidget(controller.pageSpaceToDocument(0, QRectF(x, y, 0, 0)).topLeft())
            .toPoint();
    }

    // Mouse events go to the viewport, while the key clicks in the tests go to the widget itself.
    // The move to the midpoint gives the viewer a drag in progress before the final position.
    void drag(QPoint from, QPoint to)
    {
        QWidget* port = widget->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        QTest::mouseMove(port, (from + to) / 2);
        QTest::mouseMove(port, to);
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    }

    PdfViewerController controller;
    std::unique_ptr<PdfViewerWidget> widget;
};

TEST_F(SelectingViewer, DraggingOverTextSelectsItAndCtrlCCopiesIt)
{
    drag(toWidget(textLeft + 1, lineBaseline(0) - 4), toWidget(300, lineBaseline(0) - 4));
    // The release only starts the selection; its text arrives later.
    ASSERT_TRUE(waitFor([&] { return !widget->textSelection()->isEmpty(); }));
    EXPECT_TRUE(widget->textSelection()->text().startsWith("Veloran"));
    QTest::keyClick(widget.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), widget->textSelection()->text());
}

TEST_F(SelectingViewer, DraggingBesideTheTextPansAndSelectsNothing)
{
    // At zoom 2 the 612-point page is 1224 pixels wide in an 800-pixel window, so there is room to
    // pan.
    awaitTask(controller.setZoom(controller.centerPosition(), 2.0));
    const QRectF before = controller.visibleRect();
    // The page's empty lower half.
    drag(toWidget(300, 700), toWidget(250, 650));
    EXPECT_NE(controller.visibleRect(), before);
    EXPECT_TRUE(widget->textSelection()->isEmpty());
    QTest::keyClick(widget.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "nothing to copy";
}

TEST_F(SelectingViewer, CtrlASelectsTheWholeDocument)
{
    QTest::keyClick(widget.get(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return widget->textSelection()->pages().size() == 5; }));
    QTest::keyClick(widget.get(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Veloran fixture document"));
    EXPECT_TRUE(copied.contains("the office on page 5"));
}

// Ctrl+C right after Ctrl+A, while the worker still reads the pages: the copy waits for them.
TEST_F(SelectingViewer, CtrlCRightAfterCtrlACopiesTheWholeText)
{
    QTest::keyClick(widget.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget.get(), Qt::Key_C, Qt::ControlModifier);
    // Without this check a fast worker could finish before the copy, and the test would pass
    // without covering the wait.
    EXPECT_TRUE(widget->textSelection()->isResolving()) << "the case needs a selection on its way";
    // The clipboard was emptied in SetUp, so the first text to appear is the delayed copy.
    ASSERT_TRUE(waitFor([&] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Veloran fixture document"));
    EXPECT_TRUE(copied.contains("the office on page 5"));
}

// The context menu offers Copy (while there is something to copy) and Select All.
TEST_F(SelectingViewer, TheContextMenuCopiesAndSelectsAll)
{
    // Relies on the menu being opened without blocking: sendEvent has to return before the popup
    // can be looked up. A value-returning lambda cannot use ASSERT, so callers check the result
    // for null.
    const auto openMenu = [&]() -> QMenu* {
        QWidget* port = widget->viewport();
        const QPoint at = port->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
        QCoreApplication::sendEvent(port, &event);
        QMenu* menu = nullptr;
        EXPECT_TRUE(waitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        }));
        return menu;
    };
    // Finds an action by its exact text, or gives null when there is none.
    const auto action = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };

    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    // Compares order as well as content; a separator would show up as an empty string.
    EXPECT_EQ(texts, (QStringList {"Copy", "Select All"}));
    EXPECT_FALSE(action(menu, "Copy")->isEnabled()) << "nothing selected";
    action(menu, "Select All")->trigger();
    // Triggering an action from code leaves the popup open. It must be closed, or the next
    // openMenu would find this old menu at once.
    menu->close();
    ASSERT_TRUE(waitFor([&] { return widget->textSelection()->pages().size() == 5; }));

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(action(menu, "Copy")->isEnabled());
    action(menu, "Copy")->trigger();
    menu->close();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("the office on page 5"));
}

} // namespace
} // namespace veloran::test
