/*
 * Tests the row model behind a list of search results, in which page headers and matches share one
 * sequence of rows. New match lists arrive through follow(), which extends the rows, inserts into
 * them or rebuilds them. Row heights are measured separately and kept where the rows survive, so
 * that the scroll position can be corrected when pages appear above it.
 */
#include "app/reader/pdf_search_result_rows.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

PdfTextMatch match(int page, int start)
{
    PdfTextMatch m;
    m.pageNumber = page;
    m.start = start;
    // Every match is four units long with the same context, so matches built here differ only in
    // page and start.
    m.end = start + 4;
    m.context = QStringLiteral("text of the page around");
    return m;
}

// Pages with their match count, in list order.
QList<PdfTextMatch> matchesOf(std::initializer_list<std::pair<int, int>> pages)
{
    // Starts on a page run 0, 5, 10 and so on. A smaller count therefore gives the first matches
    // of a larger one: {3, 1} is contained in {3, 2}.
    QList<PdfTextMatch> list;
    for (const auto& [page, count] : pages)
        for (int i = 0; i < count; ++i)
            list.append(match(page, i * 5));
    return list;
}

TEST(PdfSearchResultRows, MergesOnlyWhenTheOldMatchesStayInOrder)
{
    struct Case
    {
        const char* name;
        QList<PdfTextMatch> old;
        QList<PdfTextMatch> now;
        // For each old match, its index in the new list: two new matches on page 1 move the old 0
        // and 1 to 2 and 3. No value means that the old rows cannot be kept, which differs from
        // the empty list given when nothing was shown.
        std::optional<QList<int>> expected;
    };
    const Case cases[] = {
        {"nothing shown yet", {}, matchesOf({{3, 2}}), QList<int>()},
        {"later pages appended", matchesOf({{3, 2}}), matchesOf({{3, 2}, {5, 1}}),
            QList<int>({0, 1})},
        {"earlier pages inserted above", matchesOf({{3, 2}}), matchesOf({{1, 2}, {3, 2}}),
            QList<int>({2, 3})},
        {"a new match on a page already listed", matchesOf({{3, 1}}), matchesOf({{3, 2}}),
            std::nullopt},
        {"an old match gone", matchesOf({{3, 2}}), matchesOf({{3, 1}}), std::nullopt},
        {"a different search", matchesOf({{3, 1}}), matchesOf({{4, 1}}), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfSearchResultRows::newIndicesOf(c.old, c.now), c.expected) << c.name;
}

TEST(PdfSearchResultRows, ListsHeadersBeforeEachPagesMatches)
{
    PdfSearchResultRows rows;
    EXPECT_EQ(rows.follow(matchesOf({{3, 2}}), nullptr), PdfSearchResultRows::Change::rebuilt);
    EXPECT_EQ(
        rows.follow(matchesOf({{3, 2}, {5, 1}}), nullptr), PdfSearchResultRows::Change::extended);
    // A negative entry is a header and holds the negated page number; others are match indices
    // from 0. Pages count from 1, so a header cannot be confused with match 0.
    EXPECT_EQ(rows.entries(), QList<int>({-3, 0, 1, -5, 2}));
    // The way back from match to row: match 2 is in row 4, because two headers stand before it.
    EXPECT_EQ(rows.itemOfMatch(), QList<int>({1, 2, 4}));
    EXPECT_EQ(rows.follow(matchesOf({{3, 1}}), nullptr), PdfSearchResultRows::Change::rebuilt);
    EXPECT_EQ(rows.entries(), QList<int>({-3, 0}));
}

TEST(PdfSearchResultRows, InsertedPagesKeepTheTopRowInPlace)
{
    PdfSearchResultRows rows;
    // Headers are 30 high, matches 20.
    int measured = 0;
    // Looks up the row in the current entries at the time of the call, so its answer follows the
    // list as it changes.
    const PdfSearchResultRows::Measure measure = [&](int row) {
        ++measured;
        return rows.entries()[row] < 0 ? 30.0 : 20.0;
    };
    rows.follow(matchesOf({{4, 3}, {6, 2}}), &measure);
    ASSERT_FALSE(rows.measure(measure, [] { return true; }));
    // Holds the top of each row, not the total height: the last of the seven rows starts at 140.
    EXPECT_EQ(rows.offsets(), QList<double>({0, 30, 50, 70, 90, 120, 140}));
    // Cleared so that the count below covers the insertion alone.
    measured = 0;

    // The view shows the list from inside the second match of page 4 (row 2).
    double scroll = 55;
    EXPECT_EQ(rows.follow(matchesOf({{1, 2}, {4, 3}, {6, 2}}), &measure, &scroll),
        PdfSearchResultRows::Change::inserted);
    EXPECT_EQ(rows.entries(), QList<int>({-1, 0, 1, -4, 2, 3, 4, -6, 5, 6}));
    EXPECT_EQ(measured, 3) << "only the inserted header and two matches";
    EXPECT_EQ(rows.offsets(), QList<double>({0, 30, 50, 70, 100, 120, 140, 160, 190, 210}));
    // The inserted rows are 30 + 20 + 20 = 70 high. Scroll 55 was 5 below the top of row 2 at 50;
    // that row is now row 5 at 120, and 125 is again 5 below it.
    EXPECT_EQ(scroll, 55 + 70) << "the same row at the same place in the view";

    // Without a known layout nothing is measured and the heights are gone.
    PdfSearchResultRows fresh;
    fresh.follow(matchesOf({{4, 1}}), nullptr);
    fresh.follow(matchesOf({{1, 1}, {4, 1}}), nullptr);
    EXPECT_EQ(fresh.measuredCount(), 0);
}

TEST(PdfSearchResultRows, MeasuresWithinTheBudgetAndUpToARow)
{
    PdfSearchResultRows rows;
    rows.follow(matchesOf({{1, 10}}), nullptr);
    const PdfSearchResultRows::Measure measure = [](int) { return 10.0; };
    int budget = 4;
    // The budget answers yes four times, for 4, 3, 2 and 1, and then no. True as the result means
    // that rows are still unmeasured.
    EXPECT_TRUE(rows.measure(measure, [&] { return budget-- > 0; }));
    EXPECT_EQ(rows.measuredCount(), 4);
    // Row 8 itself is included, so nine rows, 0 to 8, are measured afterwards. The header and ten
    // matches make eleven in total.
    rows.measureUpTo(8, measure);
    EXPECT_EQ(rows.measuredCount(), 9);
    EXPECT_EQ(rows.measuredHeight(), 90);
    EXPECT_FALSE(rows.measure(measure, [] { return true; }));
    EXPECT_EQ(rows.measuredCount(), 11);
}

TEST(PdfSearchResultRows, CurrentMatchIsFoundByIdentity)
{
    PdfSearchResultRows rows;
    rows.follow(matchesOf({{3, 2}}), nullptr);
    // The searcher is ahead of the rows: its list already has a match on page 1 that they do not
    // show. An index into it therefore has to be translated by comparing matches, not used
    // directly.
    const QList<PdfTextMatch> now = matchesOf({{1, 1}, {3, 2}});
    EXPECT_EQ(rows.shownCurrentIndex(now, 2), 1) << "the searcher's third is the second shown";
    EXPECT_EQ(rows.shownCurrentIndex(now, 0), std::nullopt) << "not shown yet";
    EXPECT_EQ(rows.shownCurrentIndex(now, std::nullopt), std::nullopt);
    EXPECT_EQ(rows.shownCurrentIndex(now, 9), std::nullopt);
}

} // namespace
} // namespace veloran
