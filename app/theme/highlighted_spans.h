#pragma once

#include "app/app_core_export.h"
#include "app/common/search_text.h"
#include "app/theme/text_style.h"

#include <QList>
#include <QString>
#include <optional>

namespace veloran {

// A run of text: plain (no style: it inherits its parent's) or highlighted.
struct TextSpan
{
    QString text;
    std::optional<TextStyle> style;

    bool operator==(const TextSpan&) const = default;
};

// The text cut into plain spans and, for each non-overlapping match of the query, a span in
// the base style with the highlight's colour, background and weight. An empty text gives no
// span; a text without a match one plain span.
VELORAN_APP_CORE_EXPORT QList<TextSpan> buildHighlightedSpans(const TextStyle& baseStyle,
    const TextStyle& highlightStyle, const QString& query, const QString& text);

// A snippet as rich text: the root style (size 14), the match in size 14 with the highlight's
// colour, background and weight, and the pieces around it plain.
VELORAN_APP_CORE_EXPORT TextStyle searchSnippetRootStyle();
VELORAN_APP_CORE_EXPORT QList<TextSpan> searchSnippetSpans(
    const SearchSnippet& snippet, const TextStyle& highlightStyle);

} // namespace veloran
