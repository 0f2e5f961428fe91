/*
 * Builds the expression for in-page search, collects its matches and prepares text for display.
 * webSearchPattern turns the query into one part per code point and joins the parts with an
 * optional run of invisible characters; webSearchMatches then runs the result over the raw page
 * text. The character tests for the query and the classes used on the text must list the same
 * characters, or a query copied from a page could fail to find itself.
 */
#include "app/web_pages/web_search_pattern.h"

#include <QHashFunctions>
#include <QStringList>

namespace veloran {

namespace {

const QString whitespacePart = QStringLiteral("\\s+");
const QString hyphenPart = QStringLiteral("[\\-\u2010\u2011]");
// Soft hyphen, zero-width space, zero-width non-joiner, zero-width joiner, word joiner.
const QString invisibleClass = QStringLiteral("[\u00AD\u200B\u200C\u200D\u2060]");

bool isInvisible(char32_t c)
{
    return c == 0x00AD || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060;
}

bool isHyphen(char32_t c)
{
    return c == U'-' || c == 0x2010 || c == 0x2011;
}

} // namespace

QString toString(const WebSearchMatch& match)
{
    return QStringLiteral("WebSearchMatch(%1, %2)").arg(match.start).arg(match.end);
}

size_t qHash(const WebSearchMatch& match, size_t seed) noexcept
{
    return qHashMulti(seed, match.start, match.end);
}

std::optional<QRegularExpression> webSearchPattern(const QString& query)
{
    const QList<uint> codePoints = query.trimmed().toUcs4();
    if (codePoints.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const uint c : codePoints) {
        // A run of whitespace gives one part, even with invisible characters inside it, since
        // those add no part.
        if (QChar::isSpace(c)) {
            if (parts.isEmpty() || parts.last() != whitespacePart)
                parts.append(whitespacePart);
        } else if (isHyphen(c)) {
            parts.append(hyphenPart);
        } else if (!isInvisible(c)) {
            // Escaped one code point at a time, so `.` is matched literally and the joining class
            // never falls between two surrogates.
            const char32_t one[] = {static_cast<char32_t>(c)};
            parts.append(QRegularExpression::escape(QString::fromUcs4(one, 1)));
        }
    }
    // With Unicode properties `\s` also matches spaces such as U+00A0, in line with QChar::isSpace
    // above.
    return QRegularExpression(parts.join(invisibleClass + QLatin1Char('*')),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

QList<WebSearchMatch> webSearchMatches(const QRegularExpression& pattern, const QString& text)
{
    QList<WebSearchMatch> matches;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int start = static_cast<int>(match.capturedStart());
        const int end = static_cast<int>(match.capturedEnd());
        // A query of invisible characters alone leaves an empty pattern, whose zero-length matches
        // are dropped here.
        if (end > start)
            matches.append({start, end});
    }
    return matches;
}

QString webDisplayText(const QString& text)
{
    static const QRegularExpression invisible(invisibleClass);
    static const QRegularExpression spaceRun(
        QStringLiteral("[^\\S\\n]{2,}"), QRegularExpression::UseUnicodePropertiesOption);
    QString display = text;
    // Removed first, so two spaces with a zero-width space between them become one run and
    // collapse.
    display.remove(invisible);
    display.replace(spaceRun, QStringLiteral(" "));
    return display;
}

} // namespace veloran
