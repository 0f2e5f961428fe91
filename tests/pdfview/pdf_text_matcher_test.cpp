/*
 * Runs the page text matcher over a table of short texts and compares each match's offsets,
 * context and page number with expected values written out by hand. The matcher takes plain text,
 * a page index and a pattern, so no PDF is opened here. Offsets count UTF-16 units, which is why
 * several cases are built around surrogates.
 */
#include "pdfview/pdf_text_matcher.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

QRegularExpression caseless(const QString& source)
{
    return QRegularExpression(source,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

struct Found
{
    int start;
    int end;
    QString context;
};

TEST(PdfTextMatcherTest, FindsEveryMatchWithItsContextInTextOrder)
{
    const QString pair = QString::fromUcs4(U"\U0001D400"); // two UTF-16 units
    const QChar loneHigh(char16_t(0xD835));
    const char32_t standIn = pdfLoneSurrogateStandIn(0xD835);
    struct Case
    {
        const char* name;
        QString text;
        QString pattern;
        int contextLength;
        QList<Found> expected;
    };
    // In the first case the second match covers 12 to 15, so 4 units on each side give 8 to 19,
    // "and the hat". In the surrogate case one unit before "word" is unit 2, the second half of a
    // pair, so the context starts at 3 instead.
    const Case cases[] = {
        {"every match, any case", "The cat and the hat", "\\bthe\\b", 4,
            {{0, 3, "The cat"}, {12, 15, "and the hat"}}},
        {"context cut at the text's ends", "ab the cd", "the", 10, {{3, 6, "ab the cd"}}},
        {"no context", "one two", "two", 0, {{4, 7, "two"}}},
        {"context never splits a surrogate pair", "x" + pair + "word" + pair + "y", "word", 1,
            {{3, 7, "word"}}},
        {"a pair inside the match", pair + "lpha", pair + "lpha", 1, {{0, 6, pair + "lpha"}}},
        {"a lone surrogate leaves the page searchable", "a" + QString(loneHigh) + "b the", "the", 3,
            {{4, 7, QString(loneHigh) + "b the"}}},
        {"a lone surrogate is found as its stand-in", "a" + QString(loneHigh) + "b",
            QString::fromUcs4(&standIn, 1), 1, {{1, 2, "a" + QString(loneHigh) + "b"}}},
        {"empty matches are skipped", "abc", "x*", 1, {}},
        {"nothing found", "abc", "z", 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index passed in counts from 0 and the reported number from 1, so 6 becomes 7.
        const QList<PdfTextMatch> found
            = findPdfTextMatches(c.text, 6, caseless(c.pattern), c.contextLength);
        ASSERT_EQ(found.size(), c.expected.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].pageNumber, 7);
            EXPECT_EQ(found[i].start, c.expected[i].start);
            EXPECT_EQ(found[i].end, c.expected[i].end);
            EXPECT_EQ(found[i].context, c.expected[i].context);
            EXPECT_EQ(found[i].context, c.text.mid(found[i].contextStart, found[i].context.size()));
            // Matching works on text alone; boxes are measured later, from the page.
            EXPECT_TRUE(found[i].bounds.isEmpty());
        }
    }
}

} // namespace
} // namespace veloran
