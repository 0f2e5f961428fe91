/*
 * Checks that moving to a page or a link target keeps the zoom and the reader's place across the
 * page. A fake viewer with fixed rectangles records the destination it is sent, which tests the
 * arithmetic alone; the real controller then shows where the view truly lands. Destinations are in
 * page points with y counted from the bottom, while rectangles are in layout units with y counted
 * from the top, so both scale and direction must be converted. The last tests map page keys to
 * pages and send them through the holder, which drops them while another navigation runs.
 */
#include "app/common/value_notifier.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "engine/signal_awaiter.h"
#include "pdfview/pdf_page_layout.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/reader_test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>

namespace veloran {

// Readable destinations in failure messages.
void PrintTo(const PdfDest& dest, std::ostream* os)
{
    *os << pdfDestCommandName(dest.command).toStdString() << " page " << dest.pageNumber << " [";
    // A null parameter leaves that value as it is, which differs from 0, so it is printed as a
    // word.
    for (const auto& p : dest.params)
        *os << (p ? std::to_string(*p) : std::string("null")) << " ";
    *os << "]";
}

namespace {

using namespace veloran::test;

// Waits until the test opens the gate.
QCoro::Task<> untilOpened(ValueNotifier<bool>* gate)
{
    SignalAwaiter signalled;
    signalled.on(gate, &ValueNotifierBase::changed);
    co_await signalled;
}

// A viewer whose layout and view the test sets; it records where it was sent.
class FakeViewer : public PdfNavigableViewer
{
public:
    // Rectangles are in layout units and sizes in page points; their quotient is the scale of a
    // page. The page count comes from the sizes, so a test can clear the rectangles to get a
    // document that has pages but no layout.
    QList<QRectF> rects;
    QList<QSizeF> sizes;
    std::optional<int> current;
    QRectF visible;
    bool horizontal = false;
    QList<PdfDest> sent;

