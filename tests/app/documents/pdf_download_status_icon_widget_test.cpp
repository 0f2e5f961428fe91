/*
 * Tests the progress ring around a download icon and the widget that chooses between ring, error
 * badge and plain icon. The painter tests measure the outline's geometry and sample pixels of a
 * rendered image. The widget tests feed snapshots to setSnapshot and read the outcome from
 * ringPainter, isAnimating and the badge's visibility. Animation depends on two things at once: a
 * snapshot with no known progress, and the widget being shown.
 */
#include "app/documents/widgets/pdf_download_status_icon.h"
#include "support/wait.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <numbers>

using namespace veloran;

namespace {

// Starts from a default snapshot and applies the callback, so a table row can build its snapshot
// in one expression and name just the fields that differ.
PdfDownloadSnapshot snapshotWith(const std::function<void(PdfDownloadSnapshot&)>& change)
{
    PdfDownloadSnapshot snapshot;
    change(snapshot);
    return snapshot;
}

bool near(QPointF a, QPointF b)
{
    // The tolerance absorbs the small errors of curves that approximate circular arcs.
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01;
}

} // namespace

TEST(StadiumProgressPainter, OutlineRunsClockwiseFromTheTopCentre)
{
    const QSizeF area(56, 32);
    // A 56 by 32 area inset by 1 on each side leaves 54 by 30. The ends are half circles of radius
    // 15, so each straight edge is 54 - 30 = 24 long, and the outline is 2 * 24 + 30 * pi, about
    // 142.2.
    EXPECT_DOUBLE_EQ(StadiumProgressPainter::outlineLength(), 48 + 30 * std::numbers::pi);
    EXPECT_EQ(StadiumProgressPainter::outlineFor(area).boundingRect(), QRectF(1, 1, 54, 30));

    const double length = StadiumProgressPainter::outlineLength();
    // Distances are added up along the path: 12 for half the top edge, about 23.6 for each quarter
    // arc. The rightmost point is therefore reached at about 35.6 and the bottom centre at about
    // 71.1, half of the length.
    const struct
    {
        double distance;
        QPointF point;
    } stops[] = {
        {12, {40, 1}}, // end of the top edge's right half
        {12 + 15 * std::numbers::pi / 2, {55, 16}}, // rightmost point
        {12 + 15 * std::numbers::pi, {40, 31}}, // bottom right
        {length / 2, {28, 31}}, // bottom centre
        {length - 12 - 15 * std::numbers::pi / 2, {1, 16}}, // leftmost point
        {length, {28, 1}}, // back at the start
    };
    for (const auto& stop : stops) {
        const QPainterPath section = StadiumProgressPainter::outlineSection(area, 0, stop.distance);
        EXPECT_TRUE(near(section.pointAtPercent(0), {28, 1}));
        EXPECT_TRUE(near(section.currentPosition(), stop.point))
            << stop.distance << ": " << section.currentPosition().x() << ","
            << section.currentPosition().y();
    }
}

TEST(StadiumProgressPainter, PaintsProgressOverTheTrack)
{
    const auto render = [](const StadiumProgressPainter& painter) {
        QImage image(56, 32, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p, image.size());
        return image;
    };
    // The white background has both red and blue at 255, so it passes neither test: an unpainted
    // pixel cannot be taken for progress or track.
    const auto isProgress = [](QRgb pixel) { return qRed(pixel) > 200 && qBlue(pixel) < 80; };
    const auto isTrack = [](QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 80; };
    const QPoint topRightOfStart(34, 1); // 6 along the outline
    const QPoint bottomCentre(28, 31); // half way
    const QPoint topLeftOfStart(20, 1); // 8 before the end

    // A quarter of 142.2 covers the first 35.6 units. The sample at 6 is inside it; those at about
    // 71.1 and 134.2 still show the track.
    StadiumProgressPainter ring {
        .progress = 0.25, .phase = 0, .color = Qt::red, .trackColor = Qt::blue};
    QImage image = render(ring);
    EXPECT_TRUE(isProgress(image.pixel(topRightOfStart)));
    EXPECT_TRUE(isTrack(image.pixel(bottomCentre)));
    EXPECT_TRUE(isTrack(image.pixel(topLeftOfStart)));

    // Zero is a set value and paints no progress at all, unlike the unset progress below, which
    // paints a travelling quarter.
    ring.progress = 0.0;
    EXPECT_TRUE(isTrack(render(ring).pixel(topRightOfStart)));

    // A quarter starting at 0.9 wraps over the start.
    ring.progress.reset();
    // The quarter runs from 0.9 * 142.2, about 128, through the end and on to 0.15 * 142.2, about
    // 21.3. That covers the samples at 134.2 and 6, but not the one at 71.1.
    ring.phase = 0.9;
    image = render(ring);
    EXPECT_TRUE(isProgress(image.pixel(topLeftOfStart)));
    EXPECT_TRUE(isProgress(image.pixel(topRightOfStart)));
    EXPECT_TRUE(isTrack(image.pixel(bottomCentre)));

    EXPECT_FALSE(ring.shouldRepaint(ring));
    StadiumProgressPainter moved = ring;
    moved.phase = 0.5;
    EXPECT_TRUE(moved.shouldRepaint(ring));
}

