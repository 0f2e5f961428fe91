/*
 * Checks the viewer controller without any widget: opening documents, fitting and zooming,
 * scrolling, going to pages and destinations, converting coordinates, and keeping the reader's
 * place when the layout changes. A controller becomes ready once it has both a document and a view
 * size, in that order or the reverse, and navigation depends on it. Most expectations are worked
 * out from the fixture's known page rectangles, in layout units where zoom 1 makes one unit one
 * view pixel. Loading and navigation return tasks that the tests await, while signal spies count
 * what was announced.
 */
#include "pdf_test_support.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/wait.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using namespace veloran::test;

// The fixture in the standard layout: pages 612x792, 595x842, 842x595, 400x500, 612x792;
// the widest is 842, so the layout is 858 wide and each page is centred in it.
constexpr double docWidth = 858;
// Worked out from the sizes: x is (858 - 612) / 2 = 123 for the first page, and each y is the
// previous bottom plus 8, as in 8 + 792 + 8 = 808. The last page ends at 3561, so the document is
// 3569 high.
const QList<QRectF> expectedPageRects = {{123, 8, 612, 792}, {131.5, 808, 595, 842},
    {8, 1658, 842, 595}, {229, 2261, 400, 500}, {123, 2769, 612, 792}};

class PdfViewerControllerTest : public ::testing::Test
{
protected:
    // Each test opens its own document. The fatal check here keeps a test body from running
    // without one.
    void SetUp() override
    {
        document = openPdf(fixturePdfPath());
        ASSERT_TRUE(document);
    }
    // A controller showing the fixture in a view of the given size.
    std::unique_ptr<PdfViewerController> makeController(QSizeF view = {docWidth, 600})
    {
        auto c = std::make_unique<PdfViewerController>();
        c->setDocument(document);
        // The view size comes last and makes the controller ready. The default width equals the
        // layout's, so it starts at zoom 1.
        c->setViewSize(view);
        return c;
    }
    PdfDocumentRef document;
};

TEST_F(PdfViewerControllerTest, BecomesReadyWithDocumentAndViewAndFitsAcross)
{
    PdfViewerController c;
    QSignalSpy ready(&c, &PdfViewerController::readyChanged);
    EXPECT_FALSE(c.isReady());
    c.setDocument(document);
    EXPECT_FALSE(c.isReady()) << "no view size yet";
    EXPECT_EQ(c.currentPageNumber(), std::nullopt);
    // Fitting 858 units across 429 pixels gives zoom 0.5, so the 300-pixel height shows 600 units.
    c.setViewSize({429, 300});
    ASSERT_TRUE(c.isReady());
    ASSERT_EQ(ready.size(), 1);
    EXPECT_TRUE(ready[0][0].toBool());
    EXPECT_EQ(c.pageCount(), 5);
    EXPECT_EQ(c.layout().pageRects, expectedPageRects);
    EXPECT_DOUBLE_EQ(c.zoom(), 0.5) << "starts at the cover scale";
    EXPECT_DOUBLE_EQ(c.coverScale(), 0.5);
    EXPECT_DOUBLE_EQ(c.minScale(), 300.0 / (842 + 16)) << "tallest page fits whole";
    EXPECT_EQ(c.maxScale(), 8);
    EXPECT_EQ(c.visibleRect(), QRectF(0, 0, 858, 600));
    EXPECT_EQ(c.currentPageNumber(), 1);

    // A wider view keeps fitting across until the user zooms.
    c.setViewSize({858, 300});
    EXPECT_DOUBLE_EQ(c.zoom(), 1.0);
    c.setDocument(nullptr);
    EXPECT_FALSE(c.isReady());
    // One signal for becoming ready and one for losing the document; resizing the view in between
    // sent none.
    EXPECT_EQ(ready.size(), 2);
}

