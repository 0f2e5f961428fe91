/*
 * Registers the two icon font files from the application's resources and builds fonts from them
 * for a given fill and pixel size. Both family names sit in one static pair, so the first request
 * loads both files and later ones only read the names.
 */
#include "app/theme/icon_glyph.h"

#include <QFontDatabase>
#include <QString>

namespace veloran {

namespace {

struct LoadedFonts
{
    QString outlined;
    QString filled;
};

QString loadFamily(const QString& path, const QString& expected)
{
    const int id = QFontDatabase::addApplicationFont(path);
    // A failed load gives the id -1, for which the family list is empty; the expected name is then
    // used instead.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qWarning("Unable to load the icon font %s", qPrintable(path));
        return expected;
    }
    return families.first();
}

const LoadedFonts& loadedFonts()
{
    static const LoadedFonts fonts {
        loadFamily(QStringLiteral(":/assets/fonts/MaterialSymbolsOutlined-Fill0.ttf"),
            QStringLiteral("Material Symbols Outlined")),
        loadFamily(QStringLiteral(":/assets/fonts/MaterialSymbolsOutlined-Fill1.ttf"),
            QStringLiteral("Material Symbols Outlined Filled")),
    };
    return fonts;
}

} // namespace

QString iconFontFamily(IconFill fill)
{
    const LoadedFonts& fonts = loadedFonts();
    return fill == IconFill::filled ? fonts.filled : fonts.outlined;
}

QFont iconFont(IconFill fill, qreal pixelSize)
{
    QFont font(iconFontFamily(fill));
    // QFont accepts only pixel sizes above zero: 0.3 rounds to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setHintingPreference(QFont::PreferNoHinting);
    // Never borrow a glyph from another font: a missing icon must show as missing.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    return font;
}

} // namespace veloran
