#include "pdf_viewer_widget_test_support.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_tile_plan.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/fake_text_search.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace veloran {
namespace {

using namespace veloran::test;
namespace fx = veloran::pdf_fixtures;

const QRectF redRect(fx::redBox.x, fx::redBox.y, fx::redBox.w, fx::redBox.h);

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class PdfViewerWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = openPdf(fixturePdfPath());
        controller.setDocument(document);
        widget = std::make_unique<PdfViewerWidget>(&controller);
        widget->resize(600, 500);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        ASSERT_TRUE(waitFor([&] { return controller.isReady(); }));
    }
    // Where a page-space point of page 1 shows in the viewport.
    QPointF onScreen(QPointF pagePoint) const
    {
        return controller.documentToWidget(
            controller.pageSpaceToDocument(0, QRectF(pagePoint, QSizeF())).topLeft());
    }

    PdfDocumentRef document;
    PdfViewerController controller;
    std::unique_ptr<PdfViewerWidget> widget;
};

TEST_F(PdfViewerWidgetTest, DrawsTheFixtureBoxesAtTwoZoomsAndOnlyVisibleTilesAtEight)
{
    for (const double zoom : {0.0 /* cover */, 3.0}) {
        SCOPED_TRACE(zoom);
        if (zoom > 0)
            awaitTask(
                controller.setZoom(controller.pageSpaceToDocument(0, redRect).center(), zoom));
        const QImage image = settledGrab(*widget);
        EXPECT_EQ(pixelAt(image, onScreen(redRect.center())), QColor(Qt::red));
        EXPECT_EQ(pixelAt(image, onScreen(redRect.topLeft() + QPointF(2, 2))), QColor(Qt::red));
        EXPECT_EQ(pixelAt(image, onScreen(redRect.topLeft() - QPointF(2, 2))), QColor(Qt::white));
        EXPECT_EQ(
            pixelAt(image, onScreen(redRect.bottomRight() + QPointF(2, 2))), QColor(Qt::white));
    }
    // The page at zoom 8 would be 4896 x 6336 pixels (124 MB); only the tiles in view are
    // made.
    awaitTask(controller.setZoom(controller.pageSpaceToDocument(0, redRect).center(), 8));
    const QImage image = settledGrab(*widget);
    EXPECT_EQ(pixelAt(image, QPointF(300, 250)), QColor(Qt::red));
    EXPECT_LT(widget->imageCacheBytes(), 16 * 1024 * 1024);
    EXPECT_EQ(widget->pendingTileCount(), 0);
}

// The engine parses a page anew for every call, so the tiles of a page in view come from one
// call: a screen costs one drawing per page, whatever the number of tiles.
TEST_F(PdfViewerWidgetTest, DrawsThePageTilesInViewInOneEngineCall)
{
    settledGrab(*widget);
    drainPdfWorker();
    awaitTask(controller.setZoom(controller.pageSpaceToDocument(0, redRect).center(), 2.5));
    const quint64 before = PdfWorker::instance().engineRenderCount();
    const QImage image = settledGrab(*widget);
    EXPECT_EQ(pixelAt(image, onScreen(redRect.center())), QColor(Qt::red));
    EXPECT_EQ(pixelAt(image, onScreen(redRect.topLeft() + QPointF(2, 2))), QColor(Qt::red));
    EXPECT_EQ(pixelAt(image, onScreen(redRect.topLeft() - QPointF(2, 2))), QColor(Qt::white));
    EXPECT_EQ(pixelAt(image, onScreen(redRect.bottomRight() + QPointF(2, 2))), QColor(Qt::white));
    const PdfTilePlan plan = planPdfTiles(controller.layout(), controller.visibleRect(),
        controller.zoom(), widget->viewport()->devicePixelRatioF());
    ASSERT_EQ(plan.pages.size(), 1);
    ASSERT_GE(plan.pages[0].tiles.size(), 4) << "the case needs a page of several tiles";
    drainPdfWorker();
    EXPECT_EQ(PdfWorker::instance().engineRenderCount() - before, 1u);
}