// A failed open completes with false and leaves a message in loadError(), which the next
// successful open clears.
TEST(PdfViewerControllerOpen, OpensFilesReportsProgressAndFailures)
{
    PdfViewerController c;
    c.setViewSize({400, 300});
    QSignalSpy progress(&c, &PdfViewerController::loadProgress);
    QSignalSpy finished(&c, &PdfViewerController::documentLoadFinished);
    QSignalSpy changed(&c, &PdfViewerController::documentChanged);
    QSignalSpy ready(&c, &PdfViewerController::readyChanged);

    EXPECT_FALSE(awaitTask(c.openFile("/nonexistent/handbook.pdf")));
    EXPECT_EQ(c.loadError(), "file not found");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_TRUE(changed.isEmpty());

    // An open superseded by a newer one completes false and shows nothing.
    auto first = c.openFile(fixturePdfPath());
    // Started before the first open is awaited, so the first is overtaken while still under way.
    auto second = c.openFile(fixturePdfPath());
    EXPECT_FALSE(awaitTask(std::move(first)));
    EXPECT_TRUE(awaitTask(std::move(second)));
    EXPECT_TRUE(c.loadError().isEmpty());
    EXPECT_EQ(changed.size(), 1);
    // One entry is the missing file and the other the second open; the superseded open reports no
    // finish at all.
    ASSERT_EQ(finished.size(), 2);
    EXPECT_TRUE(finished[1][0].toBool());
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(c.isReady());
    const qint64 size = c.document()->fileSize();
    EXPECT_EQ(progress.last()[0].toLongLong(), size);
    EXPECT_EQ(progress.last()[1].toLongLong(), size);
    EXPECT_EQ(progress.first()[0].toLongLong(), 0);
}

TEST(PdfViewerControllerOpen, ReportsProgressWhileTheFileIsRead)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "long.pdf", pdf_fixtures::buildLargePdf(400));
    const qint64 total = QFileInfo(path).size();
    ASSERT_GT(total, 4 * 256 * 1024) << "several reads";
    PdfViewerController c;
    QList<qint64> loaded;
    // Overwritten at every progress signal, so at the end it tells whether the finish had been
    // announced before the last one.
    bool finishedBeforeLastProgress = false;
    bool finished = false;
    QObject::connect(&c, &PdfViewerController::loadProgress, &c, [&](qint64 done, qint64 size) {
        EXPECT_EQ(size, total);
        loaded.append(done);
        finishedBeforeLastProgress = finished;
    });
    QObject::connect(&c, &PdfViewerController::documentLoadFinished, &c, [&] { finished = true; });
    EXPECT_TRUE(awaitTask(c.openFile(path)));
    // Fatal because first() and last() below need entries.
    ASSERT_GE(loaded.size(), 4);
    EXPECT_EQ(loaded.first(), 0);
    EXPECT_EQ(loaded.last(), total);
    // Progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(loaded.begin(), loaded.end()));
    EXPECT_GE(std::count_if(loaded.begin(), loaded.end(),
                  [&](qint64 done) { return done > 0 && done < total; }),
        3)
        << "steps between nothing and everything";
    EXPECT_FALSE(finishedBeforeLastProgress);
}

