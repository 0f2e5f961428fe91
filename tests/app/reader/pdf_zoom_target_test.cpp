/*
 * Checks the two zoom presets a PDF reader offers, the limits of its zoom and where the view lands
 * after a fit. The PdfZoomTarget tests build a Reader, which sets a layout on a controller and,
 * except in the test of the state before readiness, then receives a document and a view size. The
 * target reads both the controller and the distribution notifier and answers with limits and fits.
 * The second preset is the whole page; the first is the layout's own axis unless the two would
 * look alike. The last test feeds bare numbers to the choice and centring functions.
 */
#include "app/reader/pdf_zoom_target.h"
#include "app/zoom/zoom_arithmetic.h"
#include "pdfview/pdf_page_layout.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/reader_test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using namespace veloran::test;

PdfViewerParams paramsFor(PdfPageDistribution distribution)
{
    PdfViewerParams params;
    switch (distribution) {
    // The default parameters already lay the pages out in one column, so nothing is set here.
    case PdfPageDistribution::verticalSingle:
        break;
    case PdfPageDistribution::verticalDouble:
        params.layoutPages = &verticalDoublePageLayout;
        break;
    case PdfPageDistribution::horizontalSingle:
        params.layoutPages = &horizontalSinglePageLayout;
        params.pageAnchor = PdfPageAnchor::left;
        break;
    }
    return params;
}

// A viewer without a widget and its zoom target, as the zoom popover makes them.
struct Reader
{
    explicit Reader(PdfPageDistribution d)
        : distribution(d)
    {
        controller.setParams(paramsFor(d));
    }
    void open(PdfDocumentRef document, QSizeF view)
    {
        controller.setDocument(std::move(document));
        controller.setViewSize(view);
    }
    // The target holds pointers to the two members above it. Members are built in order of
    // declaration and destroyed in reverse, so the target has to stay last: both objects then
    // exist for as long as it does.
    PdfViewerController controller;
    ValueNotifier<PdfPageDistribution> distribution;
    PdfZoomTarget target {&controller, &distribution};
};

TEST(PdfZoomTarget, BeforeTheViewerIsReadyLimitsAre1AndBothPresetsAt1)
{
    struct Case
    {
        PdfPageDistribution distribution;
        QString first;
        QString firstTooltip;
    };
    const Case cases[] = {
        {PdfPageDistribution::verticalSingle, "Width", "Fit the Page Width"},
        {PdfPageDistribution::verticalDouble, "Width", "Fit the Page Width"},
        {PdfPageDistribution::horizontalSingle, "Height", "Fit the Page Height"},
    };
    for (const Case& c : cases) {
        // No document and no view size are given, so only the distribution can decide the labels;
        // the zooms have nothing to be computed from and stay at 1.
        Reader reader(c.distribution);
        EXPECT_FALSE(reader.target.isReady());
        EXPECT_EQ(reader.target.minZoom(), 1);
        EXPECT_EQ(reader.target.maxZoom(), 1);
        const QList<ZoomFit>& fits = reader.target.fits();
        ASSERT_EQ(fits.size(), 2);
        EXPECT_EQ(fits[0].label, c.first);
        EXPECT_EQ(fits[0].tooltip, c.firstTooltip);
        EXPECT_EQ(fits[0].zoom, 1);
        EXPECT_EQ(fits[1].label, "Page");
        EXPECT_EQ(fits[1].tooltip, "Fit the Whole Page");
        EXPECT_EQ(fits[1].zoom, 1);
        awaitTask(fits[0].apply()); // harmless while not ready
        awaitTask(reader.target.setZoom(3));
    }
}

