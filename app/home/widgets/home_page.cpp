/*
 * Paints a start page by hand, without child widgets, and describes the painted pieces to screen
 * readers. layout() works out the positions in an unscaled column, together with the factor and
 * offset that place the column in the page. Painting, tileImageRect and paintedParts all start
 * from it, so what is reported stays in step with what is drawn. The accessible classes keep no
 * names or places of their own but ask paintedParts on each query. The version is read after
 * construction, and readVersion then asks for a repaint.
 */
#include "app/home/widgets/home_page.h"

#include "app/theme/typography.h"
#include "app/widgets/accessible_child_cache.h"
#include "app/widgets/accessible_interface_factory.h"
#include "app/widgets/app_theme.h"
#include "platform/package_info.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace veloran {

namespace {

constexpr qreal iconSize = 144;
constexpr qreal iconMargin = 32;
constexpr qreal versionGap = 8;
// The horizontal sizes add up to the page's contentWidth: 2 * 32 for the margins, 2 * 320 for the
// tiles and 32 for the gap make 736. Change one and contentWidth must follow, or the tiles are no
// longer centred.
constexpr qreal rowMargin = 32;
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
    // Static, so the scheme is derived from its seed once and not on each repaint.
    static const QColor color = AppColorScheme::fromSeed(Brightness::dark).surface;
    return color;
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
    // Replaces only the size of the type scale's font; its other traits stay.
    font.setPixelSize(int(captionSize));
    return font;
}

// The image fitted inside `box` and centred in it, keeping its proportions.
QRectF fitted(const QImage& image, const QRectF& box)
{
    // A null image has no proportions to keep and gets an empty rectangle in the middle of the
    // box. Otherwise the tighter side decides: an image of 200 x 100 in a box of 288 x 86.4
    // becomes 172.8 x 86.4, with 57.6 free on either side.
    if (image.isNull())
        return QRectF(box.center(), QSizeF());
    const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
        size.width(), size.height());
}

// Indexed by tile, and used both for painting and for the names given to screen readers.
const QString tileCaptions[] = {QStringLiteral("Orvanta"), QStringLiteral("Lumenhall")};

QImage tinted(const QImage& image, const QColor& color)
{
    // The conversion provides the alpha channel that the composition below depends on. Painting on
    // the result leaves the caller's image unchanged, as QImage copies its pixels on write.
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceIn keeps the alpha of the image and replaces its colour, so the fill colours the shape
    // and leaves transparent pixels transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

} // namespace

const QString HomePage::title = QStringLiteral("Veloran");

// Returns a reference to the cached image, which the next call with another colour overwrites. A
// caller that needs the image longer has to copy it, as paintEvent does into its tiles.
const QImage& HomePage::tintedEagle(const QColor& color)
{
    // The page repaints under every frame of a dialog's fade: tint once per colour.
    if (m_tintedEagleColor != color || m_tintedEagle.isNull()) {
        m_tintedEagle = tinted(m_eagle, color);
        m_tintedEagleColor = color;
    }
    return m_tintedEagle;
}

HomePage::HomePage(std::shared_ptr<PackageInfo> packageInfo, QWidget* parent)
    : QWidget(parent)
    , m_packageInfo(std::move(packageInfo))
    , m_appIcon(QStringLiteral(":/assets/icon/app_icon.png"))
    , m_eagle(QStringLiteral(":/assets/images/eagle.png"))
    , m_eagleEmblem(QStringLiteral(":/assets/images/eagle_emblem.png"))
{
    setObjectName(QStringLiteral("homePage"));
    setAccessibleName(title);
    installAccessibleFactory();
    // A zero timer fires from the event loop, after the constructor has returned. With the page as
    // its context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &HomePage::readVersion);
}

HomePage::~HomePage() = default;

void HomePage::readVersion()
{
    // Without package information the line keeps its placeholder.
    if (!m_packageInfo)
        return;
    m_version
        = QStringLiteral("%1+%2").arg(m_packageInfo->version()).arg(m_packageInfo->buildNumber());
    // The description is a stored copy of the version line, so it has to be set again whenever
    // m_version changes; the painted line only needs the repaint.
    setAccessibleDescription(versionText());
    update();
}

QString HomePage::versionText() const
{
    return QStringLiteral("Ver. ") + m_version.value_or(QStringLiteral("..."));
}