TEST(PdfViewerControllerOpen, DestinationsLandOnTurnedAndCroppedPagesWhereTheyPoint)
{
    namespace fx = pdf_fixtures;
    QTemporaryDir dir;
    const PdfDocumentRef doc = openPdf(writeFile(dir, "unusual.pdf", fx::buildUnusualPagesPdf()));
    ASSERT_TRUE(doc);
    PdfViewerController c;
    c.setDocument(doc);
    c.setViewSize({400, 300});
    ASSERT_TRUE(c.isReady());
    // The view then covers just 133 × 100 layout units, small enough for the targets to reach its
    // top-left corner without the scroll being clamped at the document's end.
    awaitTask(c.setZoom(c.centerPosition(), 3));
    const QList<PdfLink> links = awaitTask(doc->loadLinks(0));
    ASSERT_EQ(links.size(), 3);
    // Each XYZ link points at the centre of a blue square: it lands at the view's top-left
    // corner, where the engine draws that square.
    for (const int k : {0, 1}) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(links[k].dest);
        EXPECT_TRUE(awaitTask(c.goToDest(*links[k].dest)));
        const int pageIndex = links[k].dest->pageNumber - 1;
        EXPECT_EQ(c.currentPageNumber(), pageIndex + 1);
        // The view's corner is converted as a rectangle without size, giving a position from the
        // page's top-left corner with y down.
        const QPointF landed
            = c.documentToPageSpace(pageIndex, QRectF(c.visibleRect().topLeft(), QSizeF()))
                  .topLeft();
        const QImage page = renderWholePage(doc, pageIndex);
        // Keeps the pixel lookup below inside the image. Using the position as a pixel coordinate
        // relies on the page being rendered at one pixel per point.
        ASSERT_TRUE(QRectF(page.rect()).contains(landed)) << landed.x() << "," << landed.y();
        EXPECT_EQ(QColor(page.pixel(landed.toPoint())), QColor(Qt::blue))
            << landed.x() << "," << landed.y();
    }
}

TEST_F(PdfViewerControllerTest, CurrentPageHasTheLargestVisibleAreaTiesToTheLowerPage)
{
    auto c = makeController();
    struct Case
    {
        double top;
        int page;
    };
    // Page 1 ends at 800, page 2 starts at 808 (595 wide vs 612).
    const Case cases[] = {{0, 1}, {400, 1}, {500, 1}, {520, 2}, {808, 2}, {1700, 3}, {2969, 5}};
    for (const Case& k : cases) {
        c->scrollTo({0, k.top});
        EXPECT_EQ(c->currentPageNumber(), k.page) << "top " << k.top;
    }

    // Two equal pages side by side, both wholly visible: the lower one wins.
    PdfViewerParams params;
    params.layoutPages = [](const QList<QSizeF>& sizes) {
        PdfPageLayout layout;
        for (qsizetype i = 0; i < sizes.size(); ++i)
            layout.pageRects.append(QRectF(10 + i * 110, 10, 100, 100));
        layout.documentSize = QSizeF(10 + sizes.size() * 110, 120);
        return layout;
    };
    c->setParams(params);
    c->setViewSize({220, 120});
    awaitTask(c->setZoom(c->centerPosition(), 1.0));
    c->scrollTo({225, 0}); // pages index 2 and 3 (230..330, 340..440) wholly visible
    // Confirms the scroll was not clamped, since the tie depends on the view covering exactly 225
    // to 445.
    EXPECT_EQ(c->visibleRect().left(), 225);
    EXPECT_EQ(c->currentPageNumber(), 3);
}