    int pageCount() const override { return int(sizes.size()); }
    std::optional<int> currentPageNumber() const override { return current; }
    QRectF pageRect(int i) const override
    {
        // An index outside the list gives an empty rectangle, the sign for a page that is not laid
        // out.
        return i >= 0 && i < rects.size() ? rects[i] : QRectF();
    }
    QSizeF pageSize(int i) const override
    {
        return i >= 0 && i < sizes.size() ? sizes[i] : QSizeF();
    }
    QRectF visibleRect() const override { return visible; }
    bool isHorizontal() const override { return horizontal; }
    QCoro::Task<bool> goToDest(PdfDest dest) override
    {
        // Only notes the destination: the visible rectangle stays where the test put it.
        sent.append(dest);
        co_return true;
    }
};

// Page 2 is narrower than page 1; page 3 is shown at two layout units per point.
FakeViewer verticalViewer()
{
    FakeViewer v;
    // Pages are 8 apart and centred in a column 600 wide: page 2 starts at y 8 + 800 + 8 = 816 and
    // at x 8 + (600 - 400) / 2 = 108. Page 3 is 600 units for 300 points, hence two units per
    // point.
    v.rects = {{8, 8, 600, 800}, {108, 816, 400, 500}, {8, 1324, 600, 800}};
    v.sizes = {{600, 800}, {400, 500}, {300, 400}};
    return v;
}

FakeViewer horizontalViewer()
{
    FakeViewer v;
    v.horizontal = true;
    // The same pages side by side: page 2 starts at x 616 and is centred in height, at y 8 + (800
    // - 500) / 2 = 158.
    v.rects = {{8, 8, 600, 800}, {616, 158, 400, 500}, {1024, 8, 600, 800}};
    v.sizes = {{600, 800}, {400, 500}, {300, 400}};
    return v;
}

TEST(ZoomPreservingPdfNavigation, PageDestinationKeepsTheOffsetWithinThePage)
{
    // First case: the view starts at 208 and page 1 at 8, so the offset is 200 units, on page 3
    // 100 points. The top is 8 units, or 4 points, above a page 400 points high: 404. In the
    // second, an offset of 392 is cut to 400 - 300 = 100. In the third, the page is narrower than
    // the view, so the range runs from 400 - 616 = -216 to 0 and -8 is kept.
    struct Case
    {
        const char* what;
        FakeViewer viewer;
        std::optional<int> current;
        QRectF visible;
        int requested;
        PdfDest expected;
    };
    // Without a usable current page the left edge itself is kept: 250 - 8 = 242 units, or 121
    // points on page 3. Sideways the offset is 300 - 8 = 292 units from the top: 146 points on
    // page 3, giving 400 - 146 = 254, while on page 2 it is cut to 500 - 300 = 200, giving 500 -
    // 200 = 300.
    const Case cases[] = {
        {"page wider than the view: offset 200 kept, 8 above the page", verticalViewer(), 1,
            {208, 100, 300, 200}, 3, PdfDest::xyz(3, 100, 404)},
        {"offset clamped so the view stays over the narrower page", verticalViewer(), 1,
            {400, 100, 300, 200}, 2, PdfDest::xyz(2, 100, 508)},
        {"page narrower than the view: the page's right edge is the lower bound", verticalViewer(),
            1, {0, 0, 616, 400}, 2, PdfDest::xyz(2, -8, 508)},
        {"no current page: the view's left edge", verticalViewer(), std::nullopt,
            {250, 0, 300, 200}, 3, PdfDest::xyz(3, 121, 404)},
        {"current page outside the layout counts as none", verticalViewer(), 7, {250, 0, 300, 200},
            3, PdfDest::xyz(3, 121, 404)},
        {"before the first page goes to page 1", verticalViewer(), 1, {8, 0, 300, 200}, 0,
            PdfDest::xyz(1, 0, 808)},
        {"past the last page goes to the last", verticalViewer(), 1, {8, 0, 300, 200}, 99,
            PdfDest::xyz(3, 0, 404)},
        {"sideways: 8 before the page, vertical offset kept", horizontalViewer(), 1,
            {100, 300, 400, 300}, 3, PdfDest::xyz(3, -4, 254)},
        {"sideways: offset clamped to the shorter page", horizontalViewer(), 1,
            {100, 300, 400, 300}, 2, PdfDest::xyz(2, -8, 300)},
    };
    for (const Case& c : cases) {
        FakeViewer viewer = c.viewer;
        viewer.current = c.current;
        viewer.visible = c.visible;
        EXPECT_TRUE(
            awaitTask(ZoomPreservingPdfNavigation::goToPageKeepingZoom(viewer, c.requested)))
            << c.what;
        ASSERT_EQ(viewer.sent.size(), 1) << c.what;
        const PdfDest& sent = viewer.sent[0];
        EXPECT_EQ(sent.pageNumber, c.expected.pageNumber) << c.what;
        EXPECT_EQ(sent.command, PdfDestCommand::xyz) << c.what;
        // Checked with a fatal assertion, because the lines below index and dereference the
        // parameters.
        ASSERT_EQ(sent.params.size(), 3) << c.what;
        EXPECT_NEAR(*sent.params[0], *c.expected.params[0], 1e-9) << c.what;
        EXPECT_NEAR(*sent.params[1], *c.expected.params[1], 1e-9) << c.what;
        EXPECT_EQ(sent.params[2], std::nullopt) << c.what << ": the zoom is kept";
    }
}

TEST(ZoomPreservingPdfNavigation, PageNavigationAnswersFalseWithoutPagesOrLayout)
{
    FakeViewer empty;
    EXPECT_FALSE(awaitTask(ZoomPreservingPdfNavigation::goToPageKeepingZoom(empty, 1)));
    FakeViewer notLaidOut = verticalViewer();
    // The sizes remain, so this viewer still reports three pages but has no place to go to.
    notLaidOut.rects.clear();
    EXPECT_FALSE(awaitTask(ZoomPreservingPdfNavigation::goToPageKeepingZoom(notLaidOut, 2)));
    EXPECT_TRUE(empty.sent.isEmpty());
    EXPECT_TRUE(notLaidOut.sent.isEmpty());
}

TEST(ZoomPreservingPdfNavigation, DestinationsKeepTheZoomAndLand8UnitsBelowTheTop)
{
    // Page 3: 400 points high, laid out 800 high, so 8 layout units are 4 points.
    struct Case
    {
        PdfDest destination;
        PdfDest expected;
    };
    // The targets are all on page 3, the one with two units per point, so mixing up units and
    // points would show in the results.
    const auto dest = [](PdfDestCommand command, QList<std::optional<double>> params) {
        return PdfDest {3, command, std::move(params)};
    };
    // A zoom given by the link is discarded, as in the first case. A missing left edge becomes 0
    // and a missing top becomes the page top, 400 + 4 = 404. FitR lists left, bottom, right and
    // top, so it uses 10 and 300 + 4 = 304. An unknown command ignores its numbers and goes to the
    // start of the page.
    const Case cases[] = {
        {dest(PdfDestCommand::xyz, {50, 300, 2}), PdfDest::xyz(3, 50, 304)},
        {dest(PdfDestCommand::xyz, {std::nullopt, 300, std::nullopt}), PdfDest::xyz(3, 0, 304)},
        {dest(PdfDestCommand::xyz, {50}), PdfDest::xyz(3, 50, 404)},
        {dest(PdfDestCommand::fit, {}), PdfDest::xyz(3, 0, 404)},
        {dest(PdfDestCommand::fitB, {}), PdfDest::xyz(3, 0, 404)},
        {dest(PdfDestCommand::fitH, {250}), PdfDest::xyz(3, 0, 254)},
        {dest(PdfDestCommand::fitBH, {}), PdfDest::xyz(3, 0, 404)},
        {dest(PdfDestCommand::fitV, {70}), PdfDest::xyz(3, 70, 404)},
        {dest(PdfDestCommand::fitBV, {70}), PdfDest::xyz(3, 70, 404)},
        {dest(PdfDestCommand::fitR, {10, 20, 200, 300}), PdfDest::xyz(3, 10, 304)},
        {dest(PdfDestCommand::unknown, {10, 20}), PdfDest::xyz(3, 0, 404)},
    };
    for (const Case& c : cases) {
        FakeViewer viewer = verticalViewer();
        viewer.current = 1;
        viewer.visible = {8, 0, 300, 200};
        EXPECT_TRUE(
            awaitTask(ZoomPreservingPdfNavigation::goToDestKeepingZoom(viewer, c.destination)));
        ASSERT_EQ(viewer.sent.size(), 1);
        EXPECT_EQ(viewer.sent[0], c.expected) << ::testing::PrintToString(c.destination);
    }
}

// --- the real viewer -------------------------------------------------------------------------

class ZoomPreservingRealViewerTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a document.
    void SetUp() override
    {
        document = openFixturePdf();
        ASSERT_TRUE(document);
    }
    // The fixture in a view of `view` logical pixels at `zoom`, its top-left corner at
    // `topLeft` (document coordinates).
    std::unique_ptr<PdfViewerController> show(
        QSizeF view, double zoom, QPointF topLeft, bool horizontal = false)
    {
        auto c = std::make_unique<PdfViewerController>();
        // The layout is set before the document arrives, so that the pages are placed sideways
        // from the start.
        if (horizontal) {
            PdfViewerParams params;
            params.layoutPages = &horizontalSinglePageLayout;
            params.pageAnchor = PdfPageAnchor::left;
            c->setParams(params);
        }
        c->setDocument(document);
        c->setViewSize(view);
        awaitTask(c->setZoom(c->centerPosition(), zoom));
        // Scrolling comes last, since zooming about the centre moves the corner of the view.
        c->scrollTo(topLeft);
        // The controller may limit a scroll position, so a badly chosen corner is reported here
        // and not as a puzzling failure later. A fatal assertion is not possible in a function
        // that returns a value.
        EXPECT_EQ(c->visibleRect().topLeft(), topLeft) << "the test placed the view badly";
        return c;
    }
    PdfDocumentRef document;
};

TEST_F(ZoomPreservingRealViewerTest, PagesLandAtTheSameOffsetAndZoom)
{
    // Vertical layout: page 1 at x 123 (612 wide), page 2 at 131.5 (595), page 4 at 229
    // (400); a view of 429 x 300 at zoom 2 shows 214.5 x 150.
    struct Case
    {
        const char* what;
        double viewLeft;
        int page;
        double expectedLeft; // in-page offset kept, clamped to the page
    };
    // The offset is the left edge of the view minus 123, the left edge of page 1. 623 gives 500,
    // but page 4 leaves room for only 400 - 214.5 = 185.5, so the view ends flush with the page's
    // right edge, starting at 414.5.
    const Case cases[] = {
        {"offset 100 kept", 223, 2, 131.5 + 100},
        {"offset 500 clamped to the narrower page", 623, 4, 229 + 400 - 214.5},
        {"offset 0 kept", 123, 3, 8},
    };
    for (const Case& c : cases) {
        auto controller = show({429, 300}, 2, {c.viewLeft, 100});
        // Rectangles count pages from 0, while navigation counts from 1.
        const QRectF target = controller->pageRect(c.page - 1);
        EXPECT_TRUE(
            awaitTask(ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, c.page)))
            << c.what;
        EXPECT_DOUBLE_EQ(controller->zoom(), 2) << c.what;
        EXPECT_DOUBLE_EQ(controller->visibleRect().left(), c.expectedLeft) << c.what;
        EXPECT_DOUBLE_EQ(controller->visibleRect().top(), target.top() - 8) << c.what;
        EXPECT_EQ(controller->currentPageNumber(), c.page) << c.what;
    }
}

