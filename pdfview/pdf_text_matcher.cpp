#include "pdfview/pdf_text_matcher.h"

#include <algorithm>

namespace veloran {

namespace {

// Moves a context boundary off the low half of a surrogate pair, inwards.
int contextStartAt(const QString& text, int start)
{
    if (start > 0 && start < text.size() && text[start].isLowSurrogate()
        && text[start - 1].isHighSurrogate())
        return start + 1;
    return start;
}

int contextEndAt(const QString& text, int end)
{
    if (end > 0 && end < text.size() && text[end].isLowSurrogate()
        && text[end - 1].isHighSurrogate())
        return end - 1;
    return end;
}

bool isLoneSurrogateAt(const QString& text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

char32_t pdfLoneSurrogateStandIn(char16_t unit)
{
    return 0x10F800 + (unit - 0xD800);
}

QList<PdfTextMatch> findPdfTextMatches(
    const QString& text, int pageIndex, const QRegularExpression& pattern, int contextLength)
{
    // The expression engine refuses text that is not well-formed UTF-16 (it would find nothing
    // on the whole page): each lone surrogate is matched as its stand-in, two units wide, and
    // the offsets are mapped back to the page text.
    QString subject;
    QList<int> textOffset; // subject offset -> page text offset; empty: the same
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLoneSurrogateAt(text, i)) {
            if (!textOffset.isEmpty()) {
                subject.append(text[i]);
                textOffset.append(int(i));
            }
            continue;
        }
        if (textOffset.isEmpty()) {
            subject = text.left(i);
            for (int k = 0; k < i; ++k)
                textOffset.append(k);
        }
        const char32_t standIn = pdfLoneSurrogateStandIn(text[i].unicode());
        subject.append(QString::fromUcs4(&standIn, 1));
        textOffset.append(int(i));
        textOffset.append(int(i));
    }
    if (!textOffset.isEmpty())
        textOffset.append(int(text.size()));
    const auto toText
        = [&](qsizetype offset) { return textOffset.isEmpty() ? int(offset) : textOffset[offset]; };

    QList<PdfTextMatch> matches;
    auto it = pattern.globalMatch(textOffset.isEmpty() ? text : subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = toText(m.capturedStart());
        const int end = toText(m.capturedEnd());
        if (end <= start)
            continue;
        PdfTextMatch match;
        match.pageNumber = pageIndex + 1;
        match.start = start;
        match.end = end;
        match.contextStart = contextStartAt(text, std::max(0, start - contextLength));
        const int contextEnd = contextEndAt(text, std::min(int(text.size()), end + contextLength));
        match.context = text.mid(match.contextStart, contextEnd - match.contextStart);
        matches.append(std::move(match));
    }
    return matches;
}

} // namespace veloran
