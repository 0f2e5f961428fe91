#include "pdfview/pdf_char_index_map.h"

#include <algorithm>

namespace veloran {

PdfCharIndexMap::PdfCharIndexMap(const QString& text, PdfCharIndexing indexing)
    : m_indexing(indexing)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            m_pairs.append(i);
            ++i;
        }
    }
}

int PdfCharIndexMap::charIndex(int utf16Offset) const
{
    if (m_indexing == PdfCharIndexing::utf16Units)
        return utf16Offset;
    // Each pair that starts before the offset counts once instead of twice; an offset on the
    // low half of a pair belongs to that pair.
    const auto before = std::lower_bound(m_pairs.begin(), m_pairs.end(), utf16Offset);
    return utf16Offset - int(before - m_pairs.begin());
}

int PdfCharIndexMap::utf16Offset(int charIndex) const
{
    if (m_indexing == PdfCharIndexing::utf16Units)
        return charIndex;
    int offset = charIndex;
    for (int pair : m_pairs) {
        if (pair < offset)
            ++offset;
        else
            break;
    }
    return offset;
}

} // namespace veloran