TEST(PdfDownloadStatusIcon, ReflectsTheSnapshot)
{
    struct Case
    {
        const char* name;
        PdfDownloadSnapshot snapshot;
        bool ring;
        bool animating;
        bool badge;
    };
    const Case cases[] = {
        {"idle before the first refresh", {}, false, false, false},
        {"fetching the manifest", snapshotWith([](auto& s) { s.isCheckingForUpdates = true; }),
            true, true, false},
        {"downloading", snapshotWith([](auto& s) {
             s.isCheckingForUpdates = s.isDownloading = true;
             s.downloadedBytes = 50;
             s.totalBytes = 200;
         }),
            true, false, false},
        {"failed", snapshotWith([](auto& s) { s.failure = PdfDownloadFailure::noConnection; }),
            false, false, true},
        {"updating a cached copy", snapshotWith([](auto& s) {
             // With a cached copy, neither a running download nor a failed refresh alters the
             // icon.
             s.hasCachedPdf = true;
             s.isCheckingForUpdates = s.isDownloading = true;
         }),
            false, false, false},
        {"cached copy, refresh failed", snapshotWith([](auto& s) {
             s.hasCachedPdf = true;
             s.failure = PdfDownloadFailure::noConnection;
         }),
            false, false, false},
    };
    auto* label = new QLabel(QStringLiteral("icon"));
    label->setFixedSize(24, 24);
    PdfDownloadStatusIcon icon(label);
    icon.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        icon.setSnapshot(c.snapshot);
        EXPECT_EQ(icon.ringPainter().has_value(), c.ring);
        EXPECT_EQ(icon.isAnimating(), c.animating);
        // The badge has to exist under this object name even while hidden, because the pointer is
        // used at once.
        const QWidget* badge = icon.findChild<QWidget*>(QStringLiteral("errorBadge"));
        EXPECT_EQ(badge->isVisible(), c.badge);
        EXPECT_TRUE(label->isVisible());
    }
    // Relies on the downloading row staying third: its 50 of 200 bytes give 0.25.
    icon.setSnapshot(cases[2].snapshot);
    ASSERT_TRUE(icon.ringPainter().has_value());
    EXPECT_EQ(icon.ringPainter()->progress, 0.25);
}

TEST(PdfDownloadStatusIcon, TheQuarterTravelsOnlyWhileShown)
{
    PdfDownloadStatusIcon icon(new QLabel(QStringLiteral("icon")));
    PdfDownloadSnapshot checking;
    checking.isCheckingForUpdates = true;
    icon.setSnapshot(checking);
    EXPECT_FALSE(icon.isAnimating()) << "not on screen yet";
    icon.show();
    EXPECT_TRUE(icon.isAnimating());
    const double first = icon.ringPainter()->phase;
    // Waits for a change instead of a certain phase, so the test does not depend on the
    // animation's speed.
    EXPECT_TRUE(test::waitFor([&] { return icon.ringPainter()->phase != first; }, 10000));
    icon.hide();
    EXPECT_FALSE(icon.isAnimating());
    icon.show();
    EXPECT_TRUE(icon.isAnimating());
}
