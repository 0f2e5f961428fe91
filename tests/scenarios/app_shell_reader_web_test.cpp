// The document reader inside the composed window: real wheel events reach the real viewer, a
// document left and shown again is where it was, and a live theme change reaches every colour
// of the reader and of the lens over it.
#include "app/magnifier/magnifying_glass_session.h"
#include "app/magnifier/widgets/magnifying_glass.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/magnifier/widgets/pdf_magnifier_content.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/pdf_toolbar_history_tracker.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/resources_hub/widgets/resources_hub_rail.h"
#include "app/shell/destinations.h"
#include "app/theme/theme_controller.h"
#include "app/widgets/app_bar.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overflow_navigation_rail_entry.h"
#include "app/widgets/theme_transition.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/app_shell_harness.h"
#include "support/cached_handbook_shell.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <memory>

using namespace veloran;
using veloran::test::awaitTask;
using veloran::test::ShellHarness;

namespace {

constexpr int handbookTipKey = 6;

// The application with the handbook cached.
struct ShellWithHandbook : test::CachedHandbookShell
{
    // The controller of the document the page shows.
    PdfViewerController& controller() const { return *page()->holder()->controller(); }
    EmbeddedPdfViewPage* page() const { return h->shell->findChild<EmbeddedPdfViewPage*>(); }
    PdfViewerWidget* viewer() const
    {
        EmbeddedPdfViewPage* p = page();
        return p ? p->findChild<PdfViewerWidget*>() : nullptr;
    }

    void goToHandbook()
    {
        CachedHandbookShell::goToHandbook();
        ASSERT_TRUE(test::waitFor(
            [&] { return viewer() && viewer()->isVisible() && controller().isReady(); },
            test::waitLimitMs))
            << "page " << bool(page()) << ", viewer " << bool(viewer()) << ", shown "
            << (viewer() && viewer()->isVisible());
    }

    // A wheel event as the window system hands it to the window, at a point of the viewer:
    // the window finds the widget under it and every filter on the way sees it.
    void wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* port = viewer()->viewport();
        const QPointF at = QPointF(port->mapTo(h->app.get(), port->rect().center()));
        QWheelEvent event(at, h->app->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers,
            pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(h->app->windowHandle(), &event);
    }

    MagnifyingGlass* glass() const
    {
        MagnifyingGlassOverlay* overlay = h->shell->magnifyingGlass();
        return overlay ? overlay->glass() : nullptr;
    }
};

// The colour a link's tint gives over a white page.
QColor tintedWhite(Brightness brightness)
{
    const QColor tint = pdfLinkColor(buildAppTheme(brightness).colorScheme);
    const double a = tint.alphaF();
    const auto over = [a](int channel) { return qRound(255 * (1 - a) + channel * a); };
    return QColor(over(tint.red()), over(tint.green()), over(tint.blue()));
}

bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor pixelOf(QWidget* widget, QPointF at)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor((at * image.devicePixelRatio()).toPoint());
}

std::string describe(const QColor& color)
{
    return color.name().toStdString();
}

} // namespace