// A page the view has not shown is drawn sharp by one engine call: its low-resolution
// stand-in waits behind the tiles and is dropped once they are in, since drawing it first
// would parse the page and decode its images twice. The idle engine starts on the images,
// not on the text of the pages shown (read for clicks, asked for in the same pass).
TEST(PdfViewerWidgetNewPages, DrawsEachPageInViewOnceUntilItIsSharp)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "long.pdf", pdf_fixtures::buildLargePdf(60));
    struct Case
    {
        const char* name;
        int jumpTo; // page number; 0 keeps the first screen
    };
    const Case cases[] = {
        {"the first screen of a document just opened", 0},
        {"a jump to pages not shown before", 45},
    };
    PdfViewerController controller;
    PdfViewerWidget widget(&controller);
    widget.resize(600, 500);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    const PdfDocumentRef document = openPdf(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drainPdfWorker();
        std::mutex startedMutex;
        QList<PdfWorkPriority> started;
        PdfWorker::instance().setStartObserver([&](PdfWorkPriority priority) {
            std::lock_guard lock(startedMutex);
            started.append(priority);
        });
        const quint64 before = PdfWorker::instance().engineRenderCount();
        if (c.jumpTo == 0) {
            controller.setDocument(document);
            ASSERT_TRUE(test::waitFor([&] { return controller.isReady(); }));
        } else {
            ASSERT_TRUE(awaitTask(controller.goToPage(c.jumpTo)));
        }
        const QImage image = settledGrab(widget);
        const PdfTilePlan plan = planPdfTiles(controller.layout(), controller.visibleRect(),
            controller.zoom(), widget.viewport()->devicePixelRatioF());
        ASSERT_FALSE(plan.pages.isEmpty());
        ASSERT_FALSE(plan.pages[0].tiles.isEmpty()) << "the case needs pages drawn in tiles";
        // The page's first line of text is in view and drawn.
        const QRectF title = controller.documentToWidget(
            controller.pageSpaceToDocument(plan.pages[0].pageIndex, QRectF(72, 40, 200, 24)));
        bool inked = false;
        for (int x = int(title.left()); x < int(title.right()) && !inked; ++x)
            for (int y = int(title.top()); y < int(title.bottom()) && !inked; ++y)
                inked = image.pixelColor(QPoint(x, y) * image.devicePixelRatio()).lightness() < 128;
        EXPECT_TRUE(inked);
        drainPdfWorker();
        EXPECT_EQ(PdfWorker::instance().engineRenderCount() - before, quint64(plan.pages.size()));
        PdfWorker::instance().setStartObserver({});
        std::lock_guard lock(startedMutex);
        ASSERT_TRUE(started.contains(PdfWorkPriority::text)) << "the pages' text was not read";
        EXPECT_EQ(started.first(), PdfWorkPriority::viewer) << "the engine began on other work";
    }
}