TEST_F(ZoomPreservingRealViewerTest, PageNarrowerThanTheViewStaysWhollyInView)
{
    // Zoom 1 in a 500-wide view; page 4 is 400 wide at x 229.
    auto controller = show({500, 400}, 1, {200, 0});
    EXPECT_TRUE(awaitTask(ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, 4)));
    const QRectF view = controller->visibleRect();
    const QRectF page = controller->pageRect(3);
    EXPECT_DOUBLE_EQ(view.top(), page.top() - 8);
    EXPECT_DOUBLE_EQ(view.left(), 229);
    EXPECT_TRUE(view.left() <= page.left() && view.right() >= page.right());
    EXPECT_DOUBLE_EQ(controller->zoom(), 1);
}

TEST_F(ZoomPreservingRealViewerTest, EndAndPageDownOnTheLastPageRealignItsStart)
{
    auto controller = show({429, 300}, 2, {223, 3000});
    ASSERT_EQ(controller->currentPageNumber(), 5);
    for (int requested : {5, 6}) {
        // Placed again in each round, because the first request has already moved the view to the
        // top of the page. Page 6 does not exist and is taken as page 5; as that is also the
        // current page, the left edge keeps its 223.
        controller->scrollTo({223, 3000});
        EXPECT_TRUE(
            awaitTask(ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, requested)));
        EXPECT_DOUBLE_EQ(controller->visibleRect().top(), controller->pageRect(4).top() - 8);
        EXPECT_DOUBLE_EQ(controller->visibleRect().left(), 223);
        EXPECT_DOUBLE_EQ(controller->zoom(), 2);
    }
}

