/*
 * Checks the rules for page navigation against tables of inputs and expected results: grouping,
 * aligning and labelling thumbnails, indenting outline entries, reading a typed page number and
 * enabling the paging directions. The size of a thumbnail group feeds the alignment of its pages,
 * and the digit filter reduces typed text to the form the page target accepts. Otherwise the cases
 * are independent and share no state.
 */
#include "app/reader/pdf_navigation_rules.h"

#include <gtest/gtest.h>

using namespace veloran;

namespace {

using Groups = QList<QList<int>>;

// In the double distribution page 1 stands alone and pairs start at 2, so an even page count
// leaves the last page alone too. A count of zero or less gives no groups.
TEST(ThumbnailPageGroups, PairsFollowTheFirstPageOnlyInTheDoublePageDistribution)
{
    const struct
    {
        const char* name;
        int count;
        PdfPageDistribution distribution;
        Groups groups;
    } cases[] = {
        {"no pages", 0, PdfPageDistribution::verticalDouble, {}},
        {"a negative count", -3, PdfPageDistribution::verticalSingle, {}},
        {"one page, double", 1, PdfPageDistribution::verticalDouble, {{1}}},
        {"two pages, double: the second stands alone", 2, PdfPageDistribution::verticalDouble,
            {{1}, {2}}},
        {"six pages, double", 6, PdfPageDistribution::verticalDouble, {{1}, {2, 3}, {4, 5}, {6}}},
        {"seven pages, double", 7, PdfPageDistribution::verticalDouble,
            {{1}, {2, 3}, {4, 5}, {6, 7}}},
        {"three pages, single", 3, PdfPageDistribution::verticalSingle, {{1}, {2}, {3}}},
        {"three pages, horizontal", 3, PdfPageDistribution::horizontalSingle, {{1}, {2}, {3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thumbnailPageGroups(c.count, c.distribution), c.groups);
    }
    // Page 1, then 249 pairs covering 2 to 499, then page 500 alone: 251 groups.
    EXPECT_EQ(thumbnailPageGroups(500, PdfPageDistribution::verticalDouble).size(), 251);
}

// In a pair the even page is pushed right and the odd one left, so they touch. The group size
// matters as well as the page number: page 6 is even but centred when it has no partner.
TEST(ThumbnailPageGroups, SpreadsMeetInTheMiddleAndEveryOtherPageIsCentred)
{
    const struct
    {
        PdfPageDistribution distribution;
        int page;
        int groupSize;
        Qt::Alignment alignment;
    } cases[] = {
        {PdfPageDistribution::verticalDouble, 2, 2, Qt::AlignRight | Qt::AlignVCenter},
        {PdfPageDistribution::verticalDouble, 3, 2, Qt::AlignLeft | Qt::AlignVCenter},
        {PdfPageDistribution::verticalDouble, 1, 1, Qt::AlignCenter},
        {PdfPageDistribution::verticalDouble, 6, 1, Qt::AlignCenter},
        {PdfPageDistribution::verticalSingle, 2, 1, Qt::AlignCenter},
        {PdfPageDistribution::horizontalSingle, 3, 1, Qt::AlignCenter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(thumbnailAlignmentForPage(c.distribution, c.page, c.groupSize), c.alignment);
    }
    EXPECT_EQ(thumbnailGroupLabel({7}), "7");
    EXPECT_EQ(thumbnailGroupLabel({2, 3}), "2-3");
}

// The indent is 16 * (depth - 1), with the depth held between 1 and 1'048'577. Without the upper
// bound, a depth of 2'000'000'000 would overflow a 32-bit int when multiplied.
TEST(PdfOutlineIndent, SixteenPerLevelBelowTheTopLevel)
{
    const struct
    {
        int depth;
        int indent;
    } cases[] = {{1, 0}, {2, 16}, {3, 32}, {0, 0}, {-4, 0}, {1'048'577, 16 * 1'048'576},
        {2'000'000'000, 16 * 1'048'576}};
    for (const auto& c : cases)
        EXPECT_EQ(pdfOutlineIndent(c.depth), c.indent) << c.depth;
}

TEST(PdfPageField, KeepsDigitsAndClampsWhatIsSubmitted)
{
    EXPECT_EQ(pdfPageFieldDigits("4a2"), "42");
    EXPECT_EQ(pdfPageFieldDigits("page twelve"), "");
    // The first character is an Arabic-Indic three, a digit to Unicode but not to this filter.
    EXPECT_EQ(pdfPageFieldDigits(QString::fromUtf8("٣ 1-2")), "12") << "ASCII digits only";

    const struct
    {
        const char* name;
        QString text;
        int pageCount;
        // Empty means there is no page to go to. A number outside the document is clamped instead.
        std::optional<int> target;
    } cases[] = {
        {"empty", "", 320, std::nullopt},
        {"zero goes to the first page", "0", 320, 1},
        {"zeros before a page", "007", 320, 7},
        {"a page", "250", 320, 250},
        {"the last page", "320", 320, 320},
        {"beyond the last page", "321", 320, 320},
        {"beyond 32 bits", "4294967297", 320, 320},
        {"the largest 64-bit number", "9223372036854775807", 320, 320},
        {"twenty digits, past 64 bits", "99999999999999999999", 320, 320},
        {"non-digits", "12a", 320, std::nullopt},
        {"a sign", "-3", 320, std::nullopt},
        {"spaces", " 3", 320, std::nullopt},
        {"a document without pages", "1", 0, std::nullopt},
    };
    // 4294967297 is 2^32 + 1 and would become page 1 if cut to 32 bits, so expecting 320 catches a
    // wrap. Twenty digits must also clamp, not count as unreadable. Signs and spaces are refused
    // here, not stripped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pdfPageFieldTarget(c.text, c.pageCount), c.target);
    }
}

TEST(PdfPagingState, EdgesAndTheRunningNavigationDisablePaging)
{
    const struct
    {
        const char* name;
        bool ready;
        // May be empty even when ready. Both directions then stay enabled, since no edge is known.
        std::optional<int> current;
        int count;
        bool inFlight;
        bool backward;
        bool forward;
    } cases[] = {
        {"not ready", false, std::nullopt, 0, false, false, false},
        {"first page", true, 1, 5, false, false, true},
        {"middle", true, 3, 5, false, true, true},
        {"last page", true, 5, 5, false, true, false},
        {"single page", true, 1, 1, false, false, false},
        {"navigation in flight", true, 3, 5, true, false, false},
        {"no current page", true, std::nullopt, 5, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfPagingState state = pdfPagingState(c.ready, c.current, c.count, c.inFlight);
        EXPECT_EQ(state.canGoBackward, c.backward);
        EXPECT_EQ(state.canGoForward, c.forward);
        // The page count depends on readiness alone: it stays available while a running navigation
        // disables both directions.
        EXPECT_EQ(state.pageCount.has_value(), c.ready);
    }
}

} // namespace
