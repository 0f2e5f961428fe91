#pragma once

#include "pdfview/pdfview_export.h"

#include <QList>
#include <QString>

namespace veloran {

// How the PDF engine numbers the characters of a page's text: one index per UTF-16 unit
// (a character outside the BMP takes two) or one per code point.
enum class PdfCharIndexing { utf16Units, codePoints };

// Converts between UTF-16 offsets into a page's text (what QString and QRegularExpression
// use) and the engine's character indexes (what selection by index takes).
class VELORAN_PDFVIEW_EXPORT PdfCharIndexMap
{
public:
    PdfCharIndexMap(const QString& text, PdfCharIndexing indexing);

    PdfCharIndexing indexing() const { return m_indexing; }
    // Engine index of the character at a UTF-16 offset; an offset inside a surrogate pair
    // maps to its pair. Offsets past the end map past the last character.
    int charIndex(int utf16Offset) const;
    int utf16Offset(int charIndex) const;

private:
    PdfCharIndexing m_indexing;
    // Offsets (UTF-16) at which a surrogate pair starts, ascending; empty for plain text.
    QList<int> m_pairs;
};

} // namespace veloran
