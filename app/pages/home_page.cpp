/*
 * Paints the start page by hand: app icon, title, version line and a row of two captioned picture
 * tiles, with no child widgets. The layout is worked out in unscaled units by contentSize, and
 * contentScale turns that into a factor that paintEvent applies to the whole painter, so the page
 * shrinks as one piece in a small window. The version is read once, just after construction, and
 * the text shows dots until then. A change to the vertical steps in paintEvent needs the same
 * change in contentSize.
 */
#include "app/pages/home_page.h"

#include "app/theme/app_theme.h"
#include "app/theme/typography.h"
#include "platform/compiled_package_info.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QPainter>
#include <QTimer>

namespace veloran {

namespace {

constexpr qreal iconSize = 144;
constexpr qreal iconMargin = 32;
constexpr qreal versionGap = 8;
constexpr qreal rowMargin = 32;
// With these values the first tile spans x 32 to 352 and the second 384 to 704; with the right
// margin the row needs 736 units, and it looks centred only while contentWidth matches that.
constexpr qreal tileWidth = 320;
constexpr qreal tileHeight = 160;
constexpr qreal tileGap = 32;
constexpr qreal tileImageHeight = 86.4;
constexpr qreal tileHorizontalMargin = 16;
constexpr qreal captionGap = 8;
constexpr qreal captionSize = 16;

// The dark scheme's surface: the eagle's colour in the light theme.
QColor lightThemeEagleColor()
{
    return AppColorScheme::fromSeed(Brightness::dark).surface;
}

QFont titleFont(const QFont& base)
{
    return typeScaleFont(TypeScale::headlineMedium, base);
}

QFont versionFont(const QFont& base)
{
    return typeScaleFont(TypeScale::bodySmall, base);
}

QFont captionFont(const QFont& base)
{
    QFont font = typeScaleFont(TypeScale::labelMedium, base);
    // Replaces the size that came with the type scale, so captions stay at 16 pixels whatever
    // labelMedium says.
    font.setPixelSize(int(captionSize));
    return font;
}

// The image fitted inside `box` and centred in it, keeping its proportions.
QRectF fitted(const QImage& image, const QRectF& box)
{
    // A null image has no proportions to keep, so it gets an empty rectangle at the centre of the
    // box.
    if (image.isNull())
        return QRectF(box.center(), QSizeF());
    // The tighter side decides: in a 288 by 86.4 box, a 400 by 100 image becomes 288 by 72, with
    // 7.2 left above and below.
    const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                  size.width(), size.height());
}

QImage tinted(const QImage& image, const QColor& color)
{
    // Works on a separate image in a format with an alpha channel, which the composition below
    // relies on; the caller's image keeps its colours.
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceIn keeps the alpha already in the image and takes the colour from the fill, so the
    // shape and its soft edges survive while the original colours go.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

} // namespace

const QString HomePage::title = QStringLiteral("Veloran");

HomePage::HomePage(std::shared_ptr<PackageInfo> packageInfo, QWidget* parent)
    : QWidget(parent)
    , packageInfo_(packageInfo ? std::move(packageInfo) : std::make_shared<CompiledPackageInfo>())
    , appIcon_(QStringLiteral(":/assets/icon/app_icon.png"))
    , eagle_(QStringLiteral(":/assets/images/eagle.png"))
    , eagleEmblem_(QStringLiteral(":/assets/images/eagle_emblem.png"))
{
    setObjectName(QStringLiteral("homePage"));
    setAccessibleName(title);
    // Runs on the next pass of the event loop, so the constructor does not wait for the package
    // info; with this page as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &HomePage::readVersion);
}

HomePage::~HomePage() = default;

void HomePage::readVersion()
{
    // Version 1.4.0 with build 12 gives "1.4.0+12", shown as "Ver. 1.4.0+12".
    version_ = QStringLiteral("%1+%2").arg(packageInfo_->version()).arg(packageInfo_->buildNumber());
    setAccessibleDescription(versionText());
    update();
}

QString HomePage::versionText() const
{
    return QStringLiteral("Ver. ") + version_.value_or(QStringLiteral("..."));
}

QSizeF HomePage::contentSize() const
{
    const qreal titleHeight = QFontMetricsF(titleFont(font())).height();
    const qreal versionHeight = QFontMetricsF(versionFont(font())).height();
    // The fixed parts add up to 440, to which the two font heights are added; both fonts derive
    // from the widget's font, so the total follows a font change.
    return QSizeF(contentWidth, iconMargin * 2 + iconSize + titleHeight + versionGap
                                    + versionHeight + rowMargin * 2 + tileHeight);
}

qreal HomePage::contentScale() const
{
    const QSizeF content = contentSize();
    // The cap of 1.0 means a large window gets empty space around the content, not larger content;
    // otherwise the tighter of width and height decides.
    return std::min({1.0, width() / content.width(), height() / content.height()});
}

void HomePage::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = appThemeOf(this);
    const AppColorScheme& colors = theme.colorScheme;
    const QSizeF content = contentSize();
    const qreal scale = contentScale();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The offset is in widget pixels, so it has to come before the scale; after it, the offset
    // would itself be shrunk.
    painter.translate((width() - content.width() * scale) / 2,
                      (height() - content.height() * scale) / 2);
    painter.scale(scale, scale);

    qreal y = iconMargin;
    painter.drawImage(QRectF((content.width() - iconSize) / 2, y, iconSize, iconSize), appIcon_);
    y += iconSize + iconMargin;

    painter.setPen(colors.onSurface);
    const QFont heading = titleFont(font());
    const qreal titleHeight = QFontMetricsF(heading).height();
    painter.setFont(heading);
    painter.drawText(QRectF(0, y, content.width(), titleHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);
    y += titleHeight + versionGap;

    const QFont small = versionFont(font());
    const qreal versionHeight = QFontMetricsF(small).height();
    painter.setFont(small);
    painter.drawText(QRectF(0, y, content.width(), versionHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, versionText());
    y += versionHeight + rowMargin;

    // Chosen again at each paint, so the tint follows the current theme; only the first tile is
    // tinted, the emblem keeps its own colours.
    const QColor eagleColor =
        theme.brightness() == Brightness::dark ? colors.primary : lightThemeEagleColor();
    struct Tile
    {
        QImage image;
        QString caption;
    };
    const Tile tiles[] = {
        {tinted(eagle_, eagleColor), QStringLiteral("Orvanta")},
        {eagleEmblem_, QStringLiteral("Lumenhall")},
    };
    const QFont caption = captionFont(font());
    const qreal captionHeight = QFontMetricsF(caption).height();
    const qreal groupHeight = tileImageHeight + captionGap + captionHeight;
    qreal x = rowMargin;
    for (const Tile& tile : tiles) {
        // Centres picture and caption together in the tile: a caption 20 high makes the group
        // 114.4, which starts 22.8 below the tile's top.
        const qreal top = y + (tileHeight - groupHeight) / 2;
        const QRectF imageBox(x + tileHorizontalMargin, top, tileWidth - 2 * tileHorizontalMargin,
                              tileImageHeight);
        painter.drawImage(fitted(tile.image, imageBox), tile.image);
        painter.setFont(caption);
        painter.drawText(QRectF(x + tileHorizontalMargin, top + tileImageHeight + captionGap,
                                tileWidth - 2 * tileHorizontalMargin, captionHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, tile.caption);
        x += tileWidth + tileGap;
    }
}

} // namespace veloran
