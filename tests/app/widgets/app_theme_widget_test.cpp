/*
 * Checks the colours and styles a theme is built with, then the icon glyphs as they are really
 * painted. The theme tests build light and dark themes and compare their roles, palette and search
 * styles. The glyph tests paint into transparent images and compare the summed alpha, so they need
 * no reference pictures and can tell filled from outlined, mirrored from plain and disabled from
 * normal.
 */
#include "app/theme/application_constants.h"
#include "app/theme/icon_glyph.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/icon_glyph_painter.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// Sums the alpha of all pixels as a measure of how much was painted. A solid 48 x 48 image gives
// 48 * 48 * 255 = 587520, well within an int.
int inkOf(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y));
    }
    return ink;
}

QImage drawn(IconGlyph glyph, IconFill fill, int size = 48)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so without this the ink sum would include garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintIconGlyph(painter, QRectF(0, 0, size, size), glyph, fill, Qt::black);
    return image;
}

TEST(AppTheme, RolesComeFromTheSeedsTonalSpotScheme)
{
    const AppTheme light = buildAppTheme(Brightness::light);
    const AppTheme dark = buildAppTheme(Brightness::dark);
    // Spot checks of the generated tables: the primary tone 40 / 80 of the seed's hue.
    EXPECT_EQ(light.colorScheme.primary, QColor(0x74, 0x5B, 0x0C));
    EXPECT_EQ(dark.colorScheme.primary, QColor(0xE4, 0xC3, 0x6C));
    EXPECT_EQ(light.colorScheme.inversePrimary, dark.colorScheme.primary);
    // lightness() runs from 0 to 255, so these bounds ask for a nearly black and a nearly white
    // surface.
    EXPECT_LT(dark.colorScheme.surface.lightness(), 40);
    EXPECT_GT(light.colorScheme.surface.lightness(), 240);
    EXPECT_EQ(light.brightness(), Brightness::light);
    EXPECT_EQ(dark.brightness(), Brightness::dark);
    EXPECT_EQ(light.palette.color(QPalette::Window), light.colorScheme.surface);
    EXPECT_EQ(dark.palette.color(QPalette::WindowText), dark.colorScheme.onSurface);
    EXPECT_EQ(light.tooltipWaitDurationMs, 2000);
    EXPECT_EQ(light.tooltipShowDurationMs, 5000);
}

TEST(AppTheme, SearchStylesAndPopoverColours)
{
    struct Case
    {
        Brightness brightness;
        qreal hintOpacity;
        QColor border;
    };
    // The border alpha 102 is 0.4 * 255, the same in both themes, while the hint opacity differs.
    const Case cases[] = {
        {Brightness::light, 0.5, QColor(0, 0, 0, 102)},
        {Brightness::dark, 0.4, QColor(255, 255, 255, 102)},
    };
    for (const Case& c : cases) {
        const AppTheme theme = buildAppTheme(c.brightness);
        const AppColorScheme& s = theme.colorScheme;
        const TextStyle hint = ApplicationConstants::searchHintStyle(s);
        ASSERT_TRUE(hint.color);
        EXPECT_EQ(hint.color->rgb(), s.onSurface.rgb());
        // Eight bits of alpha cannot hold 0.5 exactly: 128 / 255 is about 0.502, which the margin
        // allows.
        EXPECT_NEAR(hint.color->alphaF(), c.hintOpacity, 0.005);
        EXPECT_FALSE(hint.backgroundColor || hint.fontWeight || hint.fontSize)
            << "the hint sets only its colour";
        EXPECT_EQ(theme.inputHintStyle, hint);

        const TextStyle highlight = ApplicationConstants::searchHighlightStyle(s);
        EXPECT_EQ(highlight.color, s.onSecondaryContainer);
        EXPECT_EQ(highlight.backgroundColor, s.secondaryContainer);
        EXPECT_EQ(highlight.fontWeight, 700);

        EXPECT_EQ(popoverBackgroundColor(theme), s.surfaceContainerHigh);
        EXPECT_EQ(popoverBorderColor(theme), c.border);
    }
}

