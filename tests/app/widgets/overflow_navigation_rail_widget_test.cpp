/*
 * Checks a navigation rail that moves the entries it has no room for into a menu behind a More
 * entry. The layout and width rules are first tested as plain calculations with exact pixel
 * values. A fixture then shows a real rail at heights chosen from the same numbers and drives it
 * by mouse and keyboard. Its counters follow the cover the rail acquires while its menu is open,
 * which must be released once for each opening, even when the rail is destroyed.
 */
#include "app/theme/typography.h"
#include "app/widgets/overflow_navigation_rail.h"
#include "app/widgets/overflow_navigation_rail_entry.h"
#include "app/widgets/overflow_navigation_rail_toggle.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace veloran {
namespace {

// Ten entries in the groups 0-1, 2-4, 5, 6-7, 8-9.
QList<OverflowNavigationRailDestination> tenEntries(const QString& longLabel = {})
{
    QList<OverflowNavigationRailDestination> list;
    for (int i = 0; i < 10; ++i) {
        OverflowNavigationRailDestination d;
        d.icon = railGlyphIcon(0xE873);
        d.selectedIcon = railGlyphIcon(0xE873, IconFill::filled);
        // Only entry 3 receives the long label; an empty argument leaves all ten with their
        // standard names.
        d.label = i == 3 && !longLabel.isEmpty() ? longLabel : QStringLiteral("Entry %1").arg(i);
        d.tooltip = d.label;
        // These four entries each bring a gap of 16 pixels above them. Entry 0 begins the first
        // group without one.
        d.startsGroup = i == 2 || i == 5 || i == 6 || i == 8;
        list.append(d);
    }
    return list;
}

TEST(RailLayout, Table)
{
    // The same group starts as in tenEntries(), so the numbers proved here hold for the fixture's
    // rail as well.
    const QList<bool> grouped {false, false, true, false, false, true, true, false, true, false};
    const QList<bool> plain(10, false);
    struct Case
    {
        const char* name;
        QList<bool> starts;
        qreal height;
        int visible;
        bool overflow;
        qreal moreOffset;
        qreal minimumHeight;
    };
    // At 563 the entries get 563 - 60 = 503 pixels, and More takes 44 of them, leaving 459. Eight
    // entries with three gaps need 8 x 44 + 3 x 16 = 400 and fit; the ninth with its gap would
    // need 460. The minimum height is 60 without overflow and 60 + 44 = 104 with More.
    const Case cases[] = {
        // 10 × 44 + 4 × 16 = 504 for the entries, 8 + 8 + 44 = 60 around them.
        {"all fit at 564", grouped, 564, 10, false, 8 + 504, 60},
        {"one pixel less overflows", grouped, 563, 8, true, 8 + 400, 104},
        {"room for three plus More keeps three", plain, 60 + 4 * 44, 3, true, 8 + 3 * 44, 104},
        {"a pixel less keeps two", plain, 60 + 4 * 44 - 1, 2, true, 8 + 2 * 44, 104},
        {"a group gap counts with its entry", grouped, 60 + 44 + 44 + 16 + 44 + 44, 3, true,
            8 + 44 + 44 + 60, 104},
        {"nothing fits", plain, 50, 0, true, 8, 104},
    };
    for (const Case& c : cases) {
        const RailLayout layout = RailLayout::compute(c.starts, 44, c.height);
        EXPECT_EQ(layout.visibleCount, c.visible) << c.name;
        EXPECT_EQ(layout.hasOverflow, c.overflow) << c.name;
        EXPECT_DOUBLE_EQ(layout.moreOffset, c.moreOffset) << c.name;
        EXPECT_DOUBLE_EQ(layout.minimumHeight, c.minimumHeight) << c.name;
    }
    // Safe-area insets move everything and take room.
    const RailLayout inset = RailLayout::compute(grouped, 44, 564 + 30, 20, 10);
    // The insets take 20 + 10 = 30 of the 594 pixels, which leaves exactly the 564 that fit
    // everything. Only the first inset, 20, shifts the offset.
    EXPECT_FALSE(inset.hasOverflow);
    EXPECT_DOUBLE_EQ(inset.moreOffset, 20 + 8 + 504);
}

// Holds a rail with ten entries beside an empty widget, and records the picks and covers the rail
// reports.
struct RailFixture : ::testing::Test
{
    RailFixture()
    {
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        rail = new OverflowNavigationRail(&host);
        layout->addWidget(rail);
        // The stretch gives this widget all the width the rail leaves, so there is a free area
        // beside the rail for the menu and for clicks outside it.
        layout->addWidget(new QWidget(&host), 1);
        rail->setDestinations(tenEntries());
        rail->setExpandLabel(QStringLiteral("Expand Menu"));
        rail->setCollapseLabel(QStringLiteral("Collapse Menu"));
        rail->setToggleTooltip(QStringLiteral("Expand Menu"));
        // The tests find the toggle button under this key as its object name.
        rail->setToggleKey(QStringLiteral("resources-hub-rail-toggle"));
        // Acquiring hands back the function that releases, so the difference between the two
        // counters is the number of covers still held.
        rail->setCoverAcquirer([this] {
            ++coverAcquired;
            return [this] { ++coverReleased; };
        });
        QObject::connect(rail, &OverflowNavigationRail::destinationSelected, rail,
            [this](int p) { picked.append(p); });
        // At 564 all ten entries just fit, so each test starts without overflow and one pixel less
        // brings More up.
        host.resize(600, 564);
        host.show();
        // Keyboard focus needs the active window; nothing activates it without a window manager.
        host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    // The event loop runs once so that the new size reaches the rail before the test reads its
    // layout.
    void setHeight(int h)
    {
        host.resize(600, h);
        QApplication::processEvents();
    }

    // The button exists even while everything fits; it is then merely hidden, so tests ask for its
    // visibility, not for null.
    QAbstractButton* more() const
    {
        return rail->findChild<QAbstractButton*>(QStringLiteral("overflow-navigation-rail-more"));
    }
    // Searched from the host, because the menu is placed beside the rail and not within it. The
    // result is null when no item with that position exists.
    QAbstractButton* menuItem(int position) const
    {
        return host.findChild<QAbstractButton*>(
            QStringLiteral("overflow-navigation-rail-menu-%1").arg(position));
    }
    QPoint moreCentre() const
    {
        // The icon's indicator, clear of the entry's edges.
        return QPoint(40, more()->height() / 2);
    }

    QWidget host;
    OverflowNavigationRail* rail = nullptr;
    QList<int> picked;
    int coverAcquired = 0;
    int coverReleased = 0;
};

TEST_F(RailFixture, MoreAppearsOnlyWhenEntriesDoNotFit)
{
    EXPECT_EQ(rail->height(), 564);
    EXPECT_FALSE(rail->layoutState().hasOverflow);
    EXPECT_FALSE(more()->isVisible());

    setHeight(563);
    EXPECT_TRUE(rail->layoutState().hasOverflow);
    EXPECT_TRUE(more()->isVisible());
    EXPECT_EQ(rail->layoutState().visibleCount, 8);

    // The height is 268. Less 60 for the surroundings and 44 for More, 164 remain: three entries
    // with one gap take 148, a fourth would make it 192.
    setHeight(60 + 16 + 4 * 44 + 16); // three entries (one starting a group) plus More
    EXPECT_EQ(rail->layoutState().visibleCount, 3);
    EXPECT_EQ(more()->geometry().top(), 8 + 3 * 44 + 16);
}

TEST_F(RailFixture, SelectionInsideTheMenuShowsMoreSelectedAndKeyboardOpeningFocusesIt)
{
    // At 300, 300 - 60 - 44 = 196 pixels remain. Four entries and a gap take 192, so entries 4 to
    // 9 go into the menu.
    setHeight(300);
    rail->setSelectedIndex(8);
    ASSERT_TRUE(rail->layoutState().hasOverflow);
    ASSERT_LT(rail->layoutState().visibleCount, 8);
    EXPECT_TRUE(static_cast<OverflowNavigationRailEntry*>(more())->isSelected());

    more()->setFocus();
    QTest::keyClick(more(), Qt::Key_Return);
    ASSERT_TRUE(rail->isMenuOpen());
    ASSERT_NE(menuItem(8), nullptr);
    // Opening by key moves the focus to the selected entry, not to the first one in the menu.
    EXPECT_TRUE(menuItem(8)->hasFocus());
    EXPECT_EQ(coverAcquired, 1);
    EXPECT_EQ(coverReleased, 0);

    QTest::keyClick(menuItem(8), Qt::Key_Down);
    EXPECT_TRUE(menuItem(9)->hasFocus());
    // Picking by key reports the position in the full list, closes the menu and releases the
    // cover.
    QTest::keyClick(menuItem(9), Qt::Key_Return);
    EXPECT_EQ(picked, QList<int> {9});
    EXPECT_FALSE(rail->isMenuOpen());
    EXPECT_EQ(coverReleased, 1);
}

TEST_F(RailFixture, PointerOpeningFocusesNothingAndMoreTogglesTheMenu)
{
    setHeight(300);
    QTest::mouseClick(more(), Qt::LeftButton, {}, moreCentre());
    ASSERT_TRUE(rail->isMenuOpen());
    // The visible entries come first, so their number is also the position of the first entry in
    // the menu.
    const int first = rail->layoutState().visibleCount;
    ASSERT_NE(menuItem(first), nullptr);
    EXPECT_FALSE(menuItem(first)->hasFocus());
    // The menu sits beside the rail at the More entry.
    EXPECT_EQ(menuItem(first)->parentWidget()->pos().x(), rail->width());

    // The press on More must not close the menu as an outside press and then open it again; the
    // acquire count staying at 1 shows that.
    QTest::mouseClick(more(), Qt::LeftButton, {}, moreCentre());
    EXPECT_FALSE(rail->isMenuOpen());
    EXPECT_EQ(coverAcquired, 1);
    EXPECT_EQ(coverReleased, 1);

    // A press outside the menu closes it as well.
    QTest::mouseClick(more(), Qt::LeftButton, {}, moreCentre());
    ASSERT_TRUE(rail->isMenuOpen());
    QWidget* filler = host.layout()->itemAt(1)->widget();
    // The rail is 80 wide, so this widget has 520 of the 600 pixels and the point lies inside it,
    // near the right edge.
    QTest::mousePress(filler, Qt::LeftButton, {}, QPoint(500, 250));
    QTest::mouseRelease(filler, Qt::LeftButton, {}, QPoint(500, 250));
    EXPECT_FALSE(rail->isMenuOpen());
    EXPECT_EQ(coverReleased, 2);
    // Neither opening nor closing the menu may count as a choice.
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(RailFixture, GrowingUntilAllFitClosesTheMenu)
{
    // Both 400 and the later 450 are below the 564 the entries need, while 700 is above it.
    setHeight(400);
    QTest::mouseClick(more(), Qt::LeftButton, {}, moreCentre());
    ASSERT_TRUE(rail->isMenuOpen());
    setHeight(450); // still overflowing: the menu stays
    EXPECT_TRUE(rail->isMenuOpen());
    setHeight(700);
    // A further pass delivers events the first one may have posted, in case the menu closes only
    // then.
    QApplication::processEvents();
    EXPECT_FALSE(rail->isMenuOpen());
    EXPECT_EQ(coverAcquired, 1);
    EXPECT_EQ(coverReleased, 1);
}

TEST_F(RailFixture, NewEntriesWhileOpenKeepTheMenuOpenAndCovered)
{
    setHeight(300);
    QTest::mouseClick(more(), Qt::LeftButton, {}, moreCentre());
    ASSERT_TRUE(rail->isMenuOpen());
    auto renamed = tenEntries();
    renamed[9].label = QStringLiteral("Renamed");
    rail->setDestinations(renamed);
    // Items of the old menu that wait for deferred deletion carry the same object names as the new
    // ones. Removing them makes sure the lookup below finds the new item.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(rail->isMenuOpen());
    EXPECT_EQ(menuItem(9)->text(), QStringLiteral("Renamed"));
    // Still exactly one cover held.
    EXPECT_EQ(coverAcquired - coverReleased, 1);
    rail->closeMenu();
    EXPECT_EQ(coverAcquired, coverReleased);
}

TEST_F(RailFixture, ClosingOnDestructionReleasesTheCover)
{
    setHeight(300);
    QTest::mouseClick(more(), Qt::LeftButton, {}, moreCentre());
    ASSERT_TRUE(rail->isMenuOpen());
    // The menu is still open here, so the release has to come from the destruction itself.
    delete rail;
    rail = nullptr;
    EXPECT_EQ(coverReleased, 1);
}

TEST_F(RailFixture, LowWindowKeepsTheToggleAndCutsTheTop)
{
    // With More the rail needs at least 104 pixels, so 24 are missing at this height.
    setHeight(80);
    auto* toggle
        = rail->findChild<NavigationRailToggleButton*>(QStringLiteral("resources-hub-rail-toggle"));
    ASSERT_NE(toggle, nullptr);
    // QRect::bottom() is one less than top plus height, hence the + 1. The toggle keeps its 8
    // pixels of space below.
    EXPECT_EQ(toggle->geometry().bottom() + 1, 80 - 8);
    // More normally starts at 8 when no entry is visible; the missing room pushes it further up.
    EXPECT_LT(more()->geometry().top(), 8);
}

TEST_F(RailFixture, ExtendedWidthFollowsTheLongestLabel)
{
    EXPECT_DOUBLE_EQ(rail->metrics().extendedWidth, 256);
    EXPECT_EQ(rail->width(), 80);

    const QString longLabel = QStringLiteral("A label far too long to fit the standard rail width");
    rail->setDestinations(tenEntries(longLabel));
    rail->setExtended(true);
    // The text is measured in the label's own font, and 80 + 8 + 1 = 89 pixels are added. The
    // metrics keep the fraction, while the widget's width is rounded up to whole pixels.
    const qreal expected = QFontMetricsF(typeScaleFont(TypeScale::labelMedium, rail->font()))
                               .horizontalAdvance(longLabel)
        + 80 + 8 + 1;
    // Makes sure the label really exceeds the standard width in the font at hand; otherwise the
    // next check would prove nothing.
    EXPECT_GT(expected, 256);
    EXPECT_DOUBLE_EQ(rail->metrics().extendedWidth, expected);
    // The width animates there; a slow machine may need more than the animation's time.
    EXPECT_TRUE(test::waitFor([&] { return rail->width() == int(std::ceil(expected)); }, 5000))
        << rail->width();

    auto* toggle
        = rail->findChild<NavigationRailToggleButton*>(QStringLiteral("resources-hub-rail-toggle"));
    EXPECT_EQ(toggle->label(), QStringLiteral("Collapse Menu"));
    EXPECT_EQ(toggle->glyph(), char32_t(0xF717));
    // The extended toggle shows its label, so the tooltip goes and returns only with the collapsed
    // rail.
    EXPECT_TRUE(toggle->toolTip().isEmpty());

    rail->setExtended(false);
    EXPECT_TRUE(test::waitFor([this] { return rail->width() == 80; }, 5000)) << rail->width();
    EXPECT_EQ(toggle->label(), QStringLiteral("Expand Menu"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Expand Menu"));
}

TEST(RailMetrics, WidthRule)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetricsF fm(font);
    const QString shortLabel = QStringLiteral("More");
    EXPECT_DOUBLE_EQ(RailMetrics::of({shortLabel}, font, true).extendedWidth, 256);
    // A label exactly at the limit keeps 256; one pixel wider widens the rail.
    QString label = QStringLiteral("W");
    // Adds letters while the text stays within 256 - 80 - 9 = 167 pixels. The result with its 89
    // extra pixels is at most 256.
    while (fm.horizontalAdvance(label + QLatin1Char('W')) <= 256 - 80 - 9)
        label += QLatin1Char('W');
    EXPECT_DOUBLE_EQ(RailMetrics::of({label}, font, true).extendedWidth, 256);
    // One more letter would already pass the limit, so two more surely do, and the width becomes
    // the text plus 89.
    const QString wider = label + QStringLiteral("WW");
    EXPECT_DOUBLE_EQ(
        RailMetrics::of({wider}, font, true).extendedWidth, fm.horizontalAdvance(wider) + 89);
}

TEST_F(RailFixture, FocusNodesFollowTheEntry)
{
    QList<QWidget*> reported;
    auto destinations = tenEntries();
    destinations[9].reportsFocusNode = true;
    QObject::connect(
        rail, &OverflowNavigationRail::focusNodeResolved, [&reported](int position, QWidget* node) {
            EXPECT_EQ(position, 9) << "only the entry that asks";
            reported.append(node);
        });
    // All ten entries fit at this height, so the node reported for entry 9 must be its own and not
    // More.
    rail->setDestinations(destinations);
    QApplication::processEvents();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_NE(reported[0], more());

    // Entry 9 is now in the menu, so More stands in for it as the place the focus can go.
    setHeight(300);
    QApplication::processEvents();
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[1], more());

    setHeight(310); // still in the menu: nothing new to report
    QApplication::processEvents();
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(RailFixture, PickingAVisibleEntry)
{
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : rail->findChildren<QAbstractButton*>()) {
        // Hidden buttons are left out, and the entry is recognised by its accessible name.
        if (b->isVisible() && b != more() && b->accessibleName() == QStringLiteral("Entry 2"))
            buttons.append(b);
    }
    ASSERT_EQ(buttons.size(), 1);
    // Counted from the bottom, 22 is the middle of the 44 pixels of the entry proper. Entry 2
    // starts a group, so half the button's height could be off by part of the gap.
    QTest::mouseClick(buttons[0], Qt::LeftButton, {}, QPoint(40, buttons[0]->height() - 22));
    EXPECT_EQ(picked, QList<int> {2});
}

} // namespace
} // namespace veloran
