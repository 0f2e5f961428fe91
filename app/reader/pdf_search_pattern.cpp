/*
 * Builds the regular expression for a typed query and tidies page text for display. The query is
 * first reduced to plain hyphens and spelt-out ligatures, then split into code points. These
 * become pieces that also accept the variants found in page text, and the pieces are joined by an
 * optional line-end hyphen mark.
 */
#include "app/reader/pdf_search_pattern.h"

#include "pdfview/pdf_text_search.h"

#include <QStringList>

namespace veloran {

namespace {

QString charClass(std::initializer_list<char16_t> characters)
{
    QString result = QStringLiteral("[");
    for (const char16_t c : characters)
        result += QRegularExpression::escape(QString(QChar(c)));
    return result + QLatin1Char(']');
}

const QString& anyHyphen()
{
    static const QString pattern = charClass({u'-', 0x2010, 0x2011, 0x0002, 0xFFFE});
    return pattern;
}

const QString& optionalLineEndHyphen()
{
    // Accepts at most one mark, so two in a row between letters break the match.
    static const QString pattern = charClass({0x0002, 0xFFFE}) + QLatin1Char('?');
    return pattern;
}

// The single characters that stand for a lower-case letter pair in page text.
QString ligatureClass(const QString& pair)
{
    if (pair == QLatin1String("fi"))
        return charClass({0x0012, 0x001A, 0xFB01});
    if (pair == QLatin1String("fl"))
        return charClass({0xFB02});
    return {};
}

// Code points, each a string of its own; a lone surrogate is an item too.
QStringList codePointItems(const QString& text)
{
    QStringList items;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Keeping a surrogate pair as one item stops the optional hyphen mark from being inserted
        // between its halves.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            items.append(text.mid(i, 2));
            ++i;
        } else {
            items.append(QString(text[i]));
        }
    }
    return items;
}

// One item written literally. A lone surrogate cannot stand in a well-formed expression: it is
// written as the code point that page text matching puts in its place.
QString escapedItem(const QString& item)
{
    if (item.size() == 1 && item[0].isSurrogate()) {
        return QStringLiteral("\\x{%1}").arg(
            uint(pdfLoneSurrogateStandIn(item[0].unicode())), 0, 16);
    }
    return QRegularExpression::escape(item);
}

} // namespace

QRegularExpression pdfSearchPattern(const QString& query)
{
    QString normalized = query;
    normalized.replace(QChar(0x2010), QLatin1Char('-'));
    normalized.replace(QChar(0x2011), QLatin1Char('-'));
    // A pasted ligature becomes two letters, so it takes the pair branch below and finds both the
    // letters and the single characters.
    normalized.replace(QChar(0xFB01), QLatin1String("fi"));
    normalized.replace(QChar(0xFB02), QLatin1String("fl"));
    const QStringList items = codePointItems(normalized);

    QStringList pieces;
    for (qsizetype i = 0; i < items.size();) {
        if (i + 1 < items.size()) {
            // Lower-casing only for the lookup lets "FI" and "Fi" find the ligatures too, while
            // the typed letters go into the piece.
            const QString ligature = ligatureClass((items[i] + items[i + 1]).toLower());
            if (!ligature.isEmpty()) {
                // The group keeps the alternation inside this piece; without it the bar would
                // split the whole expression in two.
                pieces.append(QStringLiteral("(?:") + escapedItem(items[i])
                    + optionalLineEndHyphen() + escapedItem(items[i + 1]) + QLatin1Char('|')
                    + ligature + QLatin1Char(')'));
                // In "ffi" the first two letters form no known pair, so one f is written alone and
                // the remaining two become the fi piece.
                i += 2;
                continue;
            }
        }
        pieces.append(items[i] == QLatin1String("-") ? anyHyphen() : escapedItem(items[i]));
        ++i;
    }
    return QRegularExpression(pieces.join(optionalLineEndHyphen()),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// Removing marks and expanding ligatures changes the length, so offsets into the page text do not
// fit the returned string.
QString pdfDisplayText(const QString& text)
{
    QString display = text;
    display.remove(QChar(0x0002));
    display.remove(QChar(0xFFFE));
    display.replace(QChar(0x0012), QLatin1String("fi"));
    display.replace(QChar(0x001A), QLatin1String("fi"));
    return display;
}

} // namespace veloran
