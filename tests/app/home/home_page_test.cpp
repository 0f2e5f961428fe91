/*
 * Tests the home page's version line, the scaling of its content and the colours of its two tile
 * images. Package information arrives later than construction, so the version is waited for, while
 * size and colour checks need no wait. Colours are read from a grab of the page and compared with
 * the theme and the source image.
 */
#include "app/home/widgets/home_page.h"
#include "app/widgets/app_theme.h"
#include "platform/package_info.h"
#include "support/fake_package_info.h"
#include "support/wait.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::FakePackageInfo;

namespace {

// Compares channel by channel and ignores alpha. The tolerance allows for rounding and smoothing
// when an image is scaled or tinted.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& color)
{
    return color.name(QColor::HexArgb).toStdString();
}

TEST(HomePage, VersionLineWaitsForThePackageInformation)
{
    HomePage page(std::make_shared<FakePackageInfo>(QStringLiteral("1.2.0"), 34));
    EXPECT_EQ(page.versionText(), "Ver. ...");
    EXPECT_EQ(page.version(), std::nullopt);
    ASSERT_TRUE(test::waitFor([&] { return page.version().has_value(); }));
    EXPECT_EQ(page.versionText(), "Ver. 1.2.0+34");
}

TEST(HomePage, ColumnIsScaledDownButNeverUp)
{
    HomePage page(std::make_shared<FakePackageInfo>(QStringLiteral("1.2.0"), 34));
    const QSizeF content = page.contentSize();
    EXPECT_EQ(content.width(), HomePage::contentWidth);
    struct Case
    {
        QSize size;
        qreal scale;
    };
    // The tighter of width and height decides, with 1.0 as the upper bound: 368 of 736 gives 0.5
    // however tall the page is. qCeil keeps a fractional content height from pushing the second
    // row just below 1.
    const Case cases[] = {
        {QSize(2000, 1500), 1.0},
        {QSize(736, qCeil(content.height())), 1.0},
        {QSize(368, 2000), 0.5},
        {QSize(2000, qRound(content.height() / 4)),
            qRound(content.height() / 4) / content.height()},
    };
    for (const Case& c : cases) {
        page.resize(c.size);
        EXPECT_NEAR(page.contentScale(), c.scale, 1e-9) << c.size.width() << "x" << c.size.height();
    }
}

// The eagle takes the theme's colour, the emblem keeps its own.
TEST(HomePage, FirstTileIsTintedForTheThemeAndTheSecondIsNot)
{
    const QImage emblem(":/assets/images/eagle_emblem.png");
    ASSERT_FALSE(emblem.isNull());
    const QColor emblemCentre = emblem.pixelColor(emblem.width() / 2, emblem.height() / 2);

    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
        const AppTheme theme = buildAppTheme(brightness);
        QWidget host;
        attachAppTheme(&host, &theme);
        auto* page
            = new HomePage(std::make_shared<FakePackageInfo>(QStringLiteral("1.2.0"), 34), &host);
        (new QVBoxLayout(&host))->addWidget(page);
        host.resize(900, 700);
        // The page is not shown, so the layout is run by hand; otherwise the grab could have the
        // wrong size.
        host.layout()->activate();

        const QImage shot = page->grab().toImage();
        // The dark theme tints with its primary colour, the light one with the surface of the dark
        // scheme.
        const QColor expected = brightness == Brightness::dark
            ? theme.colorScheme.primary
            : AppColorScheme::fromSeed(Brightness::dark).surface;
        const QPoint eagle = page->tileImageRect(0).center().toPoint();
        EXPECT_TRUE(near(shot.pixelColor(eagle), expected))
            << describe(shot.pixelColor(eagle)) << " vs " << describe(expected);
        const QPoint badge = page->tileImageRect(1).center().toPoint();
        // The wider tolerance is for the emblem, whose centre is compared with an unscaled pixel
        // of the file.
        EXPECT_TRUE(near(shot.pixelColor(badge), emblemCentre, 12))
            << describe(shot.pixelColor(badge)) << " vs " << describe(emblemCentre);
        // The tiles are 86.4 high images at full scale.
        EXPECT_NEAR(page->tileImageRect(0).height(), 86.4, 0.01);
    }
}

} // namespace