TEST(PdfZoomTarget, PresetsFollowTheLayout)
{
    const PdfDocumentRef document = openFixturePdf();
    // The 16 in the expected values is a margin of 8 on both sides of a page. A 429-wide view over
    // the 858-wide column gives 429 / 858 = 0.5. Sideways, a view 5000 wide would give 5000 / 611
    // = 8.18, which is cut to the limit of 8, while 2000 / 611 = 3.27 stays as it is.
    struct Case
    {
        const char* what;
        PdfPageDistribution distribution;
        QSizeF view;
        QString first;
        double firstZoom;
    };
    // Vertical layouts are 858 wide, the sideways band 858 high. A view that shows the whole
    // document makes page 2 (595 x 842) current: it ties with page 3 for the largest area.
    const Case cases[] = {
        {"cover and whole page differ", PdfPageDistribution::verticalSingle, {429, 300}, "Width",
            0.5},
        {"tall view: whole page looks like the width, so height comes first",
            PdfPageDistribution::verticalSingle, {429, 2000}, "Height", 2000.0 / (842 + 16)},
        {"sideways, cover and whole page differ", PdfPageDistribution::horizontalSingle, {300, 429},
            "Height", 0.5},
        {"sideways, wide view: width comes first, at most 8", PdfPageDistribution::horizontalSingle,
            {5000, 429}, "Width", 8},
        {"sideways, wide view", PdfPageDistribution::horizontalSingle, {2000, 429}, "Width",
            2000.0 / (595 + 16)},
    };
    for (const Case& c : cases) {
        Reader reader(c.distribution);
        reader.open(document, c.view);
        ASSERT_TRUE(reader.target.isReady()) << c.what;
        EXPECT_EQ(reader.target.maxZoom(), 8) << c.what;
        EXPECT_DOUBLE_EQ(reader.target.minZoom(), reader.controller.minScale()) << c.what;
        const QList<ZoomFit>& fits = reader.target.fits();
        ASSERT_EQ(fits.size(), 2) << c.what;
        EXPECT_EQ(fits[0].label, c.first) << c.what;
        EXPECT_NEAR(fits[0].zoom, c.firstZoom, 1e-9) << c.what;
        EXPECT_EQ(fits[1].label, "Page") << c.what;
        EXPECT_DOUBLE_EQ(fits[1].zoom, reader.controller.minScale()) << c.what;
    }
}

TEST(PdfZoomTarget, FitsAreKeptUntilTheirInputsChangeAndChangesAreAnnounced)
{
    Reader reader(PdfPageDistribution::verticalSingle);
    QSignalSpy changes(&reader.target, &ZoomTarget::changed);
    reader.open(openFixturePdf(), {429, 300});
    EXPECT_GT(changes.size(), 0);
    const QList<ZoomFit>* first = &reader.target.fits();
    // The pointer shows that the same list object is returned; the copy is needed as well, because
    // a list rebuilt in place would keep its address.
    const QList<ZoomFit> copy = *first;
    EXPECT_EQ(&reader.target.fits(), first);
    EXPECT_EQ(reader.target.fits()[0].zoom, copy[0].zoom);

    changes.clear();
    // Only the notifier changes here and the controller keeps its vertical layout, so the new
    // label shows that the target takes the axis from the notifier and drops its kept fits when
    // that changes.
    reader.distribution.setValue(PdfPageDistribution::horizontalSingle);
    EXPECT_EQ(changes.size(), 1) << "a change of distribution is announced";
    EXPECT_EQ(reader.target.fits()[0].label, "Height");
}

TEST(PdfZoomTarget, SetZoomClampsAboutTheCentre)
{
    Reader reader(PdfPageDistribution::verticalSingle);
    reader.open(openFixturePdf(), {429, 300});
    const QPointF centre = reader.controller.centerPosition();
    // 20 lies above the limit and becomes 8; 0.01 further down lies below it and becomes the
    // controller's smallest scale. Clamping the zoom must not shift the middle of the view.
    awaitTask(reader.target.setZoom(20));
    EXPECT_EQ(reader.target.zoom(), 8);
    EXPECT_NEAR(reader.controller.centerPosition().y(), centre.y(), 1e-9);
    awaitTask(reader.target.setZoom(0.01));
    EXPECT_DOUBLE_EQ(reader.target.zoom(), reader.controller.minScale());
    awaitTask(reader.target.setZoom(2));
    awaitTask(fitPdfToCurrentDistribution(reader.controller));
    EXPECT_DOUBLE_EQ(reader.target.zoom(), reader.controller.coverScale());
}

