/*
 * Exercises a page history made of a list of page numbers and a current position. Recording a page
 * compares it with the current entry and its neighbours: a match keeps or moves the position, and
 * any other page cuts the entries after it and is appended. Results depend on the order of the
 * calls, so each sequence starts with a fresh history.
 */
#include "app/reader/pdf_navigation_history.h"

#include <gtest/gtest.h>
#include <vector>

using namespace veloran;

namespace {

TEST(PdfNavigationHistory, RecordsSettledPagesLikeABrowser)
{
    struct Case
    {
        const char* what;
        std::vector<int> settled;
        QList<int> pages;
        int index;
        // One result per recorded page, false only when the page is already the current one.
        std::vector<bool> changed;
    };
    const Case cases[] = {
        {"first page", {1}, {1}, 0, {true}},
        {"same page again", {1, 1}, {1}, 0, {true, false}},
        {"a jump appends", {1, 40}, {1, 40}, 1, {true, true}},
        {"back to the previous entry moves the position", {1, 40, 1}, {1, 40}, 0,
            {true, true, true}},
        {"and forward again", {1, 40, 1, 40}, {1, 40}, 1, {true, true, true, true}},
        {"a new page after going back drops what followed", {1, 40, 1, 7}, {1, 7}, 1,
            {true, true, true, true}},
        {"1, 5, 1 returns to the first entry", {1, 5, 1}, {1, 5}, 0, {true, true, true}},
        {"a page may repeat beyond the neighbours", {1, 5, 9, 1}, {1, 5, 9, 1}, 3,
            {true, true, true, true}},
    };
    // For 1, 40, 1, 7 the second 1 moves the index back to 0, then 7 drops 40 and leaves {1, 7} at
    // index 1.
    for (const Case& c : cases) {
        PdfNavigationHistory history;
        std::vector<bool> changed;
        for (int page : c.settled)
            changed.push_back(history.recordPage(page));
        EXPECT_EQ(history.pages(), c.pages) << c.what;
        EXPECT_EQ(history.index(), c.index) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
}

TEST(PdfNavigationHistory, NeighboursOfThePosition)
{
    PdfNavigationHistory history;
    EXPECT_EQ(history.index(), -1);
    EXPECT_EQ(history.currentPage(), std::nullopt);
    EXPECT_EQ(history.previousPage(), std::nullopt);
    EXPECT_EQ(history.nextPage(), std::nullopt);
    // The last 8 matches the entry before 12, so the index goes from 2 to 1 and 12 stays ahead.
    for (int page : {3, 8, 12, 8})
        history.recordPage(page);
    EXPECT_EQ(history.currentPage(), 8);
    EXPECT_EQ(history.previousPage(), 3);
    EXPECT_EQ(history.nextPage(), 12);
}

TEST(PdfNavigationHistory, PageNumbersStartAt1)
{
    PdfNavigationHistory history;
    history.recordPage(4);
    for (int page : {0, -3}) {
        try {
            history.recordPage(page);
            ADD_FAILURE() << page << " was accepted";
        } catch (const PdfHistoryArgumentError& e) {
            EXPECT_EQ(e.name(), "pageNumber");
            EXPECT_EQ(e.message(), "Page numbers start at 1.");
        }
    }
    // The rejected numbers left the list untouched.
    EXPECT_EQ(history.pages(), QList<int> {4});
}

} // namespace
