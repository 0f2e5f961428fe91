#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>

namespace veloran {

// One match of the in-page search: UTF-16 offsets into the page text, end exclusive.
struct WebSearchMatch
{
    int start = 0;
    int end = 0;

    friend bool operator==(const WebSearchMatch&, const WebSearchMatch&) = default;
};

// "WebSearchMatch(start, end)".
VELORAN_APP_CORE_EXPORT QString toString(const WebSearchMatch& match);
VELORAN_APP_CORE_EXPORT size_t qHash(const WebSearchMatch& match, size_t seed = 0) noexcept;

// The expression a query searches page text with: case-insensitive; any run of whitespace
// matches any run; the three hyphens match each other; soft hyphens and zero-width
// characters in the text never stop a match. None for a query that is blank.
VELORAN_APP_CORE_EXPORT std::optional<QRegularExpression> webSearchPattern(const QString& query);

// Every non-empty match of the pattern in the text, in text order.
VELORAN_APP_CORE_EXPORT QList<WebSearchMatch> webSearchMatches(
    const QRegularExpression& pattern, const QString& text);

// Page text as result snippets show it: invisible characters gone, runs of spaces and tabs
// (not line feeds) made one space. Match offsets keep referring to the raw text.
VELORAN_APP_CORE_EXPORT QString webDisplayText(const QString& text);

} // namespace veloran