// The limits themselves count as zoom steps, and asking for a step beyond either gives no value.
TEST_F(PdfViewerControllerTest, ZoomIsClampedAndSteps)
{
    auto c = makeController();
    const QPointF centre = c->centerPosition();
    awaitTask(c->setZoom(centre, 100));
    EXPECT_EQ(c->zoom(), 8);
    // Clamping the zoom must not move the given centre, which has to hold even when the requested
    // zoom was refused.
    EXPECT_NEAR(c->centerPosition().x(), centre.x(), 1e-9);
    EXPECT_NEAR(c->centerPosition().y(), centre.y(), 1e-9);
    awaitTask(c->setZoom(centre, 0.01));
    EXPECT_DOUBLE_EQ(c->zoom(), c->minScale());

    awaitTask(c->setZoom(centre, 1.0));
    EXPECT_EQ(c->nextZoomStep(true), 1.25);
    EXPECT_EQ(c->nextZoomStep(false), 0.75);
    // The minimum here is 600 / 858 = 0.699, so the first step goes from 1 to 0.75 and the second
    // stops at the minimum.
    awaitTask(c->zoomDown());
    awaitTask(c->zoomDown());
    EXPECT_DOUBLE_EQ(c->zoom(), c->minScale()) << "the minimum is a step";
    EXPECT_EQ(c->nextZoomStep(false), std::nullopt);
    awaitTask(c->setZoom(centre, 8));
    EXPECT_EQ(c->nextZoomStep(true), std::nullopt);

    // Zooming at a point keeps the document point under it.
    awaitTask(c->setZoom(centre, 1.0));
    // At zoom 1 this is document point (100, 200). After zooming to 2 it stays put when the view
    // starts at (100 - 50, 200 - 100) = (50, 100).
    const QPointF widgetPoint(100, 200);
    const QPointF before = c->widgetToDocument(widgetPoint);
    awaitTask(c->zoomAt(widgetPoint, 2.0));
    EXPECT_DOUBLE_EQ(c->zoom(), 2.0);
    EXPECT_NEAR(c->widgetToDocument(widgetPoint).x(), before.x(), 1e-9);
    EXPECT_NEAR(c->widgetToDocument(widgetPoint).y(), before.y(), 1e-9);
}

