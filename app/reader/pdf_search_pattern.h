#pragma once

#include "app/app_core_export.h"

#include <QRegularExpression>
#include <QString>

namespace veloran {

// The expression that what the user typed searches PDF page text with: case-insensitive with
// Unicode case folding; every hyphen finds every hyphen; a line-end hyphen mark (U+0002 or
// U+FFFE) may stand between any two characters; "fi" and "fl" also find the single characters
// that fonts use for their ligatures. Spaces match only spaces. A lone surrogate is searched
// as that character (page text matching, findPdfTextMatches, names it the same way). The query
// must not be empty.
VELORAN_APP_CORE_EXPORT QRegularExpression pdfSearchPattern(const QString& query);

// Page text as a result quotes it: line-end hyphen marks removed, the font ligature
// characters U+0012 and U+001A spelt "fi".
VELORAN_APP_CORE_EXPORT QString pdfDisplayText(const QString& text);

} // namespace veloran
