/*
 * Checks that a PdfPageView renders only once shown, fits and centres the page in the widget, and
 * limits the image's resolution however large the widget grows.
 */
#include "pdf_test_support.h"
#include "pdfview/widgets/pdf_page_view.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using namespace veloran::test;

TEST(PdfPageView, RendersTheWholePageFittedAndCappedInResolution)
{
    const PdfDocumentRef doc = openPdf(fixturePdfPath());
    PdfPageView view(doc, 3); // page 3 is 842 x 595 points
    view.resize(200, 220);
    QSignalSpy rendered(&view, &PdfPageView::rendered);
    // Lets any job queued by the resize finish first, so that an empty spy really means no render.
    drainPdfWorker();
    EXPECT_TRUE(rendered.isEmpty()) << "nothing is rendered while hidden";
    view.show();
    ASSERT_TRUE(rendered.wait(5000));
    EXPECT_EQ(view.pageRect(), QRectF(0, 110 - 595 * 200.0 / 842 / 2, 200, 595 * 200.0 / 842));
    const qreal dpr = view.devicePixelRatioF();
    EXPECT_EQ(view.image().width(), qCeil(200 * dpr));

    // A huge view never asks for more than the resolution cap.
    view.setMaxDpi(36);
    view.resize(2000, 2000);
    ASSERT_TRUE(rendered.wait(5000));
    // 36 dpi is half a pixel per point: 842 / 2 = 421 and 595 / 2 = 297.5, rounded up to 298.
    EXPECT_EQ(view.image().size(), QSize(421, qCeil(595 / 2.0)));
}

} // namespace
} // namespace veloran
