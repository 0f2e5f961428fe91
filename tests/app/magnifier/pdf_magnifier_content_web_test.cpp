/*
 * Drives the magnifying glass through a running application shell and checks what its PDF content
 * renders, charges and shows. LensApp switches the glass on by keyboard and drags its tip over a
 * chosen page point; the tests then wait for the tiles to settle before reading them. Rendering
 * happens on the worker's single thread, so results arrive later through the event loop and the
 * tests poll for them. WorkerGate blocks that thread to keep a render pending while the glass is
 * closed or the document replaced. Sharpness and search highlighting are judged from grabbed
 * pixels.
 */
#include "app/magnifier/magnifying_glass_session.h"
#include "app/magnifier/pdf_viewer_magnifier_source.h"
#include "app/magnifier/widgets/magnifying_glass.h"
#include "app/magnifier/widgets/magnifying_glass_backdrop.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/magnifier/widgets/pdf_magnifier_content.h"
#include "app/reader/document_text_searcher.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "support/app_shell_harness.h"
#include "support/cached_handbook_shell.h"
#include "support/posted_calls.h"
#include "support/wait.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <cmath>
#include <memory>

using namespace veloran;
using veloran::test::ShellHarness;

namespace {

const QString fixturePdf = QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf");

// The application with the handbook cached, shown on the handbook's page.
struct LensApp : test::CachedHandbookShell
{
    // EXPECT is used because the fatal ASSERT macros cannot be used in a constructor. If the
    // viewer is not ready in time, the failure is recorded but the test body still runs.
    LensApp()
    {
        goToHandbook();
        EXPECT_TRUE(test::waitFor([&] { return viewer().isReady(); }, 10000));
    }

    // Looked up afresh on each call and null once the overlay or its glass is gone, so tests can
    // poll this to see the glass close.
    MagnifyingGlass* glass() const
    {
        MagnifyingGlassOverlay* overlay = h->shell->magnifyingGlass();
        return overlay ? overlay->glass() : nullptr;
    }
    PdfMagnifierContent* content() const
    {
        return glass() ? qobject_cast<PdfMagnifierContent*>(glass()->content()) : nullptr;
    }

    // The glass on, as the user switches it on (Super+L), with its first tiles in place.
    PdfMagnifierContent* switchOn()
    {
        EXPECT_TRUE(h->press(Qt::Key_L, Qt::MetaModifier));
        // The wait ends as soon as the content object exists, and the result is null on a timeout.
        // Callers check the pointer and then use waitForSettledTiles before reading tiles.
        EXPECT_TRUE(test::waitFor([&] { return content() != nullptr; }));
        return content();
    }

    bool waitForSettledTiles()
    {
        return test::waitFor(
            [&] {
                // Both conditions matter: not rendering is also true of content that has no tiles
                // yet, and tiles may be present while their replacements are still being rendered.
                PdfMagnifierContent* c = content();
                return c && !c->isRendering() && !c->tiles().isEmpty();
            },
            10000);
    }

    // A page-space point of page 1 in the shell's coordinates.
    QPointF shellPoint(QPointF pagePoint)
    {
        PdfViewerController& c = viewer();
        const QPointF document
            = c.pageSpaceToDocument(0, QRectF(pagePoint, QSizeF(0, 0))).topLeft();
        return h->shell->mapFromGlobal(c.documentToGlobal(document));
    }

