/*
 * Cleans licence texts copied from source comments, in two passes over their lines.
 * stripCommentMarkers removes the comment syntax, and joinBulletLines then merges wrapped bullet
 * items. The order matters, because a "*" gutter looks like a bullet to the second pass. The
 * patterns are function-local statics, compiled once on first use.
 */
#include "app/about/license_text.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace veloran {

namespace {

const QRegularExpression& lineCommentPrefix()
{
    // At most one space after the slashes goes with them, so "//   x" becomes "  x" and deeper
    // indentation survives.
    static const QRegularExpression re(QStringLiteral("^[ \\t]*// ?"));
    return re;
}

const QRegularExpression& loneStarLine()
{
    static const QRegularExpression re(QStringLiteral("^[ \\t]*\\*[ \\t]*$"));
    return re;
}

const QRegularExpression& openerOrCloserLine()
{
    static const QRegularExpression re(QStringLiteral("^[ \\t]*[/*]+[ \\t]*$"));
    return re;
}

const QRegularExpression& starGutter()
{
    static const QRegularExpression re(QStringLiteral("^[ \\t]*\\* ?"));
    return re;
}

const QRegularExpression& bulletStart()
{
    static const QRegularExpression re(QStringLiteral("^ *[*-] +"));
    return re;
}

const QRegularExpression& sentenceEnd()
{
    // Also matches an empty or blank line, so a bullet may follow one.
    static const QRegularExpression re(QStringLiteral("(^|[:;.])\\s*$"));
    return re;
}

bool isBlank(const QString& line)
{
    return line.trimmed().isEmpty();
}

qsizetype leadingWhitespace(const QString& line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n).isSpace())
        ++n;
    return n;
}

QString withoutTrailingWhitespace(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

} // namespace

QString stripCommentMarkers(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line.remove(lineCommentPrefix());

    // Tested after the "//" prefixes are gone, so "// *" counts as a lone star too. Without such a
    // line, stars are left alone, as they may be real bullets.
    const bool blockCommentBody = std::any_of(lines.cbegin(), lines.cend(),
        [](const QString& l) { return loneStarLine().match(l).hasMatch(); });
    if (blockCommentBody) {
        for (QString& line : lines) {
            if (openerOrCloserLine().match(line).hasMatch())
                line.clear();
            line.remove(starGutter());
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString joinBulletLines(const QString& text)
{
    QStringList out;
    // The text column of the bullet being continued, -1 while none is open.
    qsizetype openBulletColumn = -1;

    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch bullet = bulletStart().match(line);
        // A new bullet needs an open bullet, the start of the text, or a previous line that is
        // blank or ends in ":", ";" or ".". This keeps a wrapped prose line that happens to begin
        // with "- " from being taken for an item.
        const bool takesBullet = bullet.hasMatch()
            && (openBulletColumn >= 0 || out.isEmpty()
                || sentenceEnd().match(out.constLast()).hasMatch());
        if (takesBullet) {
            if (!out.isEmpty() && !isBlank(out.constLast()))
                out.append(QString());
            out.append(line);
            // The end of the match is the column where the item's text starts: 4 for "  * item".
            openBulletColumn = bullet.capturedEnd();
            continue;
        }
        // A continuation must be indented to exactly that column. With column 4, a line indented
        // by 4 is joined to the item, while one indented by 3 or 6 closes it.
        if (openBulletColumn >= 0 && !isBlank(line)
            && leadingWhitespace(line) == openBulletColumn) {
            out.last()
                = withoutTrailingWhitespace(out.constLast()) + QLatin1Char(' ') + line.trimmed();
            continue;
        }
        out.append(line);
        openBulletColumn = -1;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace veloran
