// The web navigation popover as the running application has it: opened by its shortcuts over a
// real web page in the Resources hub, searching the page through its bridge.

#include "app/about/widgets/about_app_dialog.h"
#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/reader/widgets/pdf_distribution_selector.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/widgets/web_search_result_list.h"
#include "app/web_pages/widgets/web_search_tab.h"
#include "app/web_pages/widgets/web_view_navigation_bottom_bar.h"
#include "app/web_pages/widgets/web_view_navigation_popover_body.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/search_result_tile.h"
#include "engine/async.h"
#include "support/wait.h"
#include "web_shell_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <QWindow>

using namespace veloran;
using namespace veloran::test;

namespace {

constexpr Qt::KeyboardModifiers control = Qt::MetaModifier;
constexpr Qt::KeyboardModifiers command = Qt::ControlModifier;
constexpr int chordMatches = 41;

const QString marksScript = QStringLiteral(
    "(() => { const marks = Array.from(document.querySelectorAll('veloran-highlight'));"
    " return [marks.length, marks.findIndex(m => m.hasAttribute('data-veloran-current'))]; })()");

class WebViewNavigationPopoverShellTest : public WebShellFixture
{
protected:
    WebViewNavigationPopoverBody* popover() const
    {
        return harness->app->findChild<WebViewNavigationPopoverBody*>();
    }

    bool waitForPopover(bool open)
    {
        return waitFor([&] { return (popover() != nullptr) == open; }, waitLimitMs);
    }

    // The page's marks: how many, and which one is the current match (-1: none).
    std::pair<int, int> marks(EmbeddedWebViewPage* web)
    {
        const QVariantList values = evaluate(web, marksScript).toList();
        if (values.size() != 2)
            return {-1, -1};
        return {values[0].toInt(), values[1].toInt()};
    }

    SearchResultTile* selectedTile() const
    {
        for (QWidget* row : popover()->searchTab()->list()->rowWidgets()) {
            auto* tile = qobject_cast<SearchResultTile*>(row);
            if (tile && tile->isSelected())
                return tile;
        }
        return nullptr;
    }

    // The current match is `index` in the bridge, in the page and in the list.
    bool currentIs(EmbeddedWebViewPage* web, int index)
    {
        return waitFor(
            [&] {
                SearchResultTile* tile = selectedTile();
                return web->navigation()->currentMatchIndex() == index && tile
                    && tile->property("matchIndex").toInt() == index
                    && marks(web) == std::pair {chordMatches, index};
            },
            waitLimitMs);
    }

    // A wheel turn as the window system delivers it: to the window, at a window point.
    void wheelAt(QPoint windowPoint, QPoint angleDelta, QPoint pixelDelta = {})
    {
        QWindow* window = harness->app->windowHandle();
        QWheelEvent event(windowPoint, window->mapToGlobal(QPointF(windowPoint)), pixelDelta,
            angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &event);
    }

    int scrollY(EmbeddedWebViewPage* web)
    {
        return evaluate(web, QStringLiteral("Math.round(window.scrollY)")).toInt();
    }
};

} // namespace