// Opening a document until its first screen is the engine's load and the first page's
// drawing, nothing else: the engine takes up no other work of the document (measuring the
// other pages, reading the page's text) before that page is drawn, and links (their own
// parser of the whole file) are read off the engine's thread, once the page is in.
TEST(PdfViewerWidgetNewPages, TheFirstScreenWaitsForTheEngineAlone)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "long.pdf", pdf_fixtures::buildLargePdf(300));
    PdfViewerController controller;
    PdfViewerParams params;
    params.linkColor = QColor(0, 255, 0, 40);
    params.onLinkTap = [](const PdfLink&) {};
    controller.setParams(params);
    PdfViewerWidget widget(&controller);
    widget.resize(600, 500);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    drainPdfWorker();
    std::mutex startedMutex;
    // Each job the engine took up, with the pages drawn when it started.
    QList<std::pair<PdfWorkPriority, quint64>> started;
    PdfWorker::instance().setStartObserver([&](PdfWorkPriority priority) {
        std::lock_guard lock(startedMutex);
        started.append({priority, PdfWorker::instance().engineRenderCount()});
    });
    const quint64 before = PdfWorker::instance().engineRenderCount();
    auto opening = controller.openFile(path);
    ASSERT_TRUE(awaitTask(std::move(opening)));
    settledGrab(widget);
    const PdfDocumentRef document = controller.document();
    ASSERT_TRUE(test::waitFor([&] { return document->cachedLinks(0) != nullptr; }));
    ASSERT_TRUE(test::waitFor([&] { return document->sizes().isComplete(); }, 20000));
    PdfWorker::instance().setStartObserver({});
    std::lock_guard lock(startedMutex);
    ASSERT_TRUE(std::any_of(started.begin(), started.end(), [](const auto& job) {
        return job.first == PdfWorkPriority::background;
    })) << "the other pages were not measured";
    for (const auto& [priority, drawn] : std::as_const(started)) {
        if (priority != PdfWorkPriority::viewer) {
            EXPECT_GT(drawn, before) << "work of priority " << int(priority)
                                     << " started before the first page was drawn";
        }
    }
}

// A search reports its progress for every batch of pages it reads: repainting the whole view
// each time took a second of the GUI thread over a long manual. The view paints again when
// the matches on the pages it shows change, and only then.
TEST_F(PdfViewerWidgetTest, RepaintsForASearchOnlyWhenTheMatchesInViewChange)
{
    ASSERT_TRUE(controller.visibleRect().intersects(controller.pageRect(0)));
    ASSERT_FALSE(controller.visibleRect().intersects(controller.pageRect(3))) << "page 4";
    FakeTextSearch search(&controller);
    widget->setTextSearch(&search);
    settledGrab(*widget);
    PaintCounter counter;
    widget->viewport()->installEventFilter(&counter);
    const auto paintsAfter = [&](const std::function<void()>& step) {
        counter.paints = 0;
        step();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return counter.paints;
    };
    EXPECT_EQ(paintsAfter([&] { search.workOn(3); }), 0) << "progress on another page";
    EXPECT_EQ(paintsAfter([&] { search.find(4); }), 0) << "a match on a page not in view";
    EXPECT_GT(paintsAfter([&] { search.find(1); }), 0) << "a match in view";
    EXPECT_EQ(paintsAfter([&] {
        search.current = 1;
        emit search.changed();
    }),
        0)
        << "the match on page 4 became the current one";
    EXPECT_GT(paintsAfter([&] {
        search.current = 0;
        emit search.changed();
    }),
        0)
        << "the match in view became the current one";
    EXPECT_EQ(paintsAfter([&] { search.finish(); }), 0) << "the run ends";
    EXPECT_GT(paintsAfter([&] { search.resetTextSearch(); }), 0) << "the matches in view go";
    widget->viewport()->removeEventFilter(&counter);
}