    // Drags inside the lens, as the user moves the glass, so its tip lands on `target`.
    void moveTipTo(QPointF target)
    {
        MagnifyingGlass* g = glass();
        // The layout gives the lens centre in the parent's coordinates, while mouse events need
        // the glass's own. The drag starts at the centre but covers the distance from tip to
        // target, so the tip, not the centre, ends on the target.
        const QPoint start = g->mapFromParent(g->layout().lensCenter.toPoint());
        const QPointF delta = target - g->tip();
        QTest::mousePress(g, Qt::LeftButton, {}, start);
        // Built by hand to keep the fractional position, which QTest::mouseMove would lose by
        // taking whole pixels. A move reports no changed button, only the left one as held.
        QMouseEvent move(QEvent::MouseMove, QPointF(start) + delta,
            g->mapToGlobal(QPointF(start) + delta), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(g, &move);
        // The glass has moved under the pointer by now, so the centre is mapped again instead of
        // reusing the start point.
        QTest::mouseRelease(
            g, Qt::LeftButton, {}, g->mapFromParent(g->layout().lensCenter.toPoint()));
    }
};

// Mean brightness step between neighbouring pixels inside `rect`: how crisp the edges are.
double edgeContrast(const QImage& image, const QRect& rect)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    int count = 0;
    // The loop reads one pixel to the right and one below, so the last column and row are left
    // out. In an image 100 pixels wide, x stops at 98 and reads up to 99.
    const QRect inside = rect.intersected(gray.rect().adjusted(0, 0, -1, -1));
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* row = gray.constScanLine(y);
        const uchar* below = gray.constScanLine(y + 1);
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Adds the step to the right and the step down. A pixel of 10 with 40 beside it and 20
            // below adds 30 + 10 = 40; a flat area adds 0.
            sum += std::abs(row[x + 1] - row[x]) + std::abs(below[x] - row[x]);
            ++count;
        }
    }
    // A rectangle that misses the image gives 0 instead of dividing by zero.
    return count ? sum / count : 0;
}

QRect centralSquare(QSize size, double fraction)
{
    // For a 200 by 100 size and a fraction of 0.5 the side is 50, placed at (75, 25).
    const int side = int(std::min(size.width(), size.height()) * fraction);
    return QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side);
}

} // namespace