TEST_F(WebViewNavigationPopoverShellTest, SearchesThePageAndMovesTheCurrentMatch)
{
    start();
    EmbeddedWebViewPage* web = showBridgedPage(lumenhall);
    ASSERT_TRUE(web);
    AppBarButton* button = harness->shell->webViewNavigationButton();
    EXPECT_TRUE(button->isVisible());

    // Control+N opens the popover under the Web View Navigation button, its field focused.
    ASSERT_TRUE(harness->press(Qt::Key_N, control));
    ASSERT_TRUE(waitForPopover(true));
    WebSearchTab* tab = popover()->searchTab();
    QLineEdit* field = tab->field()->lineEdit();
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, waitLimitMs));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search Web Page"));
    const QRect anchor(button->mapToGlobal(QPoint()), button->size());
    EXPECT_GE(popover()->mapToGlobal(QPoint()).y(), anchor.bottom()) << "below the button";

    QTest::keyClicks(field, QStringLiteral("chord"));
    ASSERT_TRUE(waitFor(
        [&] { return tab->field()->counterText() == QStringLiteral("1 / 41"); }, waitLimitMs))
        << tab->field()->counterText().toStdString();
    ASSERT_TRUE(currentIs(web, 0));
    EXPECT_FALSE(tab->field()->options().previousEnabled.value_or(true));
    EXPECT_TRUE(tab->field()->options().nextEnabled.value_or(false));
    // The rows show the page's text around each match.
    auto* first = qobject_cast<SearchResultTile*>(tab->list()->rowWidgets().value(0));
    ASSERT_TRUE(first);
    QString shown;
    for (const TextSpan& span : first->textView()->spans())
        shown += span.text;
    EXPECT_EQ(shown, QStringLiteral("Verse 1: the chord number 1 rings."));

    // Next, Previous and a tap move the current match in the bridge, the page and the list.
    tab->field()->nextButton()->click();
    ASSERT_TRUE(currentIs(web, 1));
    tab->field()->previousButton()->click();
    ASSERT_TRUE(currentIs(web, 0));
    auto* third = qobject_cast<SearchResultTile*>(tab->list()->rowWidgets().value(2));
    ASSERT_TRUE(third);
    QTest::mouseClick(third, Qt::LeftButton, {}, third->rect().center());
    ASSERT_TRUE(currentIs(web, 2));

    // The last match lies far below: the list scrolls to it.
    const auto* matches = &web->navigation()->matches();
    web->navigation()->goToMatch(chordMatches - 1);
    ASSERT_TRUE(currentIs(web, chordMatches - 1));
    EXPECT_GT(tab->list()->scrollOffset(), 0);
    EXPECT_FALSE(tab->field()->options().nextEnabled.value_or(true));

    // Escape in the field closes the popover; the search stays in the page.
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(waitForPopover(false));
    EXPECT_EQ(web->navigation()->query(), QStringLiteral("chord"));

    // The search-field shortcut opens it again on the same search, without a new one.
    ASSERT_TRUE(harness->press(Qt::Key_F, command));
    ASSERT_TRUE(waitForPopover(true));
    EXPECT_EQ(popover()->searchTab()->field()->text(), QStringLiteral("chord"));
    ASSERT_TRUE(waitFor(
        [&] { return popover()->searchTab()->field()->counterText() == QStringLiteral("41 / 41"); },
        waitLimitMs));
    EXPECT_EQ(&web->navigation()->matches(), matches);
    EXPECT_EQ(web->navigation()->currentMatchIndex(), chordMatches - 1);

    // Its own shortcut closes it (once the field has given up the keyboard: typing keeps Super+N).
    popover()->searchTab()->field()->lineEdit()->clearFocus();
    ASSERT_TRUE(harness->press(Qt::Key_N, control));
    ASSERT_TRUE(waitForPopover(false));
}

TEST_F(WebViewNavigationPopoverShellTest, FollowsTheDarkTheme)
{
    start(ThemeMode::dark);
    EmbeddedWebViewPage* web = showBridgedPage(lumenhall);
    ASSERT_TRUE(web);
    ASSERT_TRUE(harness->press(Qt::Key_F, command));
    ASSERT_TRUE(waitForPopover(true));
    WebSearchTab* tab = popover()->searchTab();
    ASSERT_EQ(appThemeOf(tab).brightness(), Brightness::dark);
    tab->field()->setText(QStringLiteral("chord"));
    ASSERT_TRUE(waitFor(
        [&] { return tab->field()->counterText() == QStringLiteral("1 / 41"); }, waitLimitMs));
    ASSERT_TRUE(currentIs(web, 0));
}

