/*
 * Table tests for the two passes that tidy licence texts: stripCommentMarkers removes comment
 * syntax, and joinBulletLines folds wrapped bullets into one line and sets them apart with blank
 * lines. The last test chains them with the markers stripped first, because a bullet still behind
 * its comment gutter does not start its line.
 */
#include "app/about/license_text.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the global
// namespace beside QString; it makes a failed comparison show the text.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace veloran {
namespace {

struct Case
{
    const char* name;
    QString input;
    QString expected;
};

// Puts a line feed between parts but none after the last, so a trailing "" stands for a final line
// break: {"a", ""} gives "a\n".
QString lines(std::initializer_list<const char*> parts)
{
    QStringList list;
    for (const char* p : parts)
        list.append(QString::fromUtf8(p));
    return list.join(QLatin1Char('\n'));
}

TEST(StripCommentMarkers, Table)
{
    // A line holding just a star decides how the others are read: with " *" present, " * * nested
    // bullet" loses its first star, while "* item one" in a text without such a line keeps it.
    // Marker-only lines become empty rather than vanish, so the line count stays the same. After
    // slashes a single space goes, which turns "//  indented" into " indented".
    const Case cases[] = {
        {"line comments lose the slashes and one space",
            lines({"// Copyright 2020 Someone", "//  indented", "\t// tabbed", "//"}),
            lines({"Copyright 2020 Someone", " indented", "tabbed", ""})},
        {"slashes inside a line stay", lines({"see https://example.org // here"}),
            lines({"see https://example.org // here"})},
        {"block comment body: openers, closers and gutters go, lines stay",
            lines({"/*", " * Copyright 2020", " *", " *   indented text", " */", "after"}),
            lines({"", "Copyright 2020", "", "  indented text", "", "after"})},
        {"a gutter is removed only with a lone-star line somewhere",
            lines({"* item one", "* item two"}), lines({"* item one", "* item two"})},
        {"block body also strips star gutters of bullet-looking lines",
            lines({" *", " * * nested bullet", "/**********/"}),
            lines({"", "* nested bullet", ""})},
        {"star run without a lone star is kept", lines({"*****", "text"}),
            lines({"*****", "text"})},
        {"empty text", QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripCommentMarkers(c.input), c.expected) << c.name;
}

TEST(JoinBulletLines, Table)
{
    // A continuation joins when its indent equals the column where the bullet's text starts: 2 for
    // "- item", 3 for "*  wide bullet". Once another line or a blank has ended the bullet, even a
    // matching indent no longer joins. A dash after "the total is" is ordinary text, whereas one
    // after ':', ';' or '.' opens a bullet. An existing blank line before a bullet is not doubled.
    const Case cases[] = {
        {"continuation indented to the text column joins",
            lines({"Conditions:", "* Redistributions of source code must", "  retain the notice."}),
            lines({"Conditions:", "", "* Redistributions of source code must retain the notice."})},
        {"continuation with trailing spaces on the bullet line",
            lines({"- first part   ", "  second part  "}), lines({"- first part second part"})},
        {"a line indented differently ends the bullet", lines({"- item", "    deeper", "   three"}),
            lines({"- item", "    deeper", "   three"})},
        {"an unindented line ends the bullet", lines({"- item", "plain text", "  two spaces"}),
            lines({"- item", "plain text", "  two spaces"})},
        {"consecutive bullets are separated by one blank line",
            lines({"Rules:", "- one", "- two", "", "- three"}),
            lines({"Rules:", "", "- one", "", "- two", "", "- three"})},
        {"bullet after a line ending in a word stays a plain line",
            lines({"the total is", "- 5 apples", "  more"}),
            lines({"the total is", "- 5 apples", "  more"})},
        {"after ';' and '.' bullets are taken", lines({"a;", "* b", "c.  ", "* d"}),
            lines({"a;", "", "* b", "c.  ", "", "* d"})},
        {"first line may be a bullet", lines({"*  wide bullet", "   wrapped"}),
            lines({"*  wide bullet wrapped"})},
        {"a blank line closes the bullet", lines({"- item", "", "  not joined"}),
            lines({"- item", "", "  not joined"})},
        {"star without a following space is no bullet", lines({"Notes.", "*bold*"}),
            lines({"Notes.", "*bold*"})},
        {"tabs are no bullet indent", lines({"Notes.", "\t- item"}), lines({"Notes.", "\t- item"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinBulletLines(c.input), c.expected) << c.name;
}

TEST(LicenceTidying, BothStepsTogether)
{
    // The lone star on the third line is what allows the gutters to be removed. That leaves "- to
    // use the" followed by "  software;", whose indent of 2 matches the bullet's text, so the two
    // join.
    const QString source = lines({"/*", " * Permission is granted:", " *", " * - to use the",
        " *   software;", " * - to copy it.", " */"});
    EXPECT_EQ(joinBulletLines(stripCommentMarkers(source)),
        lines(
            {"", "Permission is granted:", "", "- to use the software;", "", "- to copy it.", ""}));
}

} // namespace
} // namespace veloran