TEST(PdfMagnifierContent, TheLensOverTextIsAsSharpAsADirectRenderAndSharperThanTheBackdrop)
{
    LensApp app;
    PdfMagnifierContent* content = app.switchOn();
    ASSERT_TRUE(content);
    // Over the first text line of page 1.
    app.moveTipTo(
        app.shellPoint(QPointF(pdf_fixtures::textLeft + 40, pdf_fixtures::lineBaseline(0) - 4)));
    ASSERT_TRUE(app.waitForSettledTiles());
    // The first wait can be satisfied by tiles from before the move, so queued calls are run and
    // any render they start is waited for as well.
    test::runPostedCalls();
    ASSERT_TRUE(test::waitFor([&] { return !content->isRendering(); }));

    const MagnifyingGlassContentParameters& parameters = content->parameters();
    const double m = parameters.magnification;
    const qreal ratio = content->devicePixelRatioF();
    // One tile, exactly the lens's pixels (give or take the rounding of its edges).
    ASSERT_EQ(content->tiles().size(), 1);
    const PdfMagnifierTile tile = content->tiles().front().tile;
    EXPECT_EQ(tile.pageIndex, 0);
    // The diameter in device pixels: a radius of 100 at a ratio of 2 gives 400, so a tile width
    // from 399 to 402 passes.
    const double lensPixels = 2 * parameters.layout.radius * ratio;
    EXPECT_GE(tile.width, lensPixels - 1);
    EXPECT_LE(tile.width, lensPixels + 2);
    EXPECT_NEAR(
        tile.fullWidth, app.viewer().pageRect(0).width() * app.viewer().zoom() * m * ratio, 1e-6);

    // The lens as shown.
    const QImage lens = content->grab().toImage();
    // The plain magnifier of the same square.
    QImage backdrop(lens.size(), QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter opens, so that painting uses the same logical coordinates as
    // the grabbed lens. The fill is needed because a new QImage holds undefined pixels.
    backdrop.setDevicePixelRatio(lens.devicePixelRatio());
    backdrop.fill(Qt::white);
    {
        QPainter painter(&backdrop);
        MagnifyingGlassBackdrop::paint(painter, parameters, content);
    }
    // The same square rendered straight from the page at the lens's scale.
    const QImage direct
        = test::awaitTask(PdfWorker::instance().renderImage({app.viewer().document(), 0,
            QSize(int(std::ceil(tile.fullWidth)), int(std::ceil(tile.fullHeight))),
            QRect(tile.x, tile.y, tile.width, tile.height)}));
    ASSERT_FALSE(direct.isNull());

    // A square half as wide as the lens has its corners at about 0.71 of the radius, so it stays
    // clear of the round rim, whose edge would add contrast.
    const QRect middle = centralSquare(lens.size() * 1, 0.5);
    const double lensContrast = edgeContrast(lens, middle);
    const double backdropContrast = edgeContrast(backdrop, middle);
    const double directContrast = edgeContrast(direct, centralSquare(direct.size(), 0.5));
    // Guards the ratios below, which would mean little over blank paper. With a direct contrast of
    // 10, the lens must exceed 8 and the backdrop stay under 7.
    ASSERT_GT(directContrast, 5) << "the square holds no text";
    EXPECT_GT(lensContrast, 0.8 * directContrast) << lensContrast << " against " << directContrast;
    EXPECT_LT(backdropContrast, 0.7 * directContrast)
        << backdropContrast << " against " << directContrast;
}

TEST(PdfMagnifierContent, TilesAreChargedToTheViewersImageBudgetAndGoWithTheGlass)
{
    LensApp app;
    PdfMagnifierContent* content = app.switchOn();
    ASSERT_TRUE(content);
    ASSERT_TRUE(app.waitForSettledTiles());
    const std::shared_ptr<PdfImageCacheBudget> budget
        = app.viewer().params().sharedImageCacheBudget;
    ASSERT_TRUE(budget);
    // Copied now because the content goes away with the glass, while the figure is needed after
    // closing.
    const qint64 lensBytes = content->tileBytes();
    ASSERT_GT(lensBytes, 0);
    const qint64 withGlass = budget->usedBytes();
    EXPECT_GE(withGlass, lensBytes);
    EXPECT_LE(withGlass, budget->limitBytes());

    // Tiles with an unchanged description are reused: a repaint of the viewer renders nothing.
    const int rendered = content->renderedTileCount();
    // Waiting on the pass counter proves that a refresh really ran; isRendering could be false
    // simply because none had begun.
    const int passes = content->passCount();
    emit app.viewer().changed();
    ASSERT_TRUE(test::waitFor([&] { return content->passCount() > passes; }));
    ASSERT_TRUE(test::waitFor([&] { return !content->isRendering(); }));
    EXPECT_EQ(content->renderedTileCount(), rendered);

    EXPECT_TRUE(app.h->press(Qt::Key_L, Qt::MetaModifier));
    ASSERT_TRUE(test::waitFor([&] { return app.glass() == nullptr; }));
    // An exact match, so it also relies on no other image being charged to or dropped from the
    // shared budget since withGlass was read.
    EXPECT_EQ(budget->usedBytes(), withGlass - lensBytes);
}

// Holds the PDF worker's one thread until released, so a lens render stays pending.
class WorkerGate
{
public:
    WorkerGate()
    {
        // The job uses pointers to this object's semaphores, so it must finish before they are
        // destroyed; open() ensures that by awaiting it.
        QSemaphore* started = &m_started;
        QSemaphore* release = &m_release;
        m_job.emplace(
            PdfWorker::instance().run<int>(PdfWorkPriority::thumbnail, [started, release] {
                started->release();
                release->acquire();
                return 0;
            }));
        // Blocks until the job is running. Without this, a render requested next could reach the
        // thread before the gate holds it.
        m_started.acquire();
    }
    ~WorkerGate() { open(); }
    void open()
    {
        // Makes a second call harmless, so the destructor can follow an explicit open().
        if (!m_job)
            return;
        m_release.release();
        test::awaitTask(std::move(*m_job));
        m_job.reset();
    }

private:
    QSemaphore m_started;
    QSemaphore m_release;
    std::optional<QCoro::Task<int>> m_job;
};

TEST(PdfMagnifierContent, ClosingTheGlassDuringARenderTouchesNothing)
{
    LensApp app;
    ASSERT_TRUE(app.switchOn());
    ASSERT_TRUE(app.waitForSettledTiles());
    {
        // The gate closes before the magnification step and opens at the end of this block, when
        // the glass is already gone, so the render finishes with no content to receive it.
        WorkerGate gate;
        // A new magnification needs new tiles: the pass waits on the worker.
        app.glass()->stepMagnification(true);
        ASSERT_TRUE(test::waitFor([&] { return app.content()->isRendering(); }));
        EXPECT_TRUE(app.h->press(Qt::Key_L, Qt::MetaModifier));
        ASSERT_TRUE(test::waitFor([&] { return app.glass() == nullptr; }));
    }
    // The trip through the worker comes before runPostedCalls, so that what the worker has posted
    // back by then is delivered ahead of the final check.
    test::awaitTask(PdfWorker::instance().run<int>(PdfWorkPriority::thumbnail, [] { return 0; }));
    // The late image found no content: nothing else happens, nothing leaks (ASan build).
    test::runPostedCalls();
    EXPECT_EQ(app.glass(), nullptr);
}

TEST(PdfMagnifierContent, ADocumentSwitchedMidRenderNeverShowsTheOldDocument)
{
    LensApp app;
    PdfMagnifierContent* content = app.switchOn();
    ASSERT_TRUE(content);
    ASSERT_TRUE(app.waitForSettledTiles());
    const PdfDocumentRef first = app.viewer().document();
    const PdfDocumentRef second = test::awaitTask(PdfDocument::open(fixturePdf)).document;
    ASSERT_TRUE(second);

    QList<quint64> shownDocuments;
    // Records the ids at each replacement, so even a brief appearance of the old document is
    // caught. Connecting after the first tiles have settled keeps those legitimate ones out of the
    // list.
    QObject::connect(content, &PdfMagnifierContent::tilesReplaced, content, [&] {
        for (const PdfMagnifierContent::ShownTile& shown : content->tiles())
            shownDocuments.append(shown.documentId);
    });
    {
        WorkerGate gate;
        app.glass()->stepMagnification(true);
        ASSERT_TRUE(test::waitFor([&] { return content->isRendering(); }));
        // Switched while the gate still holds the first document's render, which can therefore
        // finish only after the change.
        app.viewer().setDocument(second);
    }
    ASSERT_TRUE(test::waitFor(
        [&] {
            return !content->isRendering() && !content->tiles().isEmpty()
                && content->tiles().front().documentId == second->id();
        },
        10000));
    EXPECT_FALSE(shownDocuments.contains(first->id()));
    for (const PdfMagnifierContent::ShownTile& shown : content->tiles())
        EXPECT_EQ(shown.documentId, second->id());
}

TEST(PdfMagnifierContent, TheLensShowsTheSearchsCurrentMatch)
{
    LensApp app;
    const PdfTextSearcherRef searcher
        = HandbookPdfViewerControllerHolder::instance().textSearcher();
    ASSERT_TRUE(searcher);
    PdfMagnifierContent* content = app.switchOn();
    ASSERT_TRUE(content);
    // "hours" on the second line of page 1.
    const std::string before = "of\x80"
                               "ce ";
    // The literal above is split because a hex escape takes in all hex digits that follow, and "c"
    // and "e" are both hex digits. The point is the middle of the word: the left margin, the width
    // of the text before it, then half its own width.
    const QPointF word(pdf_fixtures::textLeft + pdf_fixtures::textWidth(before)
            + pdf_fixtures::textWidth("hours") / 2,
        pdf_fixtures::lineBaseline(1) - 3);
    // Orange over the white page: the current match's fill; glyph ink stays dark.
    const auto currentMatchPixels = [&] {
        const QImage lens = content->grab().toImage();
        int count = 0;
        for (int y = 0; y < lens.height(); ++y)
            for (int x = 0; x < lens.width(); ++x) {
                const QColor c = lens.pixelColor(x, y);
                // Each matching pixel adds 1. White fails on green and blue, and dark ink fails on
                // red, so neither is counted.
                count += c.red() > 200 && c.green() > 150 && c.green() < 230 && c.blue() < 150;
            }
        return count;
    };
    const auto lensOverWord = [&] {
        app.moveTipTo(app.shellPoint(word));
        EXPECT_TRUE(app.waitForSettledTiles());
        test::runPostedCalls();
        EXPECT_TRUE(test::waitFor([&] { return !content->isRendering(); }));
    };
    lensOverWord();
    EXPECT_EQ(currentMatchPixels(), 0) << "no search yet";

    searcher->startTextSearch(QStringLiteral("hours"));
    ASSERT_TRUE(test::waitFor(
        [&] { return searcher->currentIndex() == 0 && !searcher->isSearching(); }, 20000));
    // Matches number pages from 1, while the tiles' pageIndex starts at 0.
    ASSERT_EQ(searcher->matches().first().pageNumber, 1);
    // Repeats the move because shellPoint is worked out anew, which keeps the lens on the word
    // even if the search moved the view.
    lensOverWord();
    // Boxes are measured once the lens shows the page; it repaints when they arrive.
    EXPECT_TRUE(test::waitFor([&] { return currentMatchPixels() > 100; }, 20000))
        << currentMatchPixels();

    searcher->resetTextSearch();
    EXPECT_TRUE(test::waitFor([&] { return currentMatchPixels() == 0; }, 20000));
}