// Everything except scale and origin is in the column's own unscaled coordinates. A position p in
// the column lies at origin + p * scale in the page.
struct HomePage::Layout
{
    QSizeF content;
    qreal scale;
    QPointF origin; // the column's top-left corner in the page
    qreal titleTop;
    qreal titleHeight;
    qreal versionTop;
    qreal versionHeight;
    qreal tilesTop;
    qreal captionHeight;
};

// Computed afresh on each call from the current font and size, so there is nothing to invalidate
// on a resize or font change.
HomePage::Layout HomePage::layout() const
{
    Layout l;
    l.titleHeight = QFontMetricsF(titleFont(font())).height();
    l.versionHeight = QFontMetricsF(versionFont(font())).height();
    l.captionHeight = QFontMetricsF(captionFont(font())).height();
    l.titleTop = iconMargin * 2 + iconSize;
    l.versionTop = l.titleTop + l.titleHeight + versionGap;
    l.tilesTop = l.versionTop + l.versionHeight + rowMargin;
    l.content = QSizeF(contentWidth, l.tilesTop + tileHeight + rowMargin);
    // The 1.0 keeps the column from growing beyond its natural size. For a column of 736 x 492 in
    // a page of 368 x 600 the width decides: the scale is 0.5 and the origin is (0, 177).
    l.scale = std::min({1.0, width() / l.content.width(), height() / l.content.height()});
    l.origin = QPointF(
        (width() - l.content.width() * l.scale) / 2, (height() - l.content.height() * l.scale) / 2);
    return l;
}

QSizeF HomePage::contentSize() const
{
    return layout().content;
}

qreal HomePage::contentScale() const
{
    return layout().scale;
}

namespace {

// The image box of a tile in column coordinates: the image above its caption, the pair
// centred in the tile.
QRectF tileImageBox(int tile, qreal tilesTop, qreal captionHeight)
{
    // Tile 0 starts at 32 and tile 1 at 32 + 352 = 384. The second ends at 704, which leaves the
    // same margin of 32 on the right.
    const qreal left = rowMargin + tile * (tileWidth + tileGap);
    // With a caption 20 high, image, gap and caption take 114.4 of the tile's 160, so the image
    // starts 22.8 below the tile's top.
    const qreal top = tilesTop + (tileHeight - (tileImageHeight + captionGap + captionHeight)) / 2;
    return QRectF(
        left + tileHorizontalMargin, top, tileWidth - 2 * tileHorizontalMargin, tileImageHeight);
}

} // namespace

QRectF HomePage::tileImageRect(int tile) const
{
    const Layout l = layout();
    // The untinted eagle will do here, because tinting does not change its size and only the size
    // matters for the place.
    const QImage& image = tile == 0 ? m_eagle : m_eagleEmblem;
    const QRectF box = fitted(image, tileImageBox(tile, l.tilesTop, l.captionHeight));
    return QRectF(l.origin + box.topLeft() * l.scale, box.size() * l.scale);
}

// The order is part of the contract with the accessible classes, which address a part by its
// index: title, version line, then picture and caption of each tile. The number of parts has to
// stay the same while the page lives, or a part kept for an index would come to mean another one.
QList<HomePage::PaintedPart> HomePage::paintedParts() const
{
    const Layout l = layout();
    const auto toPage = [&](const QRectF& r) {
        return QRectF(l.origin + r.topLeft() * l.scale, r.size() * l.scale);
    };
    QList<PaintedPart> parts {
        {QAccessible::StaticText, title,
            toPage(QRectF(0, l.titleTop, l.content.width(), l.titleHeight))},
        {QAccessible::StaticText, versionText(),
            toPage(QRectF(0, l.versionTop, l.content.width(), l.versionHeight))},
    };
    for (int i = 0; i < 2; ++i) {
        const QRectF box = tileImageBox(i, l.tilesTop, l.captionHeight);
        // tileImageRect already returns page coordinates, so it must not go through toPage again.
        parts.append({QAccessible::Graphic, tileCaptions[i], tileImageRect(i)});
        parts.append({QAccessible::StaticText, tileCaptions[i],
            toPage(QRectF(box.left(), box.bottom() + captionGap, box.width(), l.captionHeight))});
    }
    return parts;
}

