// The web Search tab over a real page bridged as an embedded page bridges it.

#include "app/shortcuts/focus_request.h"
#include "app/web_pages/widgets/web_search_result_list.h"
#include "app/web_pages/widgets/web_search_tab.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/search_result_tile.h"
#include "support/bridged_web_page.h"
#include "support/navigator_window.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace veloran;
using namespace veloran::test;

namespace {

class WebSearchTabTest : public ::testing::Test
{
protected:
    WebSearchTabTest()
    {
        EXPECT_TRUE(web.loadFixture(QStringLiteral("chords.html")));
        tab = new WebSearchTab(web.navigation.get(), &focusRequest, window.shell);
        auto* layout = new QVBoxLayout(window.shell);
        layout->addWidget(tab);
        window.resize({640, 420});
        EXPECT_TRUE(window.showActive());
    }

    AppSearchField* field() const { return tab->field(); }
    bool counterIs(const QString& text)
    {
        return waitFor([&] { return field()->counterText() == text; }, waitLimitMs);
    }
    // The row of match `index` lies wholly in view.
    bool rowInView(int index) const
    {
        QWidget* row = tab->list()->rowWidgets().value(index);
        return row && row->isVisible() && tab->list()->viewport()->rect().contains(row->geometry());
    }

    BridgedWebPage web;
    FocusRequest focusRequest;
    NavigatorWindow window;
    WebSearchTab* tab = nullptr;
};

} // namespace

TEST_F(WebSearchTabTest, BlankQueriesListNothingAndTheListFollowsTheCurrentMatch)
{
    struct Case
    {
        const char* query;
        std::optional<int> resultCount;
        int rows;
    };
    const Case cases[] = {
        {"   ", std::nullopt, 0},
        {"no such words", 0, 0},
        {"chord", 41, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        field()->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(web.navigation->query().trimmed(), QString::fromUtf8(c.query).trimmed());
        ASSERT_TRUE(waitFor(
            [&] {
                return !web.navigation->isLoadingText()
                    && field()->options().resultCount == c.resultCount;
            },
            waitLimitMs));
        // The rows in view are measured (more only as the list comes near them).
        ASSERT_TRUE(waitFor(
            [&] {
                return tab->extents().rowCount() == c.rows && !tab->isMeasuring()
                    && (c.rows == 0) == (tab->extents().measuredCount() == 0);
            },
            waitLimitMs));
        EXPECT_EQ(tab->list()->rowWidgets().isEmpty(), c.rows == 0);
    }
    EXPECT_FALSE(tab->progressBar()->isVisible());
    EXPECT_TRUE(counterIs(QStringLiteral("1 / 41")));

    // A match far below: the list scrolls until its row is wholly in view, and it is selected.
    EXPECT_FALSE(rowInView(30));
    web.navigation->goToMatch(30);
    ASSERT_TRUE(waitFor([&] { return rowInView(30) && !tab->list()->isAnimating(); }, waitLimitMs));
    auto* tile = qobject_cast<SearchResultTile*>(tab->list()->rowWidgets().value(30));
    ASSERT_TRUE(tile);
    EXPECT_TRUE(waitFor([&] { return tile->isSelected(); }, waitLimitMs));
    // Back to the first: the list scrolls up again.
    EXPECT_TRUE(field()->options().previousEnabled.value_or(false));
    web.navigation->goToMatch(0);
    ASSERT_TRUE(
        waitFor([&] { return rowInView(0) && tab->list()->scrollOffset() == 0; }, waitLimitMs));

    // Clear Search empties the search and gives the field the keyboard again.
    field()->lineEdit()->clearFocus();
    field()->clearButton()->click();
    ASSERT_TRUE(waitFor([&] { return web.navigation->matches().isEmpty(); }, waitLimitMs));
    EXPECT_TRUE(web.navigation->query().isEmpty());
    EXPECT_TRUE(field()->lineEdit()->hasFocus());
}

TEST_F(WebSearchTabTest, AFocusRequestGivesTheFieldTheKeyboard)
{
    field()->lineEdit()->clearFocus();
    ASSERT_FALSE(field()->lineEdit()->hasFocus());
    focusRequest.request();
    ASSERT_TRUE(waitFor([&] { return field()->lineEdit()->hasFocus(); }, waitLimitMs));
    EXPECT_FALSE(focusRequest.pending()) << "consumed";
}

// With thousands of matches only the rows in view (and a screen below) are measured, and
// measuring stops there; the scroll range still spans every row, and a match far down is
// scrolled to when it becomes the current one.
TEST_F(WebSearchTabTest, ManyMatchesMeasureOnlyTheRowsShown)
{
    web.evaluateInPage(QStringLiteral("var extra = document.createElement('div');"
                                      "extra.innerHTML = '<p>chord</p>'.repeat(3000);"
                                      "document.body.appendChild(extra); true"));
    field()->setText(QStringLiteral("chord"));
    ASSERT_TRUE(waitFor(
        [&] { return !web.navigation->isLoadingText() && web.navigation->matches().size() > 3000; },
        waitLimitMs));
    const int count = int(web.navigation->matches().size());
    ASSERT_TRUE(waitFor(
        [&] {
            return tab->extents().rowCount() == count && !tab->isMeasuring()
                && !tab->list()->rowWidgets().isEmpty();
        },
        waitLimitMs));
    const double viewport = tab->list()->viewportHeight();
    EXPECT_LT(tab->extents().measuredCount(), 200) << "of " << count;
    EXPECT_LE(tab->extents().measuredHeight(), 2 * viewport + 200);
    EXPECT_GT(tab->list()->maxScrollOffset(), count * 20.0);

    web.navigation->goToMatch(count - 10);
    ASSERT_TRUE(
        waitFor([&] { return rowInView(count - 10) && !tab->list()->isAnimating(); }, waitLimitMs));
}