// The view fills the matches of the text search it is given, asks for the boxes of a page it
// shows with matches, and lets go of a search it no longer shows.
TEST_F(PdfViewerWidgetTest, FillsTheMatchesOfItsTextSearchOverEachPage)
{
    // Two boxes on white beside the red box: another match and the current one.
    const QRectF other(20, 430, 30, 20);
    const QRectF current(230, 430, 30, 20);
    const QImage before = settledGrab(*widget);
    ASSERT_EQ(pixelAt(before, onScreen(other.center())), QColor(Qt::white));
    ASSERT_EQ(pixelAt(before, onScreen(current.center())), QColor(Qt::white));

    FakeTextSearch search(&controller);
    search.find(1, other);
    search.find(1, current);
    search.find(1, std::nullopt); // not measured yet
    search.current = 1;
    widget->setTextSearch(&search);
    widget->setMatchColors(QColor(0, 0, 255), QColor(255, 0, 255));
    const QImage image = settledGrab(*widget);
    EXPECT_EQ(pixelAt(image, onScreen(other.center())), QColor(0, 0, 255));
    EXPECT_EQ(pixelAt(image, onScreen(current.center())), QColor(255, 0, 255));
    EXPECT_EQ(pixelAt(image, onScreen(redRect.center())), QColor(Qt::red)) << "the page itself";
    EXPECT_TRUE(search.boundsRequests.contains(1)) << "the boxes of the page shown";

    // Boxes measured later come on their own signal: the view paints again for them.
    const QRectF measured(280, 430, 30, 20);
    ASSERT_EQ(pixelAt(image, onScreen(measured.center())), QColor(Qt::white));
    PaintCounter counter;
    widget->viewport()->installEventFilter(&counter);
    search.found[2].bounds = {measured};
    emit search.matchBoundsChanged(1);
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
    widget->viewport()->removeEventFilter(&counter);
    EXPECT_EQ(pixelAt(settledGrab(*widget), onScreen(measured.center())), QColor(0, 0, 255));

    widget->setTextSearch(nullptr);
    const QImage none = settledGrab(*widget);
    EXPECT_EQ(pixelAt(none, onScreen(other.center())), QColor(Qt::white));
    EXPECT_EQ(pixelAt(none, onScreen(current.center())), QColor(Qt::white));
}

TEST_F(PdfViewerWidgetTest, PaintsHooksTintsLinksAndFollowsClicks)
{
    QList<PdfLink> tapped;
    QList<std::pair<int, QRectF>> painted;
    PdfViewerParams params;
    params.linkColor = QColor(0, 255, 0);
    params.onLinkTap = [&](const PdfLink& link) { tapped.append(link); };
    params.pagePaintCallbacks.push_back([&](QPainter&, const QRectF& rect, int index) {
        painted.append({index, rect});
    });
    controller.setParams(params);
    ASSERT_TRUE(waitFor([&] {
        widget->viewport()->repaint();
        return document->cachedLinks(0) != nullptr;
    }));
    const QImage image = settledGrab(*widget);
    const QRectF webLink(72 + 4 * 60, 588, 40, 14);
    EXPECT_EQ(pixelAt(image, onScreen(webLink.center())), QColor(0, 255, 0));
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_EQ(painted.first().first, 0);
    EXPECT_NEAR(painted.first().second.left(),
        controller.documentToWidget(controller.pageRect(0)).left(), 1);

    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, onScreen(webLink.center()).toPoint());
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped[0].url, QUrl("https://example.org/docs?q=1"));
    // A press that drags pans instead of following the link.
    const QPoint start = onScreen(webLink.center()).toPoint();
    QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(widget->viewport(), start + QPoint(0, -40));
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, start + QPoint(0, -40));
    EXPECT_EQ(tapped.size(), 1);
    EXPECT_GT(controller.visibleRect().top(), 0);
}

