/*
 * These tests fill a match list page by page and check the order, the current match and the boxes
 * it reports. The first inserts pages out of order and follows the index of the current match
 * after every insertion. The second attaches boxes to a page or to a single match, reads them back
 * through onPage, and then clears the list.
 */
#include "pdfview/pdf_text_match_list.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

// Every match is three characters long, so two calls with the same arguments describe the same
// match. That lets tests look up a match without taking it from the list.
PdfTextMatch at(int page, int start)
{
    PdfTextMatch match;
    match.pageNumber = page;
    match.start = start;
    match.end = start + 3;
    return match;
}

QList<std::pair<int, int>> places(const PdfTextMatchList& list)
{
    QList<std::pair<int, int>> result;
    for (const PdfTextMatch& m : list.matches())
        result.append({m.pageNumber, m.start});
    return result;
}

TEST(PdfTextMatchListTest, PagesArrivingInAnyOrderKeepDocumentOrderAndTheCurrentMatch)
{
    struct Insert
    {
        int page;
        QList<int> starts;
        std::optional<int> first; // the index insertPage answers
        // This is checked after every insertion, so a wrong shift shows at the insertion that
        // caused it and not only in the final order.
        std::optional<int> currentAfter;
    };
    struct Case
    {
        const char* name;
        std::optional<int> currentAfterFirst;
        QList<Insert> inserts;
        QList<std::pair<int, int>> order;
    };
    // In the wrapped run, page 4 comes first and its match at 2 is current at index 0. Page 2 adds
    // one match before it, moving it to 1, and page 3 goes in at index 1, moving it to 2. Page 5
    // lands behind it at index 4 and changes nothing. A page without matches answers no index.
    const Case cases[] = {
        {"in page order", std::nullopt,
            {{1, {5, 9}, 0, std::nullopt}, {2, {1}, 2, std::nullopt},
                {3, {}, std::nullopt, std::nullopt}},
            {{1, 5}, {1, 9}, {2, 1}}},
        {"a wrapped run puts earlier pages first and moves the current match", 0,
            {{4, {2, 7}, 0, 0}, {2, {3}, 0, 1}, {3, {1}, 1, 2}, {5, {8}, 4, 2}},
            {{2, 3}, {3, 1}, {4, 2}, {4, 7}, {5, 8}}},
        {"a page after the current match leaves it", 1,
            {{1, {1, 2}, 0, 1}, {3, {4}, 2, 1}, {2, {6}, 2, 1}}, {{1, 1}, {1, 2}, {2, 6}, {3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfTextMatchList list;
        for (qsizetype i = 0; i < c.inserts.size(); ++i) {
            const Insert& insert = c.inserts[i];
            QList<PdfTextMatch> page;
            for (int start : insert.starts)
                page.append(at(insert.page, start));
            EXPECT_EQ(list.insertPage(insert.page, page), insert.first) << "insert " << i;
            // The current match is set once, after the first page has given the list something to
            // point at. Later changes of the index must come from insertPage.
            if (i == 0)
                list.setCurrentIndex(c.currentAfterFirst);
            EXPECT_EQ(list.currentIndex(), insert.currentAfter) << "insert " << i;
        }
        EXPECT_EQ(places(list), c.order);
        for (qsizetype i = 0; i < list.matches().size(); ++i)
            EXPECT_EQ(list.indexOf(list.matches()[i]), int(i));
        // No case inserts page 9, so looking it up must give no index.
        EXPECT_EQ(list.indexOf(at(9, 0)), std::nullopt);
    }
}

TEST(PdfTextMatchListTest, BoxesAreSetPerPageAndClearingStartsANewGeneration)
{
    PdfTextMatchList list;
    list.insertPage(2, {at(2, 0), at(2, 10)});
    list.insertPage(3, {at(3, 4)});
    // Index 1 is the second match of page 2, the one that onPage must flag as current below.
    list.setCurrentIndex(1);
    const QRectF a(1, 2, 3, 4), b(5, 6, 7, 8), c(9, 9, 1, 1);

    EXPECT_EQ(list.rangeOfPage(2), std::make_pair(0, 2));
    EXPECT_EQ(list.rangeOfPage(1), std::make_pair(0, 0));
    // Page 2 has two matches, so a single list of boxes is refused and leaves the page unmeasured.
    EXPECT_FALSE(list.setPageBounds(2, {{a}})) << "one list of boxes per match";
    EXPECT_FALSE(list.hasPageBounds(2));
    ASSERT_TRUE(list.setPageBounds(2, {{a}, {b, c}}));
    EXPECT_TRUE(list.hasPageBounds(2));
    EXPECT_FALSE(list.hasPageBounds(3));
    // onPage counts pages from 0 while matches number them from 1, so onPage(1) returns the
    // matches of page 2. Page 3 has no boxes yet, but its match is still listed.
    EXPECT_EQ(list.onPage(1), (QList<PdfPageMatch> {{{a}, false}, {{b, c}, true}}));
    EXPECT_EQ(list.onPage(2), (QList<PdfPageMatch> {{{}, false}}));
    EXPECT_TRUE(list.onPage(0).isEmpty());

    // A jump measures its match alone; the page's measurement keeps it.
    list.setMatchBounds(at(3, 4), {c});
    list.setMatchBounds(at(3, 4), {a});
    // The first boxes stay and the second call changes nothing. Page 3 still counts as unmeasured,
    // even though its only match now has a box.
    EXPECT_EQ(list.matches()[2].bounds, QList<QRectF> {c});
    EXPECT_FALSE(list.hasPageBounds(3));

    const int generation = list.generation();
    list.clear();
    // Only the difference matters here: a generation number noted before the clear no longer
    // equals the list's own.
    EXPECT_NE(list.generation(), generation);
    EXPECT_TRUE(list.matches().isEmpty());
    EXPECT_EQ(list.currentIndex(), std::nullopt);
    EXPECT_FALSE(list.hasPageBounds(2));
}

} // namespace
} // namespace veloran