TEST_F(ZoomPreservingRealViewerTest, SidewaysPagesLand8UnitsInsideTheViewKeepingTheHeight)
{
    auto controller = show({300, 429}, 2, {100, 60}, /*horizontal=*/true);
    for (int page : {2, 3, 4}) {
        const QRectF current = controller->pageRect(*controller->currentPageNumber() - 1);
        // Measured anew before each move, since the offset may have been cut on the page before.
        // It has to be read before navigating, while the old page is still current.
        const double kept = controller->visibleRect().top() - current.top();
        EXPECT_TRUE(awaitTask(ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, page)));
        const QRectF target = controller->pageRect(page - 1);
        const QRectF view = controller->visibleRect();
        EXPECT_DOUBLE_EQ(view.left(), target.left() - 8) << page;
        // std::clamp needs its lower bound not to exceed the upper one, so this holds only for
        // pages at least as high as the view, 429 / 2 = 214.5 units.
        EXPECT_DOUBLE_EQ(view.top(),
            std::clamp(target.top() + kept, target.top(), target.bottom() - view.height()))
            << page;
        EXPECT_DOUBLE_EQ(controller->zoom(), 2);
    }
}

TEST_F(ZoomPreservingRealViewerTest, DestinationsKeepTheZoom)
{
    struct Case
    {
        const char* what;
        PdfDest destination;
        QPointF expectedTopLeft;
    };
    // Page 2 (595 x 842 at x 131.5, y 808) and page 3 (842 x 595 at x 8, y 1658), one
    // layout unit per point.
    const Case cases[] = {
        {"Fit goes to the top of its page", PdfDest {3, PdfDestCommand::fit, {}}, {8, 1658 - 8}},
        {"XYZ point 8 below the top", PdfDest::xyz(2, 72, 700, 4), {131.5 + 72, 808 + 842 - 708}},
        {"FitH keeps the left edge of the page", PdfDest {2, PdfDestCommand::fitH, {500}},
            {131.5, 808 + 842 - 508}},
    };
    for (const Case& c : cases) {
        auto controller = show({429, 300}, 2, {223, 100});
        EXPECT_TRUE(
            awaitTask(ZoomPreservingPdfNavigation::goToDestKeepingZoom(*controller, c.destination)))
            << c.what;
        EXPECT_DOUBLE_EQ(controller->zoom(), 2) << c.what;
        EXPECT_EQ(controller->visibleRect().topLeft(), c.expectedTopLeft) << c.what;
        EXPECT_EQ(controller->currentPageNumber(), c.destination.pageNumber) << c.what;
    }
}