TEST_F(PdfViewerWidgetTest, WheelAndKeysScroll)
{
    awaitTask(controller.setZoom(controller.centerPosition(), 2.0));
    struct Case
    {
        const char* name;
        bool swap;
        Qt::KeyboardModifiers modifiers;
        QPoint angle;
        QPoint pixels; // what a touchpad reports besides its angle
        QPointF expectedMove; // layout units
    };
    // A notch (120) scrolls 120 × 0.2 pixels for each of the desktop's wheel lines (three by
    // default: 72 pixels, about what other readers and web pages move); a touchpad's pixels
    // scroll one to one; at zoom 2.
    const Case cases[] = {
        {"down", false, {}, {0, -120}, {}, {0, 36}},
        {"right", false, {}, {-120, 0}, {}, {36, 0}},
        {"shift turns vertical into sideways", false, Qt::ShiftModifier, {0, -120}, {}, {36, 0}},
        {"swapped axes", true, {}, {0, -120}, {}, {36, 0}},
        {"touchpad down", false, {}, {0, -96}, {0, -80}, {0, 40}},
        {"touchpad both axes", false, {}, {36, -24}, {30, -20}, {-15, 10}},
        {"touchpad with shift", false, Qt::ShiftModifier, {0, -48}, {0, -40}, {20, 0}},
        {"touchpad with swapped axes", true, {}, {0, -48}, {0, -40}, {20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfViewerParams params;
        params.swapWheelAxes = c.swap;
        controller.setParams(params);
        controller.scrollTo({100, 100});
        const QPointF before = controller.visibleRect().topLeft();
        const QPointF pos(100, 100);
        QWheelEvent event(pos, widget->viewport()->mapToGlobal(pos), c.pixels, c.angle,
            Qt::NoButton, c.modifiers, c.pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate,
            false);
        QCoreApplication::sendEvent(widget->viewport(), &event);
        const QPointF moved = controller.visibleRect().topLeft() - before;
        EXPECT_NEAR(moved.x(), c.expectedMove.x(), 1e-9);
        EXPECT_NEAR(moved.y(), c.expectedMove.y(), 1e-9);
    }

    // The desktop's own lines per notch: one line moves a notch a third as far.
    const int lines = QApplication::wheelScrollLines();
    ASSERT_EQ(lines, 3) << "the toolkit's default";
    QApplication::setWheelScrollLines(1);
    controller.setParams(PdfViewerParams {});
    controller.scrollTo({100, 100});
    const QPointF pos(100, 100);
    QWheelEvent notch(pos, widget->viewport()->mapToGlobal(pos), {}, {0, -120}, Qt::NoButton, {},
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget->viewport(), &notch);
    QApplication::setWheelScrollLines(lines);
    EXPECT_NEAR(controller.visibleRect().top() - 100, 12, 1e-9);

    // Keys go to the handler first; arrows scroll by 25 pixels.
    QList<int> offered;
    PdfViewerParams params;
    params.onKey = [&](int key, Qt::KeyboardModifiers) {
        offered.append(key);
        return key == Qt::Key_PageDown;
    };
    controller.setParams(params);
    controller.scrollTo({100, 100});
    QTest::keyClick(widget.get(), Qt::Key_PageDown);
    EXPECT_EQ(controller.visibleRect().top(), 100) << "taken by the handler";
    QTest::keyClick(widget.get(), Qt::Key_Down);
    EXPECT_EQ(controller.visibleRect().top(), 112.5);
    EXPECT_EQ(offered, QList<int>({Qt::Key_PageDown, Qt::Key_Down}));
    QTest::keyClick(widget.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(controller.zoom(), 3.0);
}

TEST_F(PdfViewerWidgetTest, PaintsNoPageWhileRenderingIsOff)
{
    PdfViewerParams params;
    params.renderingEnabled = false;
    controller.setParams(params);
    widget->viewport()->repaint();
    EXPECT_EQ(widget->pendingTileCount(), 0);
    const QImage image = widget->viewport()->grab().toImage();
    EXPECT_EQ(pixelAt(image, onScreen(redRect.center())), params.backgroundColor);
    params.renderingEnabled = true;
    controller.setParams(params);
    EXPECT_EQ(pixelAt(settledGrab(*widget), onScreen(redRect.center())), QColor(Qt::red));
}

TEST_F(PdfViewerWidgetTest, ScrollbarsFollowTheController)
{
    awaitTask(controller.setZoom(controller.centerPosition(), 2.0));
    controller.scrollTo({50, 300});
    EXPECT_EQ(widget->verticalScrollBar()->value(), 600);
    EXPECT_EQ(widget->horizontalScrollBar()->value(), 100);
    widget->verticalScrollBar()->setValue(1000);
    EXPECT_EQ(controller.visibleRect().top(), 500);
}

// The controller holds no widget: the view hands it where the viewport stands on screen and
// whether it shows, as they change, and paints when the controller asks.
TEST(PdfViewerWidgetView, TheControllerKnowsWhereTheViewportStandsAndWhetherItShows)
{
    PdfViewerController controller;
    controller.setDocument(openPdf(fixturePdfPath()));
    QWidget window;
    window.setGeometry(40, 40, 700, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* spacer = new QWidget(&window);
    spacer->setFixedHeight(10);
    layout->addWidget(spacer);
    auto* panel = new QWidget(&window);
    layout->addWidget(panel);
    auto* otherPanel = new QWidget(&window);
    otherPanel->setFixedHeight(150);
    layout->addWidget(otherPanel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(30, 20, 0, 0);
    auto* viewer = new PdfViewerWidget(&controller, panel);
    panelLayout->addWidget(viewer);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::waitFor([&] { return controller.isReady(); }));

    const QPointF documentPoint(100, 200);
    const auto mapsLikeTheViewport = [&] {
        const QWidget* port = viewer->viewport();
        const QPointF global = port->mapToGlobal(controller.documentToWidget(documentPoint));
        return controller.documentToGlobal(documentPoint) == global
            && controller.globalToDocument(global) == documentPoint;
    };
    const struct
    {
        const char* name;
        std::function<void()> change;
    } moves[] = {
        {"shown", [] {}},
        {"the window moved", [&] { window.move(window.pos() + QPoint(37, 23)); }},
        {"an ancestor moved inside the window", [&] { spacer->setFixedHeight(90); }},
        {"the viewer moved inside its parent",
            [&] { panelLayout->setContentsMargins(5, 60, 0, 0); }},
        {"the viewer went to another parent",
            [&] {
                viewer->setParent(otherPanel);
                viewer->setGeometry(15, 25, 400, 120);
                viewer->show();
            }},
        {"the new parent moved", [&] { otherPanel->setFixedHeight(250); }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        const QPointF before = viewer->viewport()->mapToGlobal(QPointF());
        m.change();
        if (std::string(m.name) != "shown") {
            ASSERT_TRUE(test::waitFor(
                [&] { return viewer->viewport()->mapToGlobal(QPointF()) != before; }, 10000))
                << "the viewport stays where it was";
        }
        EXPECT_TRUE(test::waitFor(mapsLikeTheViewport, 10000))
            << "origin " << controller.viewGlobalOrigin().x() << ","
            << controller.viewGlobalOrigin().y();
        EXPECT_TRUE(controller.isViewShown());
    }

    // Shown follows the viewer's ancestors too.
    otherPanel->hide();
    EXPECT_FALSE(controller.isViewShown());
    otherPanel->show();
    EXPECT_TRUE(controller.isViewShown());

    // Something drawn over the pages changed: the viewport paints again.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter counter;
    viewer->viewport()->installEventFilter(&counter);
    controller.requestRepaint();
    EXPECT_TRUE(test::waitFor([&] { return counter.paints > 0; }, 10000));

    // A second view of the controller takes over; the first one going leaves it in place.
    auto* second = new PdfViewerWidget(&controller, panel);
    panelLayout->addWidget(second);
    ASSERT_TRUE(test::waitFor([&] {
        return controller.viewGlobalOrigin() == second->viewport()->mapToGlobal(QPointF());
    }));
    delete viewer;
    EXPECT_TRUE(controller.isViewShown());
    EXPECT_EQ(controller.viewGlobalOrigin(), second->viewport()->mapToGlobal(QPointF()));
    delete second;
    EXPECT_FALSE(controller.isViewShown());
    EXPECT_EQ(
        controller.documentToGlobal(documentPoint), controller.documentToWidget(documentPoint))
        << "no view: global is widget";
}

TEST(PdfViewerWidgetMemory, ScrollingTheWholeDocumentStaysWithinTheBudgets)
{
    QTemporaryDir dir;
    const PdfDocumentRef document = openPdf(writeFile(dir, "long.pdf", fx::buildLargePdf(40)));
    const auto budget = std::make_shared<PdfImageCacheBudget>(6 * 1024 * 1024);
    PdfViewerController first;
    PdfViewerController second;
    PdfViewerParams params;
    params.imageCacheBytes = 4 * 1024 * 1024;
    params.sharedImageCacheBudget = budget;
    first.setParams(params);
    second.setParams(params);
    first.setDocument(document);
    second.setDocument(document);
    PdfViewerWidget a(&first);
    PdfViewerWidget b(&second);
    a.resize(500, 400);
    b.resize(500, 400);
    a.show();
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a) && QTest::qWaitForWindowExposed(&b));
    ASSERT_TRUE(waitFor([&] { return first.isReady() && second.isReady(); }));
    // What one screenful may pin beyond the budgets: its tiles and previews.
    const qint64 screenful = 3 * 1024 * 1024;
    qint64 peak = 0;
    while (first.visibleRect().bottom() < first.documentSize().height() - 1) {
        first.scrollBy({0, 350});
        second.scrollBy({0, 350});
        settledGrab(a);
        settledGrab(b);
        peak = std::max(peak, a.imageCacheBytes());
        EXPECT_LE(a.imageCacheBytes(), params.imageCacheBytes + screenful);
        EXPECT_LE(budget->usedBytes(), budget->limitBytes() + 2 * screenful);
    }
    EXPECT_EQ(first.currentPageNumber(), 40);
    EXPECT_GT(peak, params.imageCacheBytes / 2) << "the cache was put to use";
}

TEST(PdfViewerWidgetFailure, APageTheEngineCannotDrawIsAskedForOnceAndReported)
{
    QTemporaryDir dir;
    const PdfDocumentRef document
        = openPdf(writeFile(dir, "unusual.pdf", fx::buildUnusualPagesPdf()));
    ASSERT_TRUE(document);
    PdfViewerController controller;
    controller.setDocument(document);
    PdfViewerWidget widget(&controller);
    QSignalSpy failed(&widget, &PdfViewerWidget::pageRenderFailed);
    QSignalSpy settled(&widget, &PdfViewerWidget::renderingSettled);
    widget.resize(600, 500);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ASSERT_TRUE(waitFor([&] { return controller.isReady(); }));
    EXPECT_TRUE(awaitTask(controller.goToPage(fx::brokenPageIndex + 1)));
    ASSERT_TRUE(waitFor([&] { return !failed.isEmpty(); }));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toInt(), fx::brokenPageIndex + 1);
    EXPECT_EQ(failed[0][1].toString(), "Page 4 could not be displayed.");

    // Only the failed page is in view: painting again asks the engine for nothing more, and
    // the view counts as settled.
    settled.clear();
    for (int k = 0; k < 3; ++k) {
        widget.viewport()->repaint();
        EXPECT_EQ(widget.pendingTileCount(), 0) << "paint " << k;
    }
    ASSERT_TRUE(waitFor([&] { return !settled.isEmpty(); }));
    EXPECT_EQ(failed.size(), 1) << "told once";
    const QImage image = widget.viewport()->grab().toImage();
    const QRectF page = controller.documentToWidget(controller.pageRect(fx::brokenPageIndex));
    EXPECT_EQ(pixelAt(image, page.center()), QColor(Qt::white)) << "a blank page stands in";

    // The page before still draws.
    EXPECT_TRUE(awaitTask(controller.goToPage(fx::brokenPageIndex)));
    const QImage before = settledGrab(widget);
    const QPointF red = controller
                            .documentToWidget(controller.pageSpaceToDocument(
                                fx::brokenPageIndex - 1, QRectF(QPointF(140, 330), QSizeF())))
                            .topLeft();
    EXPECT_EQ(pixelAt(before, red), QColor(Qt::red));
    EXPECT_EQ(failed.size(), 1);
}

} // namespace
} // namespace veloran
