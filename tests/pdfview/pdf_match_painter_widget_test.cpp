#include "pdfview/widgets/pdf_match_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace veloran {
namespace {

TEST(PdfMatchPainterTest, FillsEachBoxAtThePagesScaleInItsOwnColour)
{
    // A 100 × 50 point page drawn at twice its size, 10 px from the image's corner.
    const QRectF pageRect(10, 10, 200, 100);
    const QSizeF points(100, 50);
    const PdfMatchColors colors {QColor(0, 0, 255), QColor(255, 0, 0)};
    const QList<PdfPageMatch> matches {
        {{QRectF(5, 5, 10, 5), QRectF(5, 20, 10, 5)}, false}, {{QRectF(50, 30, 20, 10)}, true},
        {{}, false}, // not measured yet: nothing to draw
    };
    QImage image(240, 140, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::green));
        paintPdfPageMatches(painter, pageRect, points, matches, colors);
        // The painter's pen is the caller's again.
        EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    }
    struct Case
    {
        const char* name;
        QPoint pixel;
        QColor expected;
    };
    const Case cases[] = {
        {"first box of a match", {10 + 10 + 10, 10 + 10 + 5}, colors.match},
        {"its second line", {10 + 10 + 10, 10 + 40 + 5}, colors.match},
        {"the current match", {10 + 100 + 20, 10 + 60 + 10}, colors.currentMatch},
        {"left of a box", {10 + 8, 10 + 15}, Qt::white},
        {"right of the current box, in page units", {10 + 145, 10 + 70}, Qt::white},
        {"the page's origin", {11, 11}, Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image.pixelColor(c.pixel), c.expected);
    }

    // Nothing for a page without a size.
    QImage blank(240, 140, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    QImage untouched = blank;
    {
        QPainter painter(&blank);
        paintPdfPageMatches(painter, pageRect, QSizeF(), matches, colors);
    }
    EXPECT_EQ(blank, untouched);
}

} // namespace
} // namespace veloran