TEST_F(ZoomPreservingRealViewerTest, DestinationOutsideTheDocumentFails)
{
    auto controller = show({429, 300}, 2, {223, 100});
    // The fixture has five pages. A page request beyond the end is brought back to the last page,
    // but a link to page 9 is an error that arrives through the task, and the view must stay where
    // it was.
    const TaskOutcome outcome = awaitTask(outcomeOf(
        ZoomPreservingPdfNavigation::goToDestKeepingZoom(*controller, PdfDest::xyz(9, 0, 0))));
    EXPECT_TRUE(outcome.error);
    EXPECT_EQ(controller->visibleRect().topLeft(), QPointF(223, 100));
}

// --- page keys -------------------------------------------------------------------------------

TEST(PdfViewerPageKeys, TargetPages)
{
    struct Case
    {
        int key;
        bool shift;
        std::optional<int> expected;
    };
    // The current page is 5 of 9. Shift turns Space around, and keys that do not turn pages give
    // no target, so the caller can leave them to others.
    const Case cases[] = {
        {Qt::Key_PageUp, false, 4},
        {Qt::Key_PageDown, false, 6},
        {Qt::Key_Space, false, 6},
        {Qt::Key_Space, true, 4},
        {Qt::Key_Home, false, 1},
        {Qt::Key_End, false, 9},
        {Qt::Key_Down, false, std::nullopt},
        {Qt::Key_A, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfViewerPageKeyTarget(c.key, 5, 9, c.shift), c.expected) << c.key;
}

TEST(PdfViewerPageKeys, KeysNavigateThroughTheHolderAndAreTakenEvenWhenDropped)
{
    SharedPdfViewerControllerHolder holder;
    PdfViewerController& controller = *holder.controller();
    EXPECT_EQ(handlePdfViewerPageKey(holder, Qt::Key_PageDown, false), std::nullopt)
        << "not ready: the viewer handles the key";

    controller.setDocument(openFixturePdf());
    controller.setViewSize({429, 300});
    QSignalSpy settled(&holder, &PdfViewerControllerHolding::pageSettled);
    // Ready now, but an arrow key is no page key, so it is still left to the viewer.
    EXPECT_EQ(handlePdfViewerPageKey(holder, Qt::Key_Left, false), std::nullopt);
    EXPECT_EQ(handlePdfViewerPageKey(holder, Qt::Key_End, false), true);
    EXPECT_EQ(controller.currentPageNumber(), 5);
    // The move has finished by the time the handler returns, so the page can be checked without
    // waiting.
    EXPECT_EQ(settled.size(), 1);
    EXPECT_FALSE(holder.navigationInFlight());

    // While another navigation runs the key is still taken, and nothing moves.
    ValueNotifier<bool> gate;
    ValueNotifier<bool>* g = &gate;
    QCoro::Task<> blocking = holder.runSerializedNavigation([g] { return untilOpened(g); });
    // Taken means that the viewer must not act on the key itself. If a dropped key were reported
    // as not taken, the viewer could scroll in the middle of the running navigation.
    EXPECT_EQ(handlePdfViewerPageKey(holder, Qt::Key_Home, false), true);
    EXPECT_EQ(controller.currentPageNumber(), 5);
    gate.setValue(!gate.value());
    awaitTask(std::move(blocking));
    EXPECT_FALSE(holder.navigationInFlight());
    EXPECT_EQ(controller.currentPageNumber(), 5) << "the dropped request is not run later";
    EXPECT_EQ(settled.size(), 1);
}

} // namespace
} // namespace veloran
