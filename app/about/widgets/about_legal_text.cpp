/*
 * Turns the small markup of legal texts into blocks of styled spans, then writes those blocks into
 * a text document. parseLegalText cuts the text into lines, picks a kind for each by its prefix
 * and passes bullets and paragraphs on to parseLegalInline for their emphasis. appendLegalText
 * gives each block its margins and font, and each span its weight and slant. Parsing touches no
 * document, so the two halves can be used apart.
 */
#include "app/about/widgets/about_legal_text.h"

#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace veloran {

namespace {

// Compiled once and shared. The three-star form has to come first: with the two-star form ahead of
// it, "***x***" would give a bold "*x" and leave a stray "*".
const QRegularExpression& emphasis()
{
    static const QRegularExpression re(QStringLiteral("\\*\\*\\*(.+?)\\*\\*\\*|\\*\\*(.+?)\\*\\*"));
    return re;
}

QString withoutTrailingWhitespace(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

// No colour of its own: the text is drawn in the browser's text colour, which follows the
// theme.
QTextCharFormat charFormat(const QFont& font)
{
    QTextCharFormat format;
    format.setFont(font);
    return format;
}

} // namespace

QList<LegalTextSpan> parseLegalInline(const QString& line)
{
    QList<LegalTextSpan> spans;
    // The end of the last match, so the plain text between matches is kept: "a **b** c" gives "a
    // ", a bold "b" and " c".
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = emphasis().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > at)
            spans.append({line.mid(at, match.capturedStart() - at), false, false});
        // A group that took no part in the match starts at -1, which tells the two alternatives
        // apart.
        if (match.capturedStart(1) >= 0)
            spans.append({match.captured(1), true, true});
        else
            spans.append({match.captured(2), true, false});
        at = match.capturedEnd();
    }
    if (at < line.size())
        spans.append({line.mid(at), false, false});
    return spans;
}

QList<LegalTextBlock> parseLegalText(const QString& text)
{
    QList<LegalTextBlock> blocks;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the "\r" of a CRLF text. A line holding just "# " is cut to "#"
        // here and so ends up as a paragraph.
        const QString line = withoutTrailingWhitespace(raw);
        if (line.isEmpty())
            continue;
        LegalTextBlock block;
        // Headings skip parseLegalInline, so stars in them are shown as they stand.
        if (line.startsWith(QLatin1String("# "))) {
            block.kind = LegalTextBlock::Kind::heading;
            block.spans = {{line.mid(2), false, false}};
        } else if (line.startsWith(QLatin1String("## "))) {
            block.kind = LegalTextBlock::Kind::subheading;
            block.spans = {{line.mid(3), false, false}};
        } else if (line.startsWith(QLatin1String("- "))) {
            block.kind = LegalTextBlock::Kind::bullet;
            block.spans = parseLegalInline(line.mid(2));
            // Added after the parsing, as a span of its own, so emphasis in the text leaves the
            // bullet sign plain.
            block.spans.prepend({QStringLiteral("\u2022  "), false, false});
        } else {
            block.kind = LegalTextBlock::Kind::paragraph;
            QString body = line;
            if (body.size() >= 2 && body.startsWith(QLatin1Char('<'))
                && body.endsWith(QLatin1Char('>')))
                body = body.mid(1, body.size() - 2);
            block.spans = parseLegalInline(body);
        }
        blocks.append(block);
    }
    return blocks;
}

void appendLegalText(QTextCursor& cursor, const QList<LegalTextBlock>& blocks)
{
    const QFont base = cursor.document()->defaultFont();
    for (const LegalTextBlock& block : blocks) {
        QTextBlockFormat format;
        QFont font = typeScaleFont(TypeScale::bodyMedium, base);
        switch (block.kind) {
        case LegalTextBlock::Kind::heading:
            font = typeScaleFont(TypeScale::titleMedium, base);
            format.setBottomMargin(12);
            break;
        case LegalTextBlock::Kind::subheading:
            font = typeScaleFont(TypeScale::titleSmall, base);
            format.setTopMargin(8);
            format.setBottomMargin(6);
            break;
        case LegalTextBlock::Kind::bullet:
            format.setLeftMargin(8);
            format.setBottomMargin(4);
            break;
        case LegalTextBlock::Kind::paragraph:
            format.setBottomMargin(10);
            break;
        }
        // An empty block has length 1, its separator alone. At the start of an empty document that
        // block is reused; inserting another would leave a blank line on top.
        if (cursor.block().length() > 1 || cursor.position() > 0)
            cursor.insertBlock(format);
        else
            cursor.setBlockFormat(format);
        for (const LegalTextSpan& span : block.spans) {
            QFont spanFont = font;
            // Other spans keep the weight that the type scale gave the block.
            if (span.bold)
                spanFont.setWeight(QFont::Bold);
            spanFont.setItalic(span.italic);
            cursor.insertText(span.text, charFormat(spanFont));
        }
    }
}

} // namespace veloran
