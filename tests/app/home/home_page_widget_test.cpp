/*
 * Tests the home page from two sides: what it paints and what it offers to screen readers. The
 * first tests wait for the version, resize the page to compare scales, and sample a grab for the
 * tile colours. The last one walks the accessible children and matches their roles, names and
 * screen rectangles with the painted tiles. It needs the version to have arrived, because the
 * version line is one of the names it looks for.
 */
#include "app/home/widgets/home_page.h"
#include "app/widgets/app_theme.h"
#include "platform/package_info.h"
#include "support/fake_package_info.h"
#include "support/wait.h"

#include <QAccessible>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::FakePackageInfo;

namespace {

// Each colour channel may differ by the tolerance; alpha is not compared.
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
    // The text keeps its placeholder until the package information is delivered through the event
    // loop, so the final text is checked after this wait.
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
    // The scale is the smallest of 1, width / 736 and height / content height. The last row is
    // wide enough, so its height decides: about a quarter, computed from the rounded pixel height
    // to match exactly.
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
        // Declared before the host that points to it, so it is destroyed after the host.
        const AppTheme theme = buildAppTheme(brightness);
        QWidget host;
        attachAppTheme(&host, &theme);
        auto* page
            = new HomePage(std::make_shared<FakePackageInfo>(QStringLiteral("1.2.0"), 34), &host);
        (new QVBoxLayout(&host))->addWidget(page);
        host.resize(900, 700);
        // Runs the layout at once, since the host is never shown and the page needs its final size
        // for the grab.
        host.layout()->activate();

        const QImage shot = page->grab().toImage();
        // In the light theme the first image is expected in the dark scheme's surface colour, in
        // the dark theme in that theme's own primary.
        const QColor expected = brightness == Brightness::dark
            ? theme.colorScheme.primary
            : AppColorScheme::fromSeed(Brightness::dark).surface;
        const QPoint eagle = page->tileImageRect(0).center().toPoint();
        EXPECT_TRUE(near(shot.pixelColor(eagle), expected))
            << describe(shot.pixelColor(eagle)) << " vs " << describe(expected);
        const QPoint badge = page->tileImageRect(1).center().toPoint();
        EXPECT_TRUE(near(shot.pixelColor(badge), emblemCentre, 12))
            << describe(shot.pixelColor(badge)) << " vs " << describe(emblemCentre);
        // The tiles are 86.4 high images at full scale.
        EXPECT_NEAR(page->tileImageRect(0).height(), 86.4, 0.01);
    }
}

} // namespace

// A screen reader finds what the page paints: the title, the version, and each tile's
// picture and caption by name, each where it is drawn.
TEST(HomePage, ScreenReadersFindTheTilesPicturesAndCaptions)
{
    HomePage page(std::make_shared<FakePackageInfo>(QStringLiteral("1.2.0"), 34));
    page.resize(900, 700);
    // Has to come before the children are listed: until then the version line carries the
    // placeholder text.
    ASSERT_TRUE(test::waitFor([&] { return page.version().has_value(); }));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&page);
    ASSERT_TRUE(iface);
    struct Part
    {
        QAccessible::Role role;
        QString name;
        QRect rect;
    };
    // Copies role, name and rectangle of each child, so the searches below work on plain values.
    QList<Part> parts;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        ASSERT_TRUE(child && child->isValid());
        // Parent and index have to lead back to the same place, since assistive tools move through
        // the tree in both directions.
        EXPECT_EQ(child->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(child), i);
        parts.append({child->role(), child->text(QAccessible::Name), child->rect()});
    }
    // Searches by role as well as name, because a tile's picture and its caption share one name.
    const auto find = [&](QAccessible::Role role, const QString& name) -> std::optional<Part> {
        for (const Part& p : parts) {
            if (p.role == role && p.name == name)
                return p;
        }
        return std::nullopt;
    };
    EXPECT_TRUE(find(QAccessible::StaticText, QStringLiteral("Veloran")));
    EXPECT_TRUE(find(QAccessible::StaticText, QStringLiteral("Ver. 1.2.0+34")));
    // Accessible rectangles are in screen coordinates, so the page's own rectangle is mapped to
    // the screen before comparing.
    const QRect pageOnScreen(page.mapToGlobal(QPoint()), page.size());
    for (int tile = 0; tile < 2; ++tile) {
        const QString name = tile == 0 ? QStringLiteral("Orvanta") : QStringLiteral("Lumenhall");
        const std::optional<Part> picture = find(QAccessible::Graphic, name);
        const std::optional<Part> caption = find(QAccessible::StaticText, name);
        ASSERT_TRUE(picture && caption) << name.toStdString();
        // toAlignedRect rounds outwards to the smallest whole-pixel rectangle that contains the
        // painted one; the accessible rectangle must be rounded the same way.
        const QRect drawn = page.tileImageRect(tile).toAlignedRect();
        EXPECT_EQ(picture->rect, QRect(page.mapToGlobal(drawn.topLeft()), drawn.size()));
        EXPECT_TRUE(pageOnScreen.contains(caption->rect)) << name.toStdString();
        // Compares the top edges only: the caption starts lower than the picture does.
        EXPECT_GT(caption->rect.top(), picture->rect.top()) << name.toStdString();
        // Pointing at the picture finds it.
        QAccessibleInterface* hit
            = iface->childAt(picture->rect.center().x(), picture->rect.center().y());
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->role(), QAccessible::Graphic);
        EXPECT_EQ(hit->text(QAccessible::Name), name);
    }
}
