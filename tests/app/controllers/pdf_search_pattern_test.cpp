#include "app/controllers/pdf_search_pattern.h"

#include <gtest/gtest.h>

using namespace veloran;

namespace {

// What the query finds in the text, piece by piece.
QStringList found(const QString& query, const QString& text)
{
    const QRegularExpression pattern = pdfSearchPattern(query);
    // ASSERT_TRUE cannot be used here because it returns without a value. After a failure the loop
    // finds nothing, as an invalid expression has no matches.
    EXPECT_TRUE(pattern.isValid()) << pattern.errorString().toStdString();
    QStringList pieces;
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
    // QRegularExpression compares pattern and options, so the typed hyphen variants must produce
    // the same pattern string, not merely find the same text.
    EXPECT_EQ(pdfSearchPattern(QStringLiteral("e\u2010mail")),
        pdfSearchPattern(QStringLiteral("e-mail")));
    EXPECT_NE(
        pdfSearchPattern(QStringLiteral("office")), pdfSearchPattern(QStringLiteral("offic")));
}

TEST(PdfDisplayText, CleansPageTextForResults)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    // U+0002 and U+FFFE are dropped, which joins the halves of a word, while U+0012 and U+001A
    // each become the two letters fi. The length can change both ways: "of", U+0012, "ce" grows
    // from 5 units to the 6 of "office", so offsets into page text do not carry over. Real
    // ligature characters stay.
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