TEST_F(WebViewNavigationPopoverShellTest, TheWebActionsFollowThePageShownAndThePopover)
{
    start();
    const QList<AppAction> shellActions {
        AppAction::webViewNavigation, AppAction::webSearchField, AppAction::webMagnifyingGlass};
    const auto shellAnswers = [&](bool expected) {
        for (AppAction action : shellActions) {
            if (answered(action) != expected)
                return false;
        }
        return harness->shell->webViewNavigationButton()->isVisible() == expected;
    };

    struct Case
    {
        const char* name;
        int location;
        bool bridged;
    };
    const Case withoutBridge[] = {
        {"home", 0, false},
        {"a page without a web view", quorvel, false},
        {"settings", 9, false},
    };
    for (const Case& c : withoutBridge) {
        SCOPED_TRACE(c.name);
        harness->shell->controller().history().navigateTo(c.location);
        ASSERT_TRUE(waitFor([&] { return harness->location() == c.location; }, waitLimitMs));
        ShellHarness::settle();
        EXPECT_TRUE(shellAnswers(false));
        EXPECT_FALSE(harness->press(Qt::Key_N, control));
        EXPECT_FALSE(popover());
    }

    // A page whose script is not ready: the shell has its bridge, the popover offers nothing.
    harness->shell->controller().history().navigateTo(classroom);
    ASSERT_TRUE(waitFor([&] { return shellAnswers(true); }, longWaitLimitMs));
    EXPECT_FALSE(webPage(classroom)->navigation()->isReady());
    ASSERT_TRUE(harness->press(Qt::Key_N, control));
    ASSERT_TRUE(waitForPopover(true));
    {
        WebViewNavigationBottomBar* bar = popover()->bottomBar();
        // The document bar's layout selector has a place of its size, so both bars line up.
        const auto* place
            = bar->findChild<QWidget*>(QStringLiteral("webDistributionSelectorPlace"));
        ASSERT_TRUE(place);
        EXPECT_EQ(place->size(), PdfDistributionSelector().sizeHint());
        for (AppAction action :
            {AppAction::webZoomIn, AppAction::webZoomOut, AppAction::webFirstPage,
                AppAction::webPreviousPage, AppAction::webNextPage, AppAction::webLastPage}) {
            SCOPED_TRACE(int(action));
            EXPECT_FALSE(bar->button(action)->isEnabled());
            EXPECT_FALSE(bar->actions().count(action));
        }
        WebSearchTab* tab = popover()->searchTab();
        EXPECT_FALSE(tab->field()->lineEdit()->isEnabled());
        EXPECT_TRUE(tab->unavailableNote()->isVisible());
        EXPECT_EQ(tab->unavailableNote()->text(),
            QStringLiteral("Search becomes available once the page loads."));
    }
    EXPECT_FALSE(answered(AppAction::webMagnifyingGlass)) << "the shell's map is under the popover";
    ASSERT_TRUE(harness->press(Qt::Key_N, control));
    ASSERT_TRUE(waitForPopover(false));

    // A bridged page at its top, at zoom 1.
    EmbeddedWebViewPage* web = showBridgedPage(lumenhall);
    ASSERT_TRUE(web);
    EXPECT_TRUE(shellAnswers(true));
    ASSERT_TRUE(harness->press(Qt::Key_F, command));
    ASSERT_TRUE(waitForPopover(true));
    WebViewNavigationBottomBar* bar = popover()->bottomBar();
    // The script measures the page again once its view is laid out on screen.
    ASSERT_TRUE(waitFor(
        [&] { return web->navigation()->atTop() && !web->navigation()->atEnd(); }, waitLimitMs));
    ASSERT_TRUE(
        waitFor([&] { return bar->button(AppAction::webNextPage)->isEnabled(); }, waitLimitMs));
    struct Enabled
    {
        AppAction action;
        bool enabled;
    };
    for (const Enabled& e :
        {Enabled {AppAction::webZoomIn, true}, Enabled {AppAction::webZoomOut, false},
            Enabled {AppAction::webFirstPage, false}, Enabled {AppAction::webPreviousPage, false},
            Enabled {AppAction::webNextPage, true}, Enabled {AppAction::webLastPage, true}}) {
        SCOPED_TRACE(int(e.action));
        EXPECT_EQ(bar->button(e.action)->isEnabled(), e.enabled);
        EXPECT_EQ(answered(e.action), e.enabled);
    }
    EXPECT_TRUE(answered(AppAction::webViewNavigation)) << "the popover's own";
    EXPECT_FALSE(answered(AppAction::webMagnifyingGlass));

    // The bar pages and zooms the page.
    bar->button(AppAction::webLastPage)->click();
    ASSERT_TRUE(waitFor([&] { return web->navigation()->atEnd(); }, waitLimitMs));
    ASSERT_TRUE(
        waitFor([&] { return !bar->button(AppAction::webLastPage)->isEnabled(); }, waitLimitMs));
    EXPECT_TRUE(bar->button(AppAction::webFirstPage)->isEnabled());
    awaitTask(web->zoomTarget()->setZoom(2.99), waitLimitMs);
    ASSERT_TRUE(
        waitFor([&] { return bar->button(AppAction::webZoomIn)->isEnabled(); }, waitLimitMs));
    bar->button(AppAction::webZoomIn)->click();
    ASSERT_TRUE(waitFor([&] { return web->zoomTarget()->zoom() == 3.0; }, waitLimitMs));
    ASSERT_TRUE(waitFor([&] { return !answered(AppAction::webZoomIn); }, waitLimitMs));
    EXPECT_FALSE(bar->button(AppAction::webZoomIn)->isEnabled());
    EXPECT_DOUBLE_EQ(web->webView()->zoomFactor(), 3.0);

    // Home while it is open: the popover closes with Escape, the web actions are gone.
    QTest::keyClick(popover()->searchTab()->field()->lineEdit(), Qt::Key_Escape);
    ASSERT_TRUE(waitForPopover(false));
    harness->shell->controller().history().navigateTo(0);
    ASSERT_TRUE(waitFor([&] { return shellAnswers(false); }, waitLimitMs));
}