namespace {

class HomePageAccessible;

// One painted part of the page, known to screen readers by its role, name and place.
class PaintedPartAccessible : public QAccessibleInterface
{
public:
    // Holds only an index into paintedParts, so a changed version text is seen without any update
    // here. The parent is not owned.
    PaintedPartAccessible(QAccessibleInterface* parent, HomePage* page, int index)
        : m_parent(parent)
        , m_page(page)
        , m_index(index)
    { }

    // The page is tested first: it may have been destroyed while a screen reader still holds this
    // part.
    bool isValid() const override { return m_page && m_index < m_page->paintedParts().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override { }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? part().name : QString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Rounds outwards to whole pixels, so a span from 10.4 to 20.2 is reported as 10 to 21 and
        // no painted edge is cut off. Accessibility rectangles are in screen coordinates, hence
        // the mapping.
        const QRect local = part().rect.toAlignedRect();
        return QRect(m_page->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override
    {
        return isValid() ? part().role : QAccessible::NoRole;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Tests the page itself and not isValid, so a part whose page is gone reports itself as
        // invisible.
        state.invisible = !m_page || !m_page->isVisible();
        state.readOnly = true;
        return state;
    }

private:
    // Only for a valid part: it uses the page and the index unchecked, so text, rect and role test
    // isValid first. It returns a copy because the list is a temporary.
    HomePage::PaintedPart part() const { return m_page->paintedParts().at(m_index); }

    QAccessibleInterface* m_parent;
    QPointer<HomePage> m_page;
    int m_index;
};

// The page with its painted parts as children.
class HomePageAccessible : public QAccessibleWidget
{
public:
    explicit HomePageAccessible(HomePage* page)
        : QAccessibleWidget(page, QAccessible::Client)
    { }

    // Counts the painted parts in place of child widgets, which is what the base class would
    // count.
    int childCount() const override { return int(page()->paintedParts().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The const_cast is needed because this method is const while the part takes a non-const
        // parent.
        return m_children.child(index, [&] {
            return new PaintedPartAccessible(const_cast<HomePageAccessible*>(this), page(), index);
        });
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return m_children.indexOf(child);
    }

    // Takes screen coordinates, like the rectangles it compares them with. A point in the margins
    // or between the parts gives null.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* part = child(i);
            if (part && part->rect().contains(x, y))
                return part;
        }
        return nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a HomePage.
    HomePage* page() const { return static_cast<HomePage*>(widget()); }

    // Mutable because child() is const but may have to add to the cache.
    mutable AccessibleChildCache m_children;
};

} // namespace

void HomePage::installAccessibleFactory()
{
    installAccessibleInterface<HomePage, HomePageAccessible>();
}

void HomePage::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = appThemeOf(this);
    const AppColorScheme& colors = theme.colorScheme;
    const Layout l = layout();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The translation has to come before the scaling, since the origin is in page units: at a
    // scale of 0.5, an origin of 177 would otherwise end up at 88.5. From here on everything is
    // drawn in column coordinates.
    painter.translate(l.origin);
    painter.scale(l.scale, l.scale);

    painter.drawImage(
        QRectF((l.content.width() - iconSize) / 2, iconMargin, iconSize, iconSize), m_appIcon);

    painter.setPen(colors.onSurface);
    painter.setFont(titleFont(font()));
    painter.drawText(QRectF(0, l.titleTop, l.content.width(), l.titleHeight),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);
    painter.setFont(versionFont(font()));
    painter.drawText(QRectF(0, l.versionTop, l.content.width(), l.versionHeight),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, versionText());

    // Only the first tile's eagle is tinted to suit the theme; the emblem keeps its own colours.
    const QColor eagleColor
        = theme.brightness() == Brightness::dark ? colors.primary : lightThemeEagleColor();
    struct Tile
    {
        QImage image;
        QString caption;
    };
    const Tile tiles[] = {
        {tintedEagle(eagleColor), tileCaptions[0]},
        {m_eagleEmblem, tileCaptions[1]},
    };
    painter.setFont(captionFont(font()));
    for (int i = 0; i < 2; ++i) {
        const QRectF box = tileImageBox(i, l.tilesTop, l.captionHeight);
        // The same box and fitting as in tileImageRect, which is what keeps the reported rectangle
        // on the drawn picture. A change to one has to be made in the other.
        painter.drawImage(fitted(tiles[i].image, box), tiles[i].image);
        painter.drawText(
            QRectF(box.left(), box.bottom() + captionGap, box.width(), l.captionHeight),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, tiles[i].caption);
    }
}

} // namespace veloran