TEST(IconGlyph, BothInstancesDrawEveryGlyphAndFillAddsInk)
{
    // QFontInfo reports the font actually in use, whereas QFont only repeats the requested family.
    // A substituted font therefore stops the test here, before its glyphs are measured.
    ASSERT_EQ(QFontInfo(iconFont(IconFill::outlined, 24)).family(),
        QStringLiteral("Material Symbols Outlined"));
    ASSERT_EQ(QFontInfo(iconFont(IconFill::filled, 24)).family(),
        QStringLiteral("Material Symbols Outlined Filled"));

    // A few of the glyphs the screens use, one above U+FFFF and one drawn through an alias.
    const char32_t codePoints[] = {0xE9B2, 0xFFFD8, 0xE674, 0xEF7A, 0xE8B8, 0xEA19, 0xF539};
    for (const char32_t cp : codePoints) {
        const int outlined = inkOf(drawn({cp}, IconFill::outlined));
        const int filled = inkOf(drawn({cp}, IconFill::filled));
        EXPECT_GT(outlined, 0) << std::hex << uint32_t(cp);
        // Equality is allowed because a glyph may look the same in both instances; the check after
        // the loop demands a real difference for one glyph.
        EXPECT_GE(filled, outlined) << std::hex << uint32_t(cp);
    }
    EXPECT_GT(inkOf(drawn({0xE9B2}, IconFill::filled)), inkOf(drawn({0xE9B2}, IconFill::outlined)))
        << "the filled home is solid";

    // A mirrored glyph flips in right-to-left text.
    QImage ltr(48, 48, QImage::Format_ARGB32_Premultiplied);
    QImage rtl = ltr;
    ltr.fill(Qt::transparent);
    rtl.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read or compared.
        QPainter p(&ltr);
        paintIconGlyph(p, QRectF(0, 0, 48, 48), {0xF46B, true}, IconFill::outlined, Qt::black);
    }
    {
        QPainter p(&rtl);
        paintIconGlyph(p, QRectF(0, 0, 48, 48), {0xF46B, true}, IconFill::outlined, Qt::black,
            Qt::RightToLeft);
    }
    // Flips horizontally only, which gives the picture that right-to-left drawing should match.
    const QImage flipped = ltr.mirrored(true, false);
    int different = 0;
    for (int y = 0; y < 48; ++y) {
        // Antialiased edges may differ after a flip, so a pixel counts only when its alpha is off
        // by more than 96, and up to 19 of the 2304 pixels may be.
        for (int x = 0; x < 48; ++x)
            different += qAbs(qAlpha(rtl.pixel(x, y)) - qAlpha(flipped.pixel(x, y))) > 96 ? 1 : 0;
    }
    EXPECT_LT(different, 20) << "the right-to-left glyph is the mirror image";
    // Rules out a symmetric glyph, for which the mirror check would pass without any flip.
    EXPECT_NE(rtl, ltr);
}

TEST(IconGlyph, IconsDrawInTheirColourAndDimWhenDisabled)
{
    const QIcon icon = glyphIcon({0xE5CD}, IconFill::outlined, QColor(200, 0, 0));
    const QImage normal = icon.pixmap(QSize(24, 24)).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
    int strongest = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const QColor c = normal.pixelColor(x, y);
            // The colour is checked only where a pixel is more opaque than all before it, which
            // skips fully transparent pixels, as they carry no colour.
            if (c.alpha() > strongest) {
                strongest = c.alpha();
                EXPECT_NEAR(c.red(), 200, 3);
                EXPECT_EQ(c.green(), 0);
            }
        }
    }
    // Also proves that the loop met a nearly opaque pixel, so the colour checks did run.
    EXPECT_GT(strongest, 200);
    EXPECT_LT(inkOf(disabled), inkOf(normal) / 2);
}

} // namespace
