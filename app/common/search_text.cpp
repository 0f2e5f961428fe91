/*
 * Folds text for accent- and case-insensitive search and cuts the line shown for a result. Folding
 * can change the number of units, so foldText() records the source range of each folded unit,
 * which lets a hit in the folded text be traced back to source offsets. searchSnippet() works on
 * such source offsets, not on folded ones.
 */
#include "app/common/search_text.h"

namespace veloran {

namespace {

constexpr int snippetContext = 80;
const QString ellipsis = QStringLiteral("\u2026");

bool isCombiningMark(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF)
        || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF)
        || (c >= 0xFE20 && c <= 0xFE2F);
}

// The base letter of an accented Latin-1 letter, or 0.
char16_t latin1Base(char32_t c)
{
    if (c < 0xC0 || c > 0xFF)
        return 0;
    // For example, 0xE9 (é) becomes 0xC9 and yields 'e'.
    const char32_t lower = c >= 0xE0 ? c - 0x20 : c; // the table is symmetric in case
    if (lower <= 0xC5)
        return u'a';
    if (lower == 0xC7)
        return u'c';
    if (lower >= 0xC8 && lower <= 0xCB)
        return u'e';
    if (lower >= 0xCC && lower <= 0xCF)
        return u'i';
    if (lower == 0xD1)
        return u'n';
    if (lower >= 0xD2 && lower <= 0xD6)
        return u'o';
    if (lower >= 0xD9 && lower <= 0xDC)
        return u'u';
    // Tested on the original value, because 0xFF (ÿ) minus 0x20 is 0xDF, which is ß and not an
    // accented y.
    if (c == 0xDD || c == 0xFD || c == 0xFF)
        return u'y';
    return 0;
}

} // namespace

FoldedText foldText(const QString& text)
{
    FoldedText folded;
    folded.text.reserve(text.size());
    folded.starts.reserve(text.size());
    folded.ends.reserve(text.size());
    const qsizetype length = text.size();
    for (qsizetype b = 0; b < length;) {
        const char16_t unit = text.at(b).unicode();
        char32_t codePoint = unit;
        qsizetype e = b + 1;
        if (QChar::isHighSurrogate(unit) && e < length && text.at(e).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(unit, text.at(e).unicode());
            e = b + 2;
        }
        QString piece;
        if (const char16_t base = latin1Base(codePoint))
            piece = QChar(base);
        else if (!isCombiningMark(codePoint))
            piece = QString::fromUcs4(&codePoint, 1).toLower();
        if (piece.isEmpty()) {
            // The mark joins the letter before it: "e" followed by U+0301 folds to one "e" with
            // range 0 to 2. A mark at the very start has no letter to join and is dropped.
            if (!folded.ends.isEmpty())
                folded.ends.last() = int(e);
        } else {
            // A piece can have several units, as with a surrogate pair, and each of them maps to
            // the whole source range.
            for (qsizetype i = 0; i < piece.size(); ++i) {
                folded.starts.append(int(b));
                folded.ends.append(int(e));
            }
            folded.text += piece;
        }
        b = e;
    }
    return folded;
}

bool searchTextMatches(const QString& text, const QString& query)
{
    const QString needle = foldText(query.trimmed()).text;
    // An empty needle also arises from a query made only of combining marks, and it matches every
    // text.
    return needle.isEmpty() || foldText(text).text.contains(needle);
}

SearchSnippet searchSnippet(
    const QString& text, const std::function<QString(const QString&)>& display, int start, int end)
{
    const int length = int(text.size());
    start = qBound(0, start, length);
    // Bounded below by the clamped start, so a reversed range becomes an empty match.
    end = qBound(start, end, length);

    // The guard matters at 0, since lastIndexOf() takes a start of -1 as the last character. In
    // "ab\ncd" with start 4 the break is at 2, so the line starts at 3.
    const int lineStart = start >= 1 ? int(text.lastIndexOf(u'\n', start - 1)) + 1 : 0;
    int snippetStart = lineStart;
    QString prefix;
    if (start - lineStart > snippetContext) {
        snippetStart = start - snippetContext;
        // The cut fell inside a surrogate pair, so the whole pair is left out and the context is
        // one unit shorter.
        if (text.at(snippetStart).isLowSurrogate())
            ++snippetStart;
        prefix = ellipsis;
    }

    // Searched from the end of the match, so a match that itself spans a line break stays whole.
    const qsizetype newline = text.indexOf(u'\n', end);
    const int lineEnd = newline < 0 ? length : int(newline);
    int snippetEnd = lineEnd;
    QString suffix;
    if (lineEnd - end > snippetContext) {
        snippetEnd = end + snippetContext;
        if (text.at(snippetEnd - 1).isHighSurrogate())
            --snippetEnd;
        suffix = ellipsis;
    }

    return SearchSnippet {
        prefix + display(text.mid(snippetStart, start - snippetStart)),
        display(text.mid(start, end - start)),
        display(text.mid(end, snippetEnd - end)) + suffix,
    };
}

} // namespace veloran