// A page covered by a popover or a dialog still scrolls under the wheel (its clicks stay with
// the barrier); closing the popover gives the keys back to the page.
TEST_F(WebViewNavigationPopoverShellTest, TheCoveredPageScrollsAndGetsTheKeysBack)
{
    start();
    EmbeddedWebViewPage* web = showBridgedPage(lumenhall);
    ASSERT_TRUE(web);
    auto* view = web->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    QWidget* window = harness->app.get();
    // Low on the page's left: outside the popover's panel, which hangs from the app bar's right.
    const QPoint overPage = view->mapTo(window, QPoint(40, view->height() - 40));
    ASSERT_EQ(scrollY(web), 0);

    view->setFocus(Qt::MouseFocusReason);
    QWidget* pageFocus = QApplication::focusWidget();
    ASSERT_TRUE(pageFocus == view || view->isAncestorOf(pageFocus));

    AppBarButton* button = harness->shell->webViewNavigationButton();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitForPopover(true));
    ASSERT_FALSE(
        popover()->geometry().contains(popover()->parentWidget()->mapFrom(window, overPage)));

    // Notched wheels and touchpads both reach the page below the barrier.
    wheelAt(overPage, QPoint(0, -120));
    ASSERT_TRUE(waitFor([&] { return scrollY(web) > 0; }, waitLimitMs))
        << "the wheel scrolls the covered page";
    const int afterNotch = scrollY(web);
    wheelAt(overPage, QPoint(0, -60), QPoint(0, -90));
    ASSERT_TRUE(waitFor([&] { return scrollY(web) > afterNotch; }, waitLimitMs));
    EXPECT_NE(popover(), nullptr) << "scrolling does not close the popover";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitForPopover(false));
    EXPECT_EQ(QApplication::focusWidget(), pageFocus) << "the page has the keys again";

    // A dialog's scrim lets the wheel through as well.
    detach(showAboutAppDialog(harness->shell));
    ASSERT_TRUE(waitFor(
        [&] { return harness->app->findChild<AboutAppDialog*>() != nullptr; }, waitLimitMs));
    const int beforeDialogWheel = scrollY(web);
    wheelAt(overPage, QPoint(0, -120));
    ASSERT_TRUE(waitFor([&] { return scrollY(web) > beforeDialogWheel; }, waitLimitMs));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // The glass toggle names the web page's action.
    EXPECT_EQ(harness->shell->magnifyingGlassButton()->action(), AppAction::webMagnifyingGlass);
    EXPECT_FALSE(harness->shell->magnifyingGlassButton()->isHidden());
}
