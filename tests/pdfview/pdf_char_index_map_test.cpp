/*
 * Checks the translation between UTF-16 offsets and character indexes, both ways, on a text whose
 * surrogate pairs make the two counts differ.
 */
#include "pdfview/pdf_char_index_map.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

TEST(PdfCharIndexMap, MapsUtf16OffsetsAroundSurrogatePairs)
{
    // "A", U+1D400 (two UTF-16 units), "B", U+1F600 (two units), "C".
    const QString text = QStringLiteral("A") + QString::fromUcs4(U"\U0001D400") + "B"
        + QString::fromUcs4(U"\U0001F600") + "C";
    ASSERT_EQ(text.size(), 7);
    struct Case
    {
        int offset;
        int codePointIndex;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1} /* low half belongs to its pair */, {3, 2}, {4, 3},
        {5, 3}, {6, 4}, {7, 5} /* end */};
    const PdfCharIndexMap codePoints(text, PdfCharIndexing::codePoints);
    const PdfCharIndexMap units(text, PdfCharIndexing::utf16Units);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(codePoints.charIndex(c.offset), c.codePointIndex);
        EXPECT_EQ(units.charIndex(c.offset), c.offset);
    }
    // Back from an index comes the first unit of its character: the pair at index 1 fills offsets
    // 1 and 2, so index 2 gives 3. Index 5, one past the last character, gives the text's size.
    const int backCases[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}, {5, 7}};
    for (const auto& [index, offset] : backCases)
        EXPECT_EQ(codePoints.utf16Offset(index), offset) << "index " << index;
}

} // namespace
} // namespace veloran
