/*
 * Gives a copy of a font the pixel size and weight of one type-scale entry, keeping its family and
 * other properties.
 */
#include "app/theme/typography.h"

namespace veloran {

QFont typeScaleFont(TypeScale scale, const QFont& base)
{
    struct Entry
    {
        int pixelSize;
        QFont::Weight weight;
    };
    static constexpr Entry entries[] = {
        {36, QFont::Normal}, // displaySmall
        {28, QFont::Normal}, // headlineMedium
        {24, QFont::Normal}, // headlineSmall
        {22, QFont::Normal}, // titleLarge
        {16, QFont::Medium}, // titleMedium
        {14, QFont::Medium}, // titleSmall
        {16, QFont::Normal}, // bodyLarge
        {14, QFont::Normal}, // bodyMedium
        {12, QFont::Normal}, // bodySmall
        {14, QFont::Medium}, // labelLarge
        {12, QFont::Medium}, // labelMedium
        {11, QFont::Medium}, // labelSmall
    };
    // The enum value is the row index, so the rows must keep the order of TypeScale: titleLarge is
    // 3 and gives 22 pixels at normal weight.
    const Entry& entry = entries[int(scale)];
    QFont font = base;
    font.setPixelSize(entry.pixelSize);
    font.setWeight(entry.weight);
    return font;
}

} // namespace veloran
