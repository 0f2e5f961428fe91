/*
 * Checks the page search on plain strings. webSearchPattern() turns a query into an expression, or
 * into nothing when the query is blank, and webSearchMatches() lists where that expression occurs
 * in a text. webDisplayText(), which tidies a text for display, is tested on its own at the end.
 */
#include "app/web_pages/web_search_pattern.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// Runs the two search functions in turn and cuts the matches out of the text as they stand there,
// so hidden characters and line breaks inside a match show up in the result. A query without a
// pattern gives an empty list, just as one without matches does.
QStringList found(const QString& query, const QString& text)
{
    QStringList pieces;
    const auto pattern = webSearchPattern(query);
    if (!pattern)
        return pieces;
    for (const WebSearchMatch& match : webSearchMatches(*pattern, text))
        pieces.append(text.mid(match.start, match.end - match.start));
    return pieces;
}

TEST(WebSearchPattern, FindsWhatAReaderMeans)
{
    struct Case
    {
        const char* name;
        QString query;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"any letter case", "Scale", "scale SCALE sCaLe", {"scale", "SCALE", "sCaLe"}},
        {"two spaces find a line break", "major  scale", "major\nscale, major scale",
            {"major\nscale", "major scale"}},
        {"surrounding blanks are trimmed", "  root ", "the root", {"root"}},
        {"plain hyphen finds all three", "e-mail", "e-mail e\u2010mail e\u2011mail email",
            {"e-mail", "e\u2010mail", "e\u2011mail"}},
        {"non-breaking hyphen in the query too", "e\u2011mail", "e-mail", {"e-mail"}},
        {"soft hyphen in the text", "hyphenation", "hy\u00ADphen\u00ADation",
            {"hy\u00ADphen\u00ADation"}},
        {"zero-width characters in the text", "chord", "ch\u200Bo\u200Dr\u2060d",
            {"ch\u200Bo\u200Dr\u2060d"}},
        {"invisible characters in the query are dropped", "ch\u200Bord", "chord", {"chord"}},
        {"regular-expression characters are literal", "a.b (c)", "axb (c) a.b (c)", {"a.b (c)"}},
        {"a ligature character is not its letters", "office", "o\uFB03ce office", {"office"}},
        {"letters beyond the basic plane", "\U0001D11E clef", "the \U0001D11E  clef",
            {"\U0001D11E  clef"}},
        {"accents are not folded", "resume", "r\u00E9sum\u00E9 resume", {"resume"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.query, c.text), c.expected) << c.name;
}

TEST(WebSearchPattern, BlankOrInvisibleQueriesFindNothing)
{
    EXPECT_FALSE(webSearchPattern(QString()));
    EXPECT_FALSE(webSearchPattern(QStringLiteral("   \t\n")));
    // Only invisible characters: an expression that matches nothing but empty text.
    const auto invisible = webSearchPattern(QStringLiteral("\u00AD\u200B"));
    ASSERT_TRUE(invisible);
    // Empty matches are left out of the list; otherwise this text would give one at each position.
    EXPECT_TRUE(webSearchMatches(*invisible, QStringLiteral("any text at all")).isEmpty());
}

TEST(WebSearchPattern, MatchesAreUtf16OffsetsInTextOrder)
{
    const QString text = QStringLiteral("\U0001F3B5 la la");
    const auto pattern = webSearchPattern(QStringLiteral("la"));
    ASSERT_TRUE(pattern);
    const QList<WebSearchMatch> matches = webSearchMatches(*pattern, text);
    // The note takes two UTF-16 code units, 0 and 1, and the space is unit 2, so the first "la"
    // runs from 3 up to but not including 5.
    EXPECT_EQ(matches, (QList<WebSearchMatch> {{3, 5}, {6, 8}}));
    EXPECT_EQ(toString(matches[0]), QStringLiteral("WebSearchMatch(3, 5)"));
    EXPECT_EQ(QSet<WebSearchMatch>({{3, 5}, {3, 5}, {6, 8}}).size(), 2);
    // Start and end are not interchangeable, so the hash has to depend on their order.
    EXPECT_NE(qHash(WebSearchMatch {3, 5}), qHash(WebSearchMatch {5, 3}));
}

TEST(WebDisplayText, DropsInvisiblesAndFoldsSpaceRunsButKeepsLineFeeds)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    // A run of spaces, tabs or no-break spaces becomes one space, while line feeds stay one for
    // one. In "a \n b" the line feed separates two runs of one space, so nothing changes.
    const Case cases[] = {
        {"plain", "plain"},
        {"hy\u00ADphen", "hyphen"},
        {"a  b\t\tc", "a b c"},
        {"a \u00A0b", "a b"},
        {"line\n\nbreaks stay", "line\n\nbreaks stay"},
        {"a \n b", "a \n b"},
        {"x\u200B\u200C\u200D\u2060y", "xy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(webDisplayText(c.text), c.expected) << c.text.toStdString();
}

} // namespace
