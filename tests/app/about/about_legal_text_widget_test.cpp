/*
 * Feeds single lines of the legal text markup to parseLegalText and compares the resulting block,
 * a kind with its list of spans, with one built by the span helpers. A second test passes several
 * lines at once to pin down how they are split into blocks.
 */
#include "app/about/widgets/about_legal_text.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

using Kind = LegalTextBlock::Kind;

LegalTextSpan plain(const char* text)
{
    return {QString::fromUtf8(text), false, false};
}
LegalTextSpan bold(const char* text)
{
    return {QString::fromUtf8(text), true, false};
}
LegalTextSpan boldItalic(const char* text)
{
    return {QString::fromUtf8(text), true, true};
}

TEST(LegalText, Markup)
{
    struct Case
    {
        const char* line;
        LegalTextBlock expected;
    };
    // Marks without their space or closing pair stay literal: "#x" is a paragraph, and "unclosed
    // **bold" keeps its asterisks in one plain span. A bullet gets its dot as a span of its own.
    // Angle brackets go when the address fills the line but stay after "see ".
    const Case cases[] = {
        {"# Terms", {Kind::heading, {plain("Terms")}}},
        {"## Grant  ", {Kind::subheading, {plain("Grant")}}},
        {"#x", {Kind::paragraph, {plain("#x")}}},
        {"#", {Kind::paragraph, {plain("#")}}},
        {"##no space", {Kind::paragraph, {plain("##no space")}}},
        {"- item **one**", {Kind::bullet, {plain("\u2022  "), plain("item "), bold("one")}}},
        {"-no bullet", {Kind::paragraph, {plain("-no bullet")}}},
        {"a ***b*** c **d** e",
            {Kind::paragraph,
                {plain("a "), boldItalic("b"), plain(" c "), bold("d"), plain(" e")}}},
        {"**x** and **y**", {Kind::paragraph, {bold("x"), plain(" and "), bold("y")}}},
        {"<https://veloran.example/>", {Kind::paragraph, {plain("https://veloran.example/")}}},
        {"see <https://veloran.example/>",
            {Kind::paragraph, {plain("see <https://veloran.example/>")}}},
        {"unclosed **bold", {Kind::paragraph, {plain("unclosed **bold")}}},
    };
    for (const Case& c : cases) {
        const QList<LegalTextBlock> blocks = parseLegalText(QString::fromUtf8(c.line));
        // Stops the test on a wrong count, since reading blocks[0] of an empty list would be out
        // of range.
        ASSERT_EQ(blocks.size(), 1) << c.line;
        EXPECT_EQ(blocks[0], c.expected) << c.line;
    }
}

TEST(LegalText, EmptyLinesAreSkipped)
{
    // The line of three spaces counts as empty too, and the final line break adds no block.
    const QList<LegalTextBlock> blocks = parseLegalText(QStringLiteral("# A\n\n   \nB\n"));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].kind, Kind::heading);
    EXPECT_EQ(blocks[1], (LegalTextBlock {Kind::paragraph, {plain("B")}}));
}

} // namespace
} // namespace veloran
