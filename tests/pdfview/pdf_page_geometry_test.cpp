/*
 * Checks the mapping from PDF user space, whose y axis points up, to the page as a reader sees it
 * after cropping and rotation. Points and rectangles land in a page space with its origin at the
 * top left and y pointing down. Destinations keep y pointing up, but count from the bottom-left
 * corner of the turned and cropped page. The same few geometries serve both tables.
 */
#include "pdfview/pdf_page_geometry.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

// The rectangle is the crop box in user space, x and y being its lower-left corner; the number is
// the clockwise turn in degrees.
const PdfPageGeometry uprightPage {QRectF(0, 0, 400, 600), 0};
const PdfPageGeometry quarterTurnedPage {QRectF(0, 0, 400, 600), 90};
const PdfPageGeometry halfTurnedPage {QRectF(0, 0, 400, 600), 180};
const PdfPageGeometry threeQuarters {QRectF(0, 0, 400, 600), 270};
// Crop box from (100, 150) to (500, 650).
const PdfPageGeometry cropped {QRectF(100, 150, 400, 500), 0};

TEST(PdfPageGeometry, TurnsAndCutsUserSpaceIntoThePageAsShown)
{
    struct Case
    {
        const char* name;
        PdfPageGeometry geometry;
        QPointF user;
        QSizeF size;
        QPointF pageSpace;
    };
    // Upright, y becomes 600 - 100 = 500. A quarter turn swaps the axes, (250, 100) to (100, 250),
    // and three quarters gives (600 - 100, 400 - 250) = (500, 150). With the crop box, (200, 300)
    // becomes (200 - 100, 650 - 300) = (100, 350).
    const QList<Case> cases = {
        {"upright: y flipped", uprightPage, {250, 100}, {400, 600}, {250, 500}},
        {"a quarter turn: the bottom edge becomes the left", quarterTurnedPage, {250, 100},
            {600, 400}, {100, 250}},
        {"a half turn", halfTurnedPage, {250, 100}, {400, 600}, {150, 100}},
        {"three quarters", threeQuarters, {250, 100}, {600, 400}, {500, 150}},
        {"crop box offset", cropped, {200, 300}, {400, 500}, {100, 350}},
        {"the crop box's corner is the page's bottom-left", cropped, {100, 150}, {400, 500},
            {0, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.geometry.size(), c.size);
        EXPECT_EQ(c.geometry.toPageSpace(c.user), c.pageSpace);
    }
    // Two opposite corners map to (100, 250) and (140, 330), so the 80 × 40 area comes out 40 wide
    // and 80 high.
    EXPECT_EQ(quarterTurnedPage.toPageSpace(QPointF(250, 100), QPointF(330, 140)),
        QRectF(100, 250, 40, 80));
}

TEST(PdfPageGeometry, DestinationsReadOnThePageAsShown)
{
    const auto none = std::nullopt;
    struct Case
    {
        const char* name;
        PdfPageGeometry geometry;
        PdfDest written;
        PdfDest shown;
    };
    // On the quarter-turned page, which is 400 high as shown, left 100 and top 450 become left 450
    // and top 400 - 100 = 300. Each operand moves to the other axis alone, which is why a missing
    // left turns into a missing top.
    const QList<Case> cases = {
        {"upright stays", uprightPage, PdfDest::xyz(2, 100, 450, 2), PdfDest::xyz(2, 100, 450, 2)},
        {"quarter turn: left and top trade axes", quarterTurnedPage, PdfDest::xyz(2, 100, 450),
            PdfDest::xyz(2, 450, 300)},
        {"quarter turn keeps a missing operand missing", quarterTurnedPage,
            PdfDest::xyz(2, none, 450), PdfDest::xyz(2, 450, none)},
        {"half turn", halfTurnedPage, PdfDest::xyz(2, 250, 100), PdfDest::xyz(2, 150, 500)},
        {"three quarters", threeQuarters, PdfDest::xyz(2, 250, 100), PdfDest::xyz(2, 500, 250)},
        {"crop box offset", cropped, PdfDest::xyz(3, 300, 500), PdfDest::xyz(3, 200, 350)},
        {"a horizontal fit on a turned page fits vertically", quarterTurnedPage,
            {2, PdfDestCommand::fitH, {450.0}}, {2, PdfDestCommand::fitV, {450.0}}},
        {"and a vertical one horizontally", quarterTurnedPage, {2, PdfDestCommand::fitBV, {100.0}},
            {2, PdfDestCommand::fitBH, {300.0}}},
        {"FitH moves with the crop box", cropped, {3, PdfDestCommand::fitH, {500.0}},
            {3, PdfDestCommand::fitH, {350.0}}},
        {"FitR moves with the crop box", cropped,
            {3, PdfDestCommand::fitR, {200.0, 300.0, 280.0, 340.0}},
            {3, PdfDestCommand::fitR, {100.0, 150.0, 180.0, 190.0}}},
        {"Fit has nothing to map", quarterTurnedPage, {2, PdfDestCommand::fit, {}},
            {2, PdfDestCommand::fit, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.geometry.toShownDest(c.written), c.shown);
    }
}

TEST(PdfPageGeometry, NormalizesRotations)
{
    // Whole turns are added or removed until the angle lies in 0 to 270: -540 + 720 = 180. An
    // angle that is no multiple of 90, such as 45, counts as no turn.
    const QList<std::pair<long long, int>> cases
        = {{0, 0}, {90, 90}, {-90, 270}, {450, 90}, {-540, 180}, {45, 0}, {360, 0}};
    for (const auto& [written, normal] : cases)
        EXPECT_EQ(normalizedPdfRotation(written), normal) << written;
}

} // namespace
} // namespace veloran
