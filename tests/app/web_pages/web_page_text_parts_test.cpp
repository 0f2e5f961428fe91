/*
 * Feeds sequences of text parts to WebPageTextParts and checks what each add() returns: the joined
 * text at the part that completes it, and nothing at the others. A part is written as version,
 * text, index and count. The joiner keeps state from call to call, so each case starts with a new
 * one and the order of its parts matters. Two further tests cover the length limit and reset().
 */
#include "app/web_pages/web_page_text_parts.h"

#include <gtest/gtest.h>

using namespace veloran;
using web_view_message::Text;

namespace {

TEST(WebPageTextParts, JoinsPartsInTurnAndDropsAnythingElse)
{
    struct Case
    {
        const char* name;
        std::vector<Text> parts;
        // An empty optional means that the part completed nothing, while an empty string is a
        // finished text of length zero, as in the second case.
        std::vector<std::optional<QString>> expected; // after each part
    };
    const std::optional<QString> none;
    const Case cases[] = {
        {"a whole text", {{1, "abc", 0, 1}}, {"abc"}},
        {"an empty whole text", {{1, "", 0, 1}}, {""}},
        {"three parts in turn", {{4, "ab", 0, 3}, {4, "cd", 1, 3}, {4, "e", 2, 3}},
            {none, none, "abcde"}},
        {"a part skipped", {{4, "ab", 0, 3}, {4, "e", 2, 3}, {4, "cd", 1, 3}}, {none, none, none}},
        {"a part twice", {{4, "ab", 0, 2}, {4, "ab", 0, 2}, {4, "cd", 1, 2}}, {none, none, "abcd"}},
        {"a later part of another version", {{4, "ab", 0, 2}, {5, "cd", 1, 2}}, {none, none}},
        {"a later part with another count", {{4, "ab", 0, 2}, {4, "cd", 1, 3}}, {none, none}},
        {"a later part first", {{4, "cd", 1, 2}}, {none}},
        {"after a refused part, the rest is refused too",
            {{4, "ab", 0, 3}, {5, "x", 1, 3}, {4, "cd", 1, 3}, {4, "e", 2, 3}},
            {none, none, none, none}},
        {"a new text drops an unfinished one", {{4, "ab", 0, 2}, {5, "xyz", 0, 1}}, {none, "xyz"}},
        {"a new text in parts drops an unfinished one",
            {{4, "ab", 0, 2}, {5, "x", 0, 2}, {5, "y", 1, 2}}, {none, none, "xy"}},
        {"two texts one after the other",
            {{4, "a", 0, 2}, {4, "b", 1, 2}, {5, "c", 0, 2}, {5, "d", 1, 2}},
            {none, "ab", none, "cd"}},
        {"the part after a finished text", {{4, "a", 0, 2}, {4, "b", 1, 2}, {4, "b", 1, 2}},
            {none, "ab", none}},
    };
    for (const Case& c : cases) {
        WebPageTextParts parts;
        // The sizes must agree before the loop uses the part number as an index into expected.
        ASSERT_EQ(c.parts.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(parts.add(c.parts[i]), c.expected[i]) << c.name << ", part " << i;
    }
}

TEST(WebPageTextParts, ATextGrowingPastTheLimitIsDropped)
{
    // Two halves fill an even limit exactly, which the single character of the third part below
    // relies on to go over it.
    const qsizetype half = WebPageTextParts::maxLength / 2;
    const QString large(half, QLatin1Char('a'));
    WebPageTextParts parts;
    EXPECT_EQ(parts.add({1, large, 0, 3}), std::nullopt);
    EXPECT_EQ(parts.add({1, large, 1, 3}), std::nullopt);
    // One character more than the limit: nothing is kept, the last part has nothing to join.
    EXPECT_EQ(parts.add({1, QStringLiteral("a"), 2, 3}), std::nullopt);
    EXPECT_EQ(parts.add({1, QStringLiteral("a"), 2, 3}), std::nullopt);

    // Up to the limit is a text.
    EXPECT_EQ(parts.add({2, large, 0, 2}), std::nullopt);
    const std::optional<QString> whole = parts.add({2, large, 1, 2});
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->size(), 2 * half);
    // A text that comes in one part is held to the same limit as a joined one.
    EXPECT_EQ(parts.add({3, QString(WebPageTextParts::maxLength + 1, QLatin1Char('b')), 0, 1}),
        std::nullopt);
}

TEST(WebPageTextParts, ResetDropsAnUnfinishedText)
{
    WebPageTextParts parts;
    EXPECT_EQ(parts.add({1, QStringLiteral("a"), 0, 2}), std::nullopt);
    parts.reset();
    // Without the reset this part would fit, with the same version and count and the next index,
    // and would complete "ab".
    EXPECT_EQ(parts.add({1, QStringLiteral("b"), 1, 2}), std::nullopt);
}

} // namespace
