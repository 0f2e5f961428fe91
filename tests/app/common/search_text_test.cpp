#include "app/common/search_text.h"
#include "app/theme/highlighted_spans.h"

#include <gtest/gtest.h>

using namespace veloran;

namespace {

const QString combiningAcute = QStringLiteral("\u0301");
const QString musicalG = QString::fromUcs4(U"\U0001D11E"); // a surrogate pair

QString identity(const QString& text)
{
    return text;
}

// Highlighted spans written as text: [match] around the highlighted ones.
QString marked(const QList<TextSpan>& spans)
{
    QString out;
    for (const TextSpan& span : spans)
        out += span.style ? "[" + span.text + "]" : span.text;
    return out;
}

TEST(SearchText, FoldingKeepsTheSourceRangeOfEveryUnit)
{
    struct Case
    {
        QString input;
        QString folded;
        QList<int> starts;
        QList<int> ends;
    };
    const Case cases[] = {
        {"Café", "cafe", {0, 1, 2, 3}, {1, 2, 3, 4}},
        // A base letter followed by marks covers the marks.
        {"e" + combiningAcute + combiningAcute + "x", "ex", {0, 3}, {3, 4}},
        // A leading mark has nothing to attach to.
        {combiningAcute + "a", "a", {1}, {2}},
        // Letters that only lower-case: ß stays, Æ/Ø become æ/ø.
        {"ßÆØÞ", "ßæøþ", {0, 1, 2, 3}, {1, 2, 3, 4}},
        {"ÀÿÑçÝ", "ayncy", {0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}},
        // İ lowers to two units (i + combining dot); both come from the one source unit.
        {"İx", "i\u0307x", {0, 0, 1}, {1, 1, 2}},
        // A surrogate pair is one code point of two units; a lone surrogate is one unit.
        {musicalG + "A", musicalG + "a", {0, 0, 2}, {2, 2, 3}},
        {QString(QChar(0xD800)) + "B", QString(QChar(0xD800)) + "b", {0, 1}, {1, 2}},
    };
    for (const Case& c : cases) {
        const FoldedText folded = foldText(c.input);
        EXPECT_EQ(folded.text, c.folded) << c.input.toStdString();
        EXPECT_EQ(folded.starts, c.starts) << c.input.toStdString();
        EXPECT_EQ(folded.ends, c.ends) << c.input.toStdString();
    }
}

TEST(SearchText, ContainsTestFoldsAccentsAndCaseOnly)
{
    struct Case
    {
        QString text;
        QString query;
        bool matches;
    };
    const Case cases[] = {
        {"Café", "cafe", true},
        {"Cafe" + combiningAcute, "cafe", true},
        {"café", "CAFÉ", true},
        {"anything", "   ", true},
        {"", "", true},
        {"Straße", "ss", false},
        {"æther", "ae", false},
        {"smørrebrød", "o", false},
        {"smørrebrød", "ø", true},
        {"Köln", "o", true},
        {"Köln", "  koln ", true},
        {"Dark Mode", "mode x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchTextMatches(c.text, c.query), c.matches)
            << c.text.toStdString() << " / " << c.query.toStdString();
    }
}

TEST(SearchText, HighlightsCoverWholeSourceCharactersAndNeverOverlap)
{
    struct Case
    {
        QString text;
        QString query;
        QString expected;
    };
    const Case cases[] = {
        {"Café au lait", "cafe", "[Café] au lait"},
        {"Cafe" + combiningAcute + "!", "cafe", "[Cafe" + combiningAcute + "]!"},
        {"café", "CAFÉ", "[café]"},
        {"aaaa", "aa", "[aa][aa]"},
        {"aaa", "aa", "[aa]a"},
        {"İstanbul", "i", "[İ]stanbul"},
        {"Straße", "ss", "Straße"},
        {"x" + musicalG + "y", musicalG, "x[" + musicalG + "]y"},
        {"Reset all", "  ", "Reset all"},
        {"one\ntwo", "e\nt", "on[e\nt]wo"},
    };
    TextStyle base;
    base.fontSize = 14;
    const TextStyle highlight {QColor(Qt::red), QColor(Qt::yellow), 700, std::nullopt};
    for (const Case& c : cases) {
        const QList<TextSpan> spans = buildHighlightedSpans(base, highlight, c.query, c.text);
        EXPECT_EQ(marked(spans), c.expected) << c.text.toStdString();
    }

    // A highlighted span is the base style with the highlight's colours and weight.
    const QList<TextSpan> spans = buildHighlightedSpans(base, highlight, "b", "abc");
    ASSERT_EQ(spans.size(), 3);
    EXPECT_EQ(spans[0], (TextSpan {"a", std::nullopt}));
    EXPECT_EQ(spans[1], (TextSpan {"b", TextStyle {QColor(Qt::red), QColor(Qt::yellow), 700, 14}}));
    EXPECT_EQ(spans[2], (TextSpan {"c", std::nullopt}));

    EXPECT_TRUE(buildHighlightedSpans(base, highlight, "a", "").isEmpty());
    EXPECT_EQ(buildHighlightedSpans(base, highlight, "", "").size(), 1);
}

TEST(SearchText, SnippetsCutAtEightyUnitsWithinTheLine)
{
    const QString x80(80, u'x');
    const QString y20(20, u'y');
    const QString line300 = QString(100, u'a') + "MATCH" + QString(195, u'b');

    struct Case
    {
        const char* name;
        QString text;
        int start;
        int end;
        SearchSnippet expected;
    };
    const Case cases[] = {
        {"match at 100 of a long line", line300, 100, 105,
            {"…" + QString(80, u'a'), "MATCH", QString(80, u'b') + "…"}},
        {"match exactly 80 after the line start", x80 + "M" + y20, 80, 81, {x80, "M", y20}},
        {"81 units before the match", "z" + x80 + "M", 81, 82, {"…" + x80, "M", ""}},
        {"the line start is the previous newline", "first line\n" + QString("abc") + "M" + "\nlast",
            14, 15, {"abc", "M", ""}},
        {"match at the very end of a line", "abc\ndefM\nghi", 7, 8, {"def", "M", ""}},
        {"match right after a newline", "ab\nMcd", 3, 4, {"", "M", "cd"}},
        {"offsets clamped", "abc", -5, 99, {"", "abc", ""}},
        {"end before start", "abcdef", 4, 2, {"abcd", "", "ef"}},
        // The cut would begin on the trail half of a pair: it moves one unit later.
        {"cut before keeps pairs whole", musicalG + x80 + "M", 82, 83, {"…" + x80, "M", ""}},
        // The cut would end after the lead half of a pair: it moves one unit earlier.
        {"cut after keeps pairs whole", "M" + QString(79, u'x') + musicalG + "tail", 0, 1,
            {"", "M", QString(79, u'x') + "…"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchSnippet(c.text, identity, c.start, c.end), c.expected) << c.name;
    }
}

TEST(SearchText, SnippetDisplayTransformRunsOnEachPieceAfterTheCut)
{
    QStringList seen;
    const auto display = [&seen](const QString& piece) {
        seen.append(piece);
        return piece.toUpper();
    };
    const QString text = QString(85, u'a') + "m" + QString(3, u'b');
    const SearchSnippet snippet = searchSnippet(text, display, 85, 86);
    EXPECT_EQ(snippet.before, "…" + QString(80, u'A'));
    EXPECT_EQ(snippet.match, "M");
    EXPECT_EQ(snippet.after, "BBB");
    EXPECT_EQ(seen, (QStringList {QString(80, u'a'), "m", "bbb"}));
}

} // namespace
