#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace veloran {

// Accent- and case-insensitive text for searching. `starts[i]` and `ends[i]` give, for each
// UTF-16 unit i of `text`, the range of source units it came from.
struct FoldedText
{
    QString text;
    QList<int> starts;
    QList<int> ends;
};

// Lower-cases every code point, folds the accented Latin-1 letters to their base letter and
// drops combining marks (a base letter's range then covers its marks).
VELORAN_APP_CORE_EXPORT FoldedText foldText(const QString& text);

// True when the trimmed query folds to nothing or its folding occurs in the text's folding.
VELORAN_APP_CORE_EXPORT bool searchTextMatches(const QString& text, const QString& query);

// One search result's line: up to 80 units of context on either side of the match, never
// across a line break, never splitting a surrogate pair; "…" marks a cut.
struct SearchSnippet
{
    QString before;
    QString match;
    QString after;

    bool operator==(const SearchSnippet&) const = default;
};

// The snippet of the match [start, end) (UTF-16 offsets, clamped). `display` is applied to
// each piece after the cut, so the limits count the raw text.
VELORAN_APP_CORE_EXPORT SearchSnippet searchSnippet(
    const QString& text, const std::function<QString(const QString&)>& display, int start, int end);

} // namespace veloran
