/*
 * Cuts text into plain and highlighted runs for showing search matches. The search runs on a
 * folded copy of the text, and each hit is mapped back to positions in the original, so the spans
 * carry the text as it was written. A ready-made snippet needs no search, because its match is
 * already set apart.
 */
#include "app/theme/highlighted_spans.h"

namespace veloran {

QList<TextSpan> buildHighlightedSpans(const TextStyle& baseStyle, const TextStyle& highlightStyle,
    const QString& query, const QString& text)
{
    const QString needle = foldText(query.trimmed()).text;
    // An empty needle is found at every position, and a hit at 0 would read the end table at index
    // -1.
    if (needle.isEmpty())
        return {TextSpan {text, std::nullopt}};

    TextStyle highlighted = baseStyle;
    highlighted.backgroundColor = highlightStyle.backgroundColor;
    highlighted.color = highlightStyle.color;
    highlighted.fontWeight = highlightStyle.fontWeight;

    const FoldedText folded = foldText(text);
    QList<TextSpan> spans;
    int cursor = 0;
    for (qsizetype hit = folded.text.indexOf(needle); hit >= 0;
         hit = folded.text.indexOf(needle, hit + needle.size())) {
        const int start = folded.starts.at(hit);
        // Taken from the last matched folded character, so the span may be longer or shorter than
        // the needle.
        const int end = folded.ends.at(hit + needle.size() - 1);
        if (start > cursor)
            spans.append({text.mid(cursor, start - cursor), std::nullopt});
        spans.append({text.mid(start, end - start), highlighted});
        cursor = end;
    }
    if (cursor < text.size())
        spans.append({text.mid(cursor), std::nullopt});
    return spans;
}

TextStyle searchSnippetRootStyle()
{
    TextStyle style;
    style.fontSize = 14;
    return style;
}

QList<TextSpan> searchSnippetSpans(const SearchSnippet& snippet, const TextStyle& highlightStyle)
{
    TextStyle match;
    match.fontSize = 14;
    match.backgroundColor = highlightStyle.backgroundColor;
    match.color = highlightStyle.color;
    match.fontWeight = highlightStyle.fontWeight;
    return {TextSpan {snippet.before, std::nullopt}, TextSpan {snippet.match, match},
        TextSpan {snippet.after, std::nullopt}};
}

} // namespace veloran