TEST_F(PdfViewerControllerTest, GoesToDestinations)
{
    auto c = makeController();
    awaitTask(c->setZoom(c->centerPosition(), 2.0)); // the view is 429 x 300 layout units
    QSignalSpy pages(c.get(), &PdfViewerController::currentPageChanged);
    struct Case
    {
        const char* name;
        PdfDest dest;
        double zoom;
        QPointF topLeft;
    };
    // The rows build on each other and must keep their order: the third names neither a zoom nor a
    // left edge, so it expects the zoom 4 and the x of 131.5 left by the second. Heights count up
    // from the page's bottom, so 500 on the 595-high page 3 is 95 below its top. Fit subtracts
    // half the view, 429 × 300 pixels, divided by the zoom of 600 / 842.
    const Case cases[] = {
        // XYZ: (left, top) at the view's top-left corner, zoom kept.
        {"XYZ", PdfDest::xyz(3, 100, 500), 2.0, {8 + 100, 1658 + 95}},
        {"XYZ with zoom", PdfDest::xyz(2, 0, 842, 4.0), 4.0, {131.5, 808}},
        {"XYZ without left keeps x over the page", PdfDest::xyz(4, std::nullopt, 500), 4.0,
            {131.5, 2261}},
        // Fit: the whole page centred.
        {"Fit", PdfDest {2, PdfDestCommand::fit, {}}, 600.0 / 842,
            QPointF(131.5 + 595 / 2.0, 808 + 421) - QPointF(429, 300) * 842 / 600},
        // FitH: page width across, the top at the given height.
        {"FitH", PdfDest {4, PdfDestCommand::fitH, {300.0}}, 858.0 / 400, {229, 2261 + 200}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(awaitTask(c->goToDest(k.dest)));
        EXPECT_NEAR(c->zoom(), k.zoom, 1e-9);
        const QPointF expected
            = QPointF(k.topLeft.x(), k.topLeft.y()); // within range for each case
        EXPECT_NEAR(c->visibleRect().left(), expected.x(), 1e-6);
        EXPECT_NEAR(c->visibleRect().top(), expected.y(), 1e-6);
        EXPECT_EQ(c->currentPageNumber(), k.dest.pageNumber);
    }
    EXPECT_FALSE(pages.isEmpty());

    // A page outside the document is an error with a message, unlike the unready controller below,
    // which just completes with false.
    const QString error = awaitTask(errorOf(c->goToDest(PdfDest::xyz(9, 0, 0))));
    EXPECT_EQ(error, "no page 9 in this document of 5 pages");

    // It has a document but no view size, so there is nothing to scroll yet.
    PdfViewerController notReady;
    notReady.setDocument(document);
    EXPECT_FALSE(awaitTask(notReady.goToDest(PdfDest::xyz(1, 0, 0))));
}

TEST_F(PdfViewerControllerTest, GoingToAPageNearTheEndPinsItAsCurrent)
{
    // A tall view: going to page 4 is clamped at the end, where page 5 shows more.
    auto c = makeController({858, 1400});
    // Page 4 starts at 2261, but the furthest scroll is 3569 - 1400 = 2169. Both pages are then
    // wholly visible, and page 5 is the larger, so by area alone it would be current.
    EXPECT_TRUE(awaitTask(c->goToPage(4)));
    EXPECT_EQ(c->visibleRect().top(), 3569 - 1400) << "clamped at the end";
    EXPECT_EQ(c->currentPageNumber(), 4);
    c->scrollBy({0, -10});
    EXPECT_EQ(c->currentPageNumber(), 5) << "a user scroll releases the pinned page";
    // An out-of-range page number is moved to the nearest page here, whereas goToDest reports an
    // error for one.
    EXPECT_TRUE(awaitTask(c->goToPage(-3)));
    EXPECT_EQ(c->currentPageNumber(), 1) << "page numbers are clamped";
}

TEST_F(PdfViewerControllerTest, ConvertsBetweenWidgetDocumentAndPageCoordinates)
{
    auto c = makeController({400, 300});
    awaitTask(c->setZoom({500, 1000}, 2.0));
    const QPointF widget(37, 81);
    const QPointF doc = c->widgetToDocument(widget);
    // At zoom 2 a widget pixel is half a layout unit.
    EXPECT_EQ(doc, c->visibleRect().topLeft() + widget / 2.0);
    EXPECT_EQ(c->documentToWidget(doc), widget);
    EXPECT_EQ(c->documentToGlobal(doc), widget) << "no viewport: global is widget";
    EXPECT_EQ(c->globalToDocument(widget), doc);

    // PDF page coordinates: origin bottom-left, y up.
    EXPECT_EQ(c->pageToDocument(2, {0, 595}), QPointF(8, 1658));
    EXPECT_EQ(c->pageToDocument(2, {842, 0}), QPointF(850, 2253));
    EXPECT_EQ(c->documentToPage(2, {108, 1753}), QPointF(100, 500));
    // Page space: origin top-left, y down.
    EXPECT_EQ(c->pageSpaceToDocument(0, {72, 420, 144, 96}), QRectF(195, 428, 144, 96));
    EXPECT_EQ(c->documentToPageSpace(0, {195, 428, 144, 96}), QRectF(72, 420, 144, 96));
    EXPECT_EQ(c->pageIndexAt({200, 1700}), 2);
    // This point lies in the margin, which belongs to no page.
    EXPECT_EQ(c->pageIndexAt({2, 2}), std::nullopt);
}

TEST_F(PdfViewerControllerTest, NewLayoutKeepsTheCurrentPage)
{
    auto c = makeController();
    awaitTask(c->goToPage(4));
    QSignalSpy layout(c.get(), &PdfViewerController::layoutChanged);
    PdfViewerParams horizontal;
    horizontal.layoutPages = horizontalSinglePageLayout;
    horizontal.pageAnchor = PdfPageAnchor::left;
    c->setParams(horizontal);
    EXPECT_EQ(layout.size(), 1);
    EXPECT_TRUE(c->isHorizontal());
    EXPECT_EQ(c->currentPageNumber(), 4);
    EXPECT_TRUE(c->visibleRect().intersects(c->pageRect(3)));
    // Pages now run sideways, so fitting across means fitting the tallest page, 842 with 8 on each
    // side, into the view's 600 height.
    EXPECT_DOUBLE_EQ(c->zoom(), 600.0 / (842 + 16)) << "still fitting across, now vertically";

    PdfViewerParams doublePage;
    doublePage.layoutPages = verticalDoublePageLayout;
    c->setParams(doublePage);
    EXPECT_EQ(c->currentPageNumber(), 4);
    EXPECT_TRUE(c->visibleRect().intersects(c->pageRect(3)));
}

// Pages measured after the open move the pages below them, but the page in view stays where
// the reader left it, and the layout ends as if every size had been known at once.
TEST(PdfViewerControllerSizes, PagesMeasuredAfterTheOpenKeepThePageInView)
{
    QTemporaryDir dir;
    std::vector<QSizeF> sizes(400, QSizeF(612, 792));
    // Puts 67 landscape pages above page 300, each 197 shorter than a Letter page, so the true
    // layout differs a lot from one that assumes a single size.
    for (size_t i = 100; i < sizes.size(); i += 3)
        sizes[i] = QSizeF(842, 595);
    auto opening = PdfDocument::open(writeFile(dir, "mixed.pdf", buildPageTreePdf(sizes, 1)));
    // Made after the open has been started, which still completes below. While the gate stands the
    // sizes must remain incomplete, as the later assertion confirms; otherwise nothing would move
    // after the jump.
    PdfWorkerGate gate(PdfWorkPriority::text);
    const PdfDocumentRef doc = awaitTask(std::move(opening)).document;
    ASSERT_TRUE(doc);
    PdfViewerController c;
    c.setDocument(doc);
    c.setViewSize({700, 500});
    ASSERT_TRUE(awaitTask(c.goToPage(300)));
    ASSERT_FALSE(doc->sizes().isComplete());
    // The distance between the view's top and the page's top is what must survive, since both
    // positions may shift by thousands of units.
    const double offset = c.visibleRect().top() - c.pageRect(299).top();

    gate.release();
    // The page in view is drawn, after which the others are measured.
    renderWholePage(doc, 299);
    ASSERT_TRUE(waitFor([&] { return doc->sizes().isComplete(); }, 20000));
    // The layout reached by corrections must equal the one computed from the full list of sizes.
    EXPECT_EQ(c.layout(), c.params().layoutFor(QList<QSizeF>(sizes.begin(), sizes.end())));
    EXPECT_NEAR(c.visibleRect().top() - c.pageRect(299).top(), offset, 0.5);
    EXPECT_EQ(c.currentPageNumber(), 300);
}

TEST_F(PdfViewerControllerTest, ParametersWithTheSameLayoutLeaveTheViewExactlyWhereItWas)
{
    auto c = makeController();
    awaitTask(c->setZoom({400, 1200}, 1.37));
    c->scrollTo({57.25, 1013.5}); // inside page 2, well below its top
    const QRectF visible = c->visibleRect();
    const double zoom = c->zoom();
    const std::optional<int> page = c->currentPageNumber();
    QSignalSpy params(c.get(), &PdfViewerController::paramsChanged);
    QSignalSpy layout(c.get(), &PdfViewerController::layoutChanged);

    // What a panel's hide and show, a theme change or a new link colour hand over.
    for (const bool rendering : {false, true, true}) {
        // Starting from the current parameters keeps the same layout function, so nothing calls
        // for a new layout.
        PdfViewerParams next = c->params();
        next.renderingEnabled = rendering;
        next.linkColor = rendering ? QColor(1, 2, 3, 30) : QColor(4, 5, 6, 30);
        c->setParams(next);
        // Compared exactly, without a tolerance: recomputing the position, even to nearly the same
        // value, would count as a failure.
        EXPECT_EQ(c->visibleRect(), visible);
        EXPECT_EQ(c->zoom(), zoom);
        EXPECT_EQ(c->currentPageNumber(), page);
    }
    EXPECT_EQ(params.size(), 3) << "each still reaches the view";
    EXPECT_EQ(c->params().linkColor, QColor(1, 2, 3, 30));
    EXPECT_EQ(layout.size(), 0);
}

} // namespace
} // namespace veloran