TEST(ShellReader, WheelEventsFromTheWindowScrollTheViewerByNotchesAndByTheFingersTravel)
{
    ShellWithHandbook s;
    s.goToHandbook();
    PdfViewerController& c = s.controller();
    const double zoom = c.zoom();
    struct Case
    {
        const char* name;
        QPoint pixels;
        QPoint angle;
        QPointF expectedPixels; // on screen
    };
    // A notch (120) scrolls 120 × 0.2 pixels for each of the desktop's three wheel lines; a
    // touchpad's pixels are the finger's travel.
    const Case cases[] = {
        {"one notch down", {}, {0, -120}, {0, 72}},
        {"three notches down", {}, {0, -360}, {0, 216}},
        {"a notch up", {}, {0, 120}, {0, -72}},
        {"a two-finger swipe", {0, -90}, {0, -108}, {0, 90}},
        {"a short swipe back", {0, 35}, {0, 42}, {0, -35}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        const QPointF before = c.visibleRect().topLeft();
        s.wheel(cs.pixels, cs.angle);
        const QPointF moved = (c.visibleRect().topLeft() - before) * zoom;
        EXPECT_NEAR(moved.x(), cs.expectedPixels.x(), 1e-6);
        EXPECT_NEAR(moved.y(), cs.expectedPixels.y(), 1e-6);
    }
}

TEST(ShellReader, ADocumentLeftAndShownAgainIsExactlyWhereItWas)
{
    ShellWithHandbook s;
    s.goToHandbook();
    PdfViewerController& c = s.controller();
    // Into the second page, well below its top, and zoomed in, all by real input.
    for (int i = 0; i < 4; ++i)
        s.wheel({}, {0, -120});
    s.wheel({0, -900}, {0, -1080});
    s.wheel({}, {0, 120}, Qt::ControlModifier);
    ASSERT_TRUE(test::waitFor([&] { return c.zoom() > c.coverScale() * 1.1; }, test::waitLimitMs));
    s.wheel({0, -57}, {0, -60});
    // The scroll bars that the zoom brought settle the view's size.
    ShellHarness::settle();
    QCoreApplication::processEvents();
    ASSERT_EQ(c.currentPageNumber(), 2);
    ASSERT_GT(c.visibleRect().top(), c.pageRect(1).top() + 50);
    const QRectF position = c.visibleRect();
    const double zoom = c.zoom();
    const QSizeF viewSize = c.viewSize();

    struct Away
    {
        const char* name;
        std::function<void()> leave;
    };
    const Away aways[] = {
        {"Home", [&] { s.h->chooseInSideMenu(homeDestinationIndex); }},
        {"Settings", [&] { s.h->chooseInSideMenu(settingsDestinationIndex); }},
        {"another Resources entry",
            [&] { EXPECT_TRUE(s.h->press(Qt::Key_U, Qt::MetaModifier | Qt::ShiftModifier)); }},
    };
    for (const Away& away : aways) {
        SCOPED_TRACE(away.name);
        away.leave();
        ASSERT_TRUE(test::waitFor([&] { return !s.viewer()->isVisible(); }, test::waitLimitMs));
        ASSERT_TRUE(test::waitFor([&] { return !c.params().renderingEnabled; }, test::waitLimitMs))
            << "the hidden panel stops rendering";
        s.goToHandbook();
        ASSERT_TRUE(test::waitFor([&] { return c.params().renderingEnabled; }, test::waitLimitMs));
        ShellHarness::settle();
        EXPECT_EQ(c.viewSize(), viewSize);
        EXPECT_EQ(c.visibleRect(), position);
        EXPECT_EQ(c.zoom(), zoom);
        EXPECT_EQ(c.currentPageNumber(), 2);
    }
    // And the real input still moves it from there, once the side menu has slid away.
    QWidget* port = s.viewer()->viewport();
    ASSERT_TRUE(test::waitFor(
        [&] {
            return s.h->app->childAt(port->mapTo(s.h->app.get(), port->rect().center())) == port;
        },
        test::waitLimitMs));
    s.wheel({}, {0, -120});
    EXPECT_NEAR((c.visibleRect().top() - position.top()) * zoom, 72, 1e-6);
}

// The page history records where a scroll stops once it has stayed there a moment; Back
// pressed sooner still starts from there, and the toolbar follows each record.
TEST(ShellReader, BackRightAfterAScrollReturnsToThePageBeforeIt)
{
    ShellWithHandbook s;
    s.goToHandbook();
    PdfViewerController& c = s.controller();
    const PdfToolbarHistoryTracker& pages
        = s.h->shell->controller().pdfHistory(PdfDocumentType::handbook);
    ASSERT_TRUE(test::waitFor(
        [&] { return pages.history().pages() == QList<int> {1}; }, test::waitLimitMs));
    AppBarButton* back = s.h->shell->appBar()->backButton();
    AppBarButton* forward = s.h->shell->appBar()->forwardButton();
    const auto swipeDownTo = [&](int page) {
        for (int i = 0; i < 40 && c.currentPageNumber().value_or(0) < page; ++i)
            s.wheel({0, -300}, {0, -360});
    };

    struct Way
    {
        const char* name;
        std::function<void()> goBack;
    };
    const Way ways[] = {
        {"the Back button", [&] { QTest::mouseClick(back, Qt::LeftButton); }},
        {"the Back shortcut", [&] { EXPECT_TRUE(s.h->press(Qt::Key_Left, Qt::ControlModifier)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        swipeDownTo(3);
        const int reached = c.currentPageNumber().value_or(0);
        ASSERT_GE(reached, 3);
        ASSERT_TRUE(back->isEnabled());
        way.goBack();
        ASSERT_TRUE(test::waitFor([&] { return c.currentPageNumber() == 1; }, test::waitLimitMs));
        EXPECT_EQ(s.h->location(), test::CachedHandbookShell::handbookLocation)
            << "the document's history is walked, not the destinations";
        EXPECT_EQ(pages.history().pages(), (QList<int> {1, reached}));
        EXPECT_TRUE(test::waitFor([&] { return forward->isEnabled(); }, test::waitLimitMs));
    }

    // A scroll from there, left to settle, ends the forward entries: Forward goes grey and
    // Back leads to page 1 again.
    swipeDownTo(2);
    const int stopped = c.currentPageNumber().value_or(0);
    ASSERT_TRUE(test::waitFor([&] { return !forward->isEnabled(); }, test::waitLimitMs));
    EXPECT_EQ(pages.history().pages(), (QList<int> {1, stopped}));
    EXPECT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(test::waitFor([&] { return c.currentPageNumber() == 1; }, test::waitLimitMs));
}

// However the document becomes the shown content (its shortcut, even from a search field being
// typed in; Home and then the side menu; the hub's rail), the keyboard works in it at once; a
// popover that closes hands it back, also when nothing had the focus before it opened.
TEST(ShellReader, TheDocumentShownTakesTheKeyboardByEveryRoute)
{
    ShellWithHandbook s;
    AppShell& shell = *s.h->shell;
    QWidget* window = s.h->app.get();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitLimitMs));
    Navigator* navigator = Navigator::maybeOf(&shell);
    ASSERT_NE(navigator, nullptr);

    // Keys as the window system hands them to the window: the dispatcher, then the focus.
    const auto type = [&](Qt::Key key) { QTest::keyClick(window->windowHandle(), key); };
    const auto keysReachTheDocument = [&](const char* route) {
        SCOPED_TRACE(route);
        EXPECT_TRUE(test::waitFor([&] { return s.viewer() && s.viewer()->hasFocus(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "no focus");
        EXPECT_TRUE(test::waitFor([&] { return s.controller().isReady(); }));
        type(Qt::Key_Home);
        EXPECT_TRUE(test::waitFor([&] {
            return !s.holder().navigationInFlight()
                && s.controller().currentPageNumber().value_or(0) == 1;
        }));
        type(Qt::Key_PageDown);
        EXPECT_TRUE(test::waitFor([&] {
            return !s.holder().navigationInFlight()
                && s.controller().currentPageNumber().value_or(0) == 2;
        }));
    };

    // The Settings search field keeps the keys while it is shown; the shortcut leaves it behind.
    s.h->chooseInSideMenu(settingsDestinationIndex);
    auto* settings = shell.page(settingsDestinationIndex)->findChild<AppSearchField*>();
    ASSERT_NE(settings, nullptr);
    settings->lineEdit()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(settings->lineEdit(), QStringLiteral("zoo"));
    s.goToHandbook();
    keysReachTheDocument("the shortcut");

    for (const bool focusedBefore : {true, false}) {
        SCOPED_TRACE(focusedBefore ? "the document had the focus" : "nothing had it");
        if (!focusedBefore && QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        QTest::mouseClick(shell.pdfNavigationButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([&] { return navigator->routes().size() == 2; }));
        type(Qt::Key_Escape);
        ASSERT_TRUE(test::waitFor([&] { return navigator->routes().size() == 1; }));
        keysReachTheDocument("a popover closed");
    }

    EXPECT_TRUE(s.h->press(Qt::Key_H, Qt::MetaModifier));
    ASSERT_EQ(s.h->location(), homeDestinationIndex);
    s.h->chooseInSideMenu(resourcesDestinationIndex);
    ASSERT_EQ(s.h->location(), test::CachedHandbookShell::handbookLocation);
    keysReachTheDocument("the side menu");

    auto* hub = qobject_cast<ResourcesHubPage*>(shell.page(resourcesDestinationIndex));
    ASSERT_NE(hub, nullptr);
    const auto railEntry = [&](const QString& label) -> OverflowNavigationRailEntry* {
        for (auto* entry : hub->rail()->findChildren<OverflowNavigationRailEntry*>()) {
            if (entry->label() == label && entry->isVisible())
                return entry;
        }
        return nullptr;
    };
    for (const QString& label : {QStringLiteral("Support"), QStringLiteral("Brindlebook")}) {
        OverflowNavigationRailEntry* entry = railEntry(label);
        ASSERT_NE(entry, nullptr) << label.toStdString();
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(40, entry->height() - 22));
    }
    ASSERT_EQ(s.h->location(), test::CachedHandbookShell::handbookLocation);
    keysReachTheDocument("the rail");
}

TEST(ShellReader, ALiveThemeChangeRetintsThePageSurfaceTheLinksAndTheLens)
{
    ShellWithHandbook s;
    s.goToHandbook();
    PdfViewerController& c = s.controller();
    // The web link of the first page, a point of its tint clear of the text under it.
    const QPointF linkPoint = c.pageSpaceToDocument(0, QRectF(312, 588.5, 40, 1)).center();
    ASSERT_TRUE(
        test::waitFor([&] { return c.document()->cachedLinks(0) != nullptr; }, test::waitLimitMs));
    awaitTask(c.setZoom(linkPoint, c.zoom()));
    const QPointF inViewer = c.documentToWidget(linkPoint);
    // The lens's tip on the same point.
    QWidget* panels = s.h->shell->findChild<QWidget*>(QStringLiteral("resourcesPanels"));
    ASSERT_TRUE(panels);
    const QPointF inWindow
        = QPointF(s.viewer()->viewport()->mapTo(s.h->app.get(), QPoint())) + inViewer;
    const QPointF areaCorner = QPointF(panels->mapTo(s.h->app.get(), QPoint()));
    MagnifyingGlassSession::setTip(handbookTipKey, inWindow - areaCorner);
    ASSERT_TRUE(s.h->press(Qt::Key_L, Qt::MetaModifier));
    ASSERT_TRUE(s.glass());
    auto* lens = qobject_cast<PdfMagnifierContent*>(s.glass()->content());
    ASSERT_TRUE(lens);
    const QPointF lensCentre = QRectF(lens->rect()).center();

    const auto viewerInk = [&] { return pixelOf(s.viewer()->viewport(), inViewer); };
    const auto lensInk = [&] { return pixelOf(lens, lensCentre); };
    const auto surface = [&] {
        QImage image(s.page()->size(), QImage::Format_ARGB32);
        s.page()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };

    for (const Brightness brightness : {Brightness::light, Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
        if (brightness != s.h->app->brightness())
            awaitTask(s.h->app->themeController()->setDarkMode(brightness == Brightness::dark));
        ASSERT_EQ(s.h->app->brightness(), brightness);
        // At once: no visibility change, no move of the view or of the lens in between.
        ShellHarness::settle();
        EXPECT_EQ(surface(), buildAppTheme(brightness).colorScheme.surface);
        const QColor expected = tintedWhite(brightness);
        QColor seen;
        EXPECT_TRUE(
            test::waitFor([&] { return near(seen = viewerInk(), expected); }, test::waitLimitMs))
            << "the viewer's link tint is " << describe(seen) << ", not " << describe(expected);
        EXPECT_TRUE(test::waitFor(
            [&] { return !lens->tiles().isEmpty() && near(seen = lensInk(), expected); },
            test::waitLimitMs))
            << "the lens's link tint is " << describe(seen) << ", not " << describe(expected)
            << "; tiles " << lens->tiles().size() << ", passes " << lens->passCount()
            << ", rendered " << lens->renderedTileCount();
        ASSERT_TRUE(s.glass()) << "the glass stays open";
        EXPECT_EQ(s.glass()->content(), lens);
    }
    EXPECT_FALSE(near(tintedWhite(Brightness::light), tintedWhite(Brightness::dark), 4))
        << "the two tints tell the themes apart";
}