TEST(PdfZoomTarget, FittingInTwoPageSpreadsTakesTheWholeSpread)
{
    Reader reader(PdfPageDistribution::verticalDouble);
    reader.open(openLongPdf(6), {600, 300});
    awaitTask(reader.controller.goToPage(2));
    ASSERT_EQ(reader.controller.currentPageNumber(), 2);
    // pageRect counts from 0, so these are pages 2 and 3. The equal tops asserted next prove that
    // they form one spread; otherwise the united rectangle would mean nothing.
    const QRectF spread = reader.controller.pageRect(1).united(reader.controller.pageRect(2));
    ASSERT_EQ(reader.controller.pageRect(1).top(), reader.controller.pageRect(2).top());

    // Page 2 alone is current, yet the view has to centre on both pages together.
    awaitTask(fitPdfZoom(reader.controller, PdfFit::height, false, 2));
    EXPECT_EQ(reader.controller.zoom(), 2);
    EXPECT_NEAR(reader.controller.centerPosition().x(), spread.center().x(), 1e-9);
    EXPECT_NEAR(reader.controller.centerPosition().y(), spread.center().y(), 1e-9);

    // "Width" is the layout's own fit: both pages across the view.
    awaitTask(reader.target.fits()[0].apply());
    EXPECT_EQ(reader.target.fits()[0].label, "Width");
    const QRectF view = reader.controller.visibleRect();
    EXPECT_LE(view.left(), spread.left());
    EXPECT_GE(view.right(), spread.right());
}

TEST(PdfZoomTarget, SidewaysWidthFitPutsThePageTop8UnitsBelowTheView)
{
    Reader reader(PdfPageDistribution::horizontalSingle);
    reader.open(openFixturePdf(), {300, 429});
    const QRectF page = reader.controller.pageRect(0);
    // At zoom 2 the view shows 150 x 214.5 units. Its top edge goes 8 above the page, while across
    // the page it is centred.
    awaitTask(fitPdfZoom(reader.controller, PdfFit::width, true, 2));
    EXPECT_EQ(reader.controller.zoom(), 2);
    EXPECT_DOUBLE_EQ(reader.controller.visibleRect().top(), page.top() - 8);
    EXPECT_DOUBLE_EQ(reader.controller.centerPosition().x(), page.center().x());
}

TEST(PdfFitChoices, OtherAxisOnlyWhenTheTwoPresetsWouldLookAlike)
{
    using C = std::array<PdfFitChoice, 2>;
    // 0.5 and 0.4 are clearly different sizes, so the layout's own axis stays first. The second
    // argument, the zoom for the other axis, is not used.
    EXPECT_EQ(
        pdfFitChoices(false, 1.5, 0.5, 0.4), (C {{{PdfFit::width, 0.5}, {PdfFit::page, 0.4}}}));
    // 0.504 is so near 0.5 that the two buttons would seem to do the same, so the other axis
    // replaces the first one, with its zoom of 1.5. The sideways case below does the same from the
    // other side, with 0.496.
    EXPECT_EQ(pdfFitChoices(false, 1.5, 0.5, 0.504),
        (C {{{PdfFit::height, 1.5}, {PdfFit::page, 0.504}}}));
    EXPECT_EQ(
        pdfFitChoices(true, 1.5, 0.5, 0.496), (C {{{PdfFit::width, 1.5}, {PdfFit::page, 0.496}}}));
    // Without a zoom for the other axis there is nothing to swap in, so the own axis stays
    // although both presets are 0.5.
    EXPECT_EQ(pdfFitChoices(true, std::nullopt, 0.5, 0.5),
        (C {{{PdfFit::height, 0.5}, {PdfFit::page, 0.5}}}));
    EXPECT_EQ(pdfPageFitCenter(false, {10, 20, 100, 200}, {300, 400}, 2), QPointF(60, 120));
    // Sideways, the view starts 8 above the page: 400 pixels at zoom 2 are 200 units, half of that
    // is 100, so the centre is at 20 - 8 + 100 = 112. The upright case above simply takes the
    // page's centre, (60, 120).
    EXPECT_EQ(pdfPageFitCenter(true, {10, 20, 100, 200}, {300, 400}, 2), QPointF(60, 20 - 8 + 100));
}

} // namespace
} // namespace veloran
