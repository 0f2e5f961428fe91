/*
 * Checks how a typed query becomes a regular expression that finds words in raw PDF page text,
 * where ligatures, line-end marks and different hyphens stand between the letters a user types.
 * The first tests match the expression directly; the surrogate test sends it through the page
 * search and compares positions. The last test covers the separate step that turns raw page text
 * into readable result text.
 */
#include "app/reader/pdf_search_pattern.h"
#include "pdfview/pdf_text_search.h"

#include <gtest/gtest.h>

using namespace veloran;

namespace {

// What the query finds in the text, piece by piece.
QStringList found(const QString& query, const QString& text)
{
    const QRegularExpression pattern = pdfSearchPattern(query);
    // A non-fatal check, because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(pattern.isValid()) << pattern.errorString().toStdString();
    QStringList pieces;
    // Matching goes on after the end of the previous match, so the pieces come in text order and
    // do not overlap.
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        pieces.append(it.next().captured());
    return pieces;
}

TEST(PdfSearchPattern, FindsWordsAsPageTextHoldsThem)
{
    struct Case
    {
        const char* name;
        QString query;
        QString text;
        QStringList expected;
    };
    // Tolerance lies mainly in the text, not in the query: plain "office" finds U+FB01, but a
    // typed U+FB03 does not find "office". One mark, U+0002 or U+FFFE, may stand between two
    // letters; two in a row end the match. For "ffi", the text "f" plus U+FB01 matches as f and
    // then the fi group, while U+FB00 plus "i" does not, which leaves two pieces. Hyphens and
    // spaces have to be present, and two typed spaces need two in the text.
    const Case cases[] = {
        {"fi ligature character", "office", "the of\uFB01ce", {"of\uFB01ce"}},
        {"font's fi stand-in U+0012", "office", "of\u0012ce", {"of\u0012ce"}},
        {"font's fi stand-in U+001A", "office", "of\u001Ace", {"of\u001Ace"}},
        {"mark after o", "office", "o\u0002ffice", {"o\u0002ffice"}},
        {"mark between f and f", "office", "of\uFFFEfice", {"of\uFFFEfice"}},
        {"mark inside the fi group", "office", "off\u0002ice", {"off\u0002ice"}},
        {"mark after the fi group", "office", "offi\uFFFEce", {"offi\uFFFEce"}},
        {"mark before the last letter", "office", "offic\u0002e", {"offic\u0002e"}},
        {"two marks never", "office", "of\u0002\u0002fice", {}},
        {"fl ligature", "flute", "\uFB02ute", {"\uFB02ute"}},
        {"ligature in the query", "o\uFB03ce", "office", {}},
        {"fi ligature typed", "o\uFB01ce", "oce oce ofice", {"ofice"}},
        {"plain hyphen", "e-mail", "e-mail", {"e-mail"}},
        {"U+2010 in text", "e-mail", "e\u2010mail", {"e\u2010mail"}},
        {"U+2011 in text", "e-mail", "e\u2011mail", {"e\u2011mail"}},
        {"line-end mark as hyphen", "e-mail", "e\u0002mail", {"e\u0002mail"}},
        {"U+2010 typed finds plain", "e\u2010mail", "e-mail", {"e-mail"}},
        {"U+2011 typed finds U+2010", "e\u2011mail", "e\u2010mail", {"e\u2010mail"}},
        {"hyphen is not optional", "e-mail", "email", {}},
        {"ffi: f alone, then the fi group", "ffi", "f\uFB01 \uFB00i ffi", {"f\uFB01", "ffi"}},
        {"upper-case pair forms a group", "OFFICE", "OF\uFB01CE", {"OF\uFB01CE"}},
        {"supplementary character is one item", "a\U0001D11E", "a\u0002\U0001D11E",
            {"a\u0002\U0001D11E"}},
        {"supplementary case folding", "\U00010400x", "\U00010428X", {"\U00010428X"}},
        {"Unicode case folding", "\u03A3\u00C9", "\u03C2\u00E9 \u03C3\u00C9",
            {"\u03C2\u00E9", "\u03C3\u00C9"}},
        {"any letter case", "Scale", "SCALE scale", {"SCALE", "scale"}},
        {"white space only", "  ", "a b  c", {"  "}},
        {"spaces are not optional", "e mail", "email e  mail e mail", {"e mail"}},
        {"regular-expression characters are literal", "a.b(c)", "axb(c) a.b(c)", {"a.b(c)"}},
        {"no line end in a wildcard", "a b", "a\nb", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.query, c.text), c.expected) << c.name;
}

TEST(PdfSearchPattern, AnIdenticalQueryGivesAnEqualExpression)
{
    // The text search keeps a running search for an equal expression.
    EXPECT_EQ(
        pdfSearchPattern(QStringLiteral("office")), pdfSearchPattern(QStringLiteral("office")));
    // The two typed hyphens differ, yet the expressions are equal. The kinds of hyphen must
    // therefore lead to the same pattern text, not merely to the same matches.
    EXPECT_EQ(pdfSearchPattern(QStringLiteral("e\u2010mail")),
        pdfSearchPattern(QStringLiteral("e-mail")));
    EXPECT_NE(
        pdfSearchPattern(QStringLiteral("office")), pdfSearchPattern(QStringLiteral("offic")));
}

TEST(PdfSearchPattern, ALoneSurrogateIsSearchedAsThatCharacter)
{
    // Text that a broken font map gives: halves of a pair on their own.
    const QChar high(0xD83D);
    const QChar otherHigh(0xD83E);
    const QChar low(0xDE00);
    const auto text = [](std::initializer_list<QString> parts) {
        QString joined;
        for (const QString& part : parts)
            joined += part;
        return joined;
    };
    struct Case
    {
        const char* name;
        QString query;
        QString pageText;
        // Positions count UTF-16 units, so a whole pair takes two. In the last case the low half
        // is at 0, the pair at 1 and 2 and "q" at 3, which gives [1, 4).
        QList<std::pair<int, int>> expected; // [start, end) in the page text
    };
    const Case cases[] = {
        {"lone high half", text({"a", high, "b"}), text({"xa", high, "b a", high, "b"}),
            {{1, 4}, {5, 8}}},
        {"lone low half", text({low, "z"}), text({"y", low, "z"}), {{1, 3}}},
        {"with a line-end mark between", text({"a", high}), text({"a\u0002", high, "!"}), {{0, 3}}},
        {"another lone half is another character", text({"a", high, "b"}),
            text({"a", otherHigh, "b"}), {}},
        {"a whole pair is not its half", text({"a", high}), text({"a", high, low}), {}},
        {"a lone half alone", QString(high), text({high, " ", high}), {{0, 1}, {2, 3}}},
        {"the rest of such a page stays searchable", "office",
            text({high, " the office ", low, " office"}), {{6, 12}, {15, 21}}},
        {"a pair after a lone half keeps its place", text({"\U0001D11E", "q"}),
            text({low, "\U0001D11E", "q"}), {{1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegularExpression pattern = pdfSearchPattern(c.query);
        ASSERT_TRUE(pattern.isValid()) << pattern.errorString().toStdString();
        QList<std::pair<int, int>> spans;
        for (const PdfTextMatch& match : findPdfTextMatches(c.pageText, 0, pattern, 3)) {
            spans.append({match.start, match.end});
            // Start and end count from the beginning of the page text, so contextStart is
            // subtracted to index into the context. Equal slices show that the context holds the
            // matched text unaltered, lone halves included.
            EXPECT_EQ(match.context.mid(match.start - match.contextStart, match.end - match.start),
                c.pageText.mid(match.start, match.end - match.start));
        }
        EXPECT_EQ(spans, c.expected);
    }
}

TEST(PdfDisplayText, CleansPageTextForResults)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    // Marks are removed, which joins the two parts of a word broken at a line end. U+0012 and
    // U+001A are written out as "fi", but real ligature characters stay, as they can be shown as
    // they are.
    const Case cases[] = {
        {"hyphen\u0002ation", "hyphenation"},
        {"line\uFFFEend", "lineend"},
        {"of\u0012ce of\u001Ace", "office office"},
        {"of\uFB01ce \uFB02ute", "of\uFB01ce \uFB02ute"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfDisplayText(c.text), c.expected) << c.text.toStdString();
}

} // namespace
