/*
 * Paints a sharp enlargement of the document under the lens from tiles rendered outside painting.
 * A changed source square, magnification, source or device pixel ratio leads to scheduleRender and
 * then to renderPass, a coroutine that plans the tiles, awaits the ones it lacks one after another
 * and hands the list to replaceTiles. paintEvent does not wait for it: it places the tiles at hand
 * by the viewer's current position, then adds links and matches. Since the widget can change or
 * disappear during an await, the pass checks its state again each time it resumes.
 */
#include "app/magnifier/widgets/pdf_magnifier_content.h"

#include "app/magnifier/pdf_viewer_magnifier_source.h"
#include "app/magnifier/widgets/magnifying_glass_backdrop.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/theme_follower.h"
#include "engine/async.h"
#include "pdfview/pdf_image_cache.h"
#include "pdfview/pdf_tile_plan.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_match_painter.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace veloran {

namespace {

// The lens shows at most a few pages' parts; its images live under the viewer's budget.
constexpr qint64 lensImageLimit = 64 * 1024 * 1024;

// Converts two opposite corners by way of global coordinates; if either has no document position
// there is no result. Normalizing keeps width and height non-negative whichever way the corners
// land.
std::optional<QRectF> toDocument(
    const PdfViewerMagnifierSource& source, const QWidget* window, const QRectF& windowRect)
{
    const std::optional<QPointF> topLeft
        = source.globalToDocument(window->mapToGlobal(windowRect.topLeft()));
    const std::optional<QPointF> bottomRight
        = source.globalToDocument(window->mapToGlobal(windowRect.bottomRight()));
    if (!topLeft || !bottomRight)
        return std::nullopt;
    return QRectF(*topLeft, *bottomRight).normalized();
}

// Tints the links with `linkColor` and fills the matches over the page standing at `pageRect`.
void paintOverlays(QPainter& painter, const QRectF& pageRect,
    const PdfMagnifierPageOverlays& overlays, QColor linkColor)
{
    const QSizeF points = overlays.pagePoints;
    // An empty page size would make the divisions below divide by zero.
    if (points.isEmpty())
        return;
    // Factors from page points to lens units: a page 600 points wide drawn 1200 wide gives sx = 2,
    // so a link 50 points from the page's left edge is tinted 100 units from it.
    const qreal sx = pageRect.width() / points.width();
    const qreal sy = pageRect.height() / points.height();
    for (const QRectF& r : overlays.linkBoxes) {
        painter.fillRect(QRectF(pageRect.left() + r.left() * sx, pageRect.top() + r.top() * sy,
                             r.width() * sx, r.height() * sy),
            linkColor);
    }
    paintPdfPageMatches(painter, pageRect, points, overlays.matches);
}

} // namespace

PdfMagnifierContent::PdfMagnifierContent(PdfViewerControllerHolding* holder, QColor linkColor,
    const MagnifyingGlassContentParameters& parameters, QWidget* parent,
    SourceFactory sourceFactory)
    : MagnifyingGlassContent(parent)
    , m_holder(holder)
    , m_linkColor(linkColor)
    , m_parameters(parameters)
    , m_sourceFactory(sourceFactory
              ? std::move(sourceFactory)
              : [](PdfViewerControllerHolding*
                        h) { return std::make_unique<PdfViewerMagnifierSource>(h); })
    , m_budgetEntry(std::make_unique<PdfImageCache>(lensImageLimit))
{
    setObjectName(QStringLiteral("pdfMagnifierContent"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    attachSource();
    readDevicePixelRatio();
    // readDevicePixelRatio schedules only when the ratio differs from the initial 1, so the first
    // pass is requested here in any case.
    scheduleRender();
}

PdfMagnifierContent::~PdfMagnifierContent()
{
    // Set first, so that nothing during the teardown can schedule another pass. A pass still
    // suspended holds only a QPointer and finds it null when it resumes.
    m_disposed = true;
    releaseSource();
    replaceTiles({});
}

void PdfMagnifierContent::attachSource()
{
    m_source = m_sourceFactory(m_holder);
    // The generation rises on attaching and on releasing, so a pass that remembers an older number
    // can tell that its source is no longer the current one.
    ++m_sourceGeneration;
    if (m_source) {
        connect(m_source.get(), &PdfViewerMagnifierSource::changed, this, [this] {
            update();
            scheduleRender();
        });
    }
}

void PdfMagnifierContent::releaseSource()
{
    if (!m_source)
        return;
    // Disconnected before dispose(), so that a signal sent while the source shuts down cannot
    // reach this object.
    disconnect(m_source.get(), nullptr, this, nullptr);
    m_source->dispose();
    m_source.reset();
    ++m_sourceGeneration;
}

void PdfMagnifierContent::setLinkColor(QColor linkColor)
{
    if (linkColor == m_linkColor)
        return;
    m_linkColor = linkColor;
    update();
}

void PdfMagnifierContent::setParameters(const MagnifyingGlassContentParameters& parameters)
{
    if (parameters == m_parameters)
        return;
    // Only a new source square or magnification calls for new tiles; any other change, such as a
    // different layout, is a repaint with the tiles at hand.
    const bool sameSquare = parameters.sourceRect == m_parameters.sourceRect
        && parameters.magnification == m_parameters.magnification;
    m_parameters = parameters;
    update();
    if (!sameSquare)
        scheduleRender();
}

bool PdfMagnifierContent::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    // Moving to another screen can change the device pixel ratio, and with it the resolution the
    // tiles need.
    case QEvent::ScreenChangeInternal:
        readDevicePixelRatio();
        break;
    default:
        break;
    }
    return MagnifyingGlassContent::event(event);
}

void PdfMagnifierContent::readDevicePixelRatio()
{
    const qreal ratio = devicePixelRatioF();
    if (ratio == m_devicePixelRatio)
        return;
    m_devicePixelRatio = ratio;
    scheduleRender();
}

qint64 PdfMagnifierContent::tileBytes() const
{
    qint64 bytes = 0;
    for (const ShownTile& shown : m_tiles)
        bytes += PdfImageCache::bytesOf(shown.image);
    return bytes;
}

void PdfMagnifierContent::scheduleRender()
{
    if (m_disposed)
        return;
    // Every request made in this turn of the event loop gives one pass.
    m_renderCall.schedule();
}

void PdfMagnifierContent::startRenderPass()
{
    // Nobody awaits the pass, so it may outlive this widget; that is why it receives a QPointer.
    detach(renderPass(this));
}

std::optional<QRectF> PdfMagnifierContent::sourceDocumentRect() const
{
    if (!m_source || !m_parameters.window)
        return std::nullopt;
    return toDocument(*m_source, m_parameters.window, m_parameters.sourceRect);
}

std::optional<QRectF> PdfMagnifierContent::lensRectOf(const QRectF& documentRect) const
{
    if (!m_source || !m_parameters.window)
        return std::nullopt;
    const std::optional<QPointF> topLeft = m_source->documentToGlobal(documentRect.topLeft());
    const std::optional<QPointF> bottomRight
        = m_source->documentToGlobal(documentRect.bottomRight());
    if (!topLeft || !bottomRight)
        return std::nullopt;
    const QWidget* window = m_parameters.window;
    const QPointF origin = m_parameters.sourceRect.topLeft();
    const double m = m_parameters.magnification;
    return QRectF((window->mapFromGlobal(*topLeft) - origin) * m,
        (window->mapFromGlobal(*bottomRight) - origin) * m);
}

// Static, so that no hidden `this` is used after a suspension: members are reached through `self`,
// which is tested again after the await.
QCoro::Task<> PdfMagnifierContent::renderPass(QPointer<PdfMagnifierContent> self)
{
    if (!self || self->m_disposed)
        co_return;
    if (self->m_rendering) {
        self->m_renderAgain = true;
        co_return;
    }
    self->m_rendering = true;
    // Counts a pass once, however often the loop below repeats.
    ++self->m_passCount;
    do {
        // Cleared before the inputs are read, so a request arriving during an await sets it again
        // and is not lost.
        self->m_renderAgain = false;
        PdfViewerMagnifierSource* source = self->m_source.get();
        const std::optional<QRectF> documentRect = self->sourceDocumentRect();
        // Leaving here keeps the tiles already shown; the flag m_rendering is still reset after
        // the loop.
        if (!source || !documentRect)
            break;
        const PdfDocumentRef document = source->document();
        const quint64 documentId = document ? document->id() : 0;
        const quint64 generation = self->m_sourceGeneration;
        const QList<QRectF> pages = source->pageRects();
        // For example, zoom 1.5, magnification 2 and device pixel ratio 2 give a scale of 6.
        const double scale
            = source->zoom() * self->m_parameters.magnification * self->m_devicePixelRatio;
        const QList<PdfMagnifierTile> wanted = pdfMagnifierTiles(*documentRect, pages, scale);

        QList<ShownTile> made;
        for (const PdfMagnifierTile& tile : wanted) {
            // The document id is compared too, since the same tile description can occur in two
            // documents.
            const auto shown = std::find_if(self->m_tiles.cbegin(), self->m_tiles.cend(),
                [&](const ShownTile& s) { return s.tile == tile && s.documentId == documentId; });
            if (shown != self->m_tiles.cend()) {
                made.append(*shown);
                continue;
            }
            ++self->m_renderedTileCount;
            QCoro::Task<QImage> rendering = source->render(tile);
            QImage image = co_await std::move(rendering);
            // Closed, given another holder, or showing another document meanwhile: what this
            // pass made is dropped with it (the images go with the last reference).
            if (!self)
                co_return;
            const PdfDocumentRef now = self->m_source ? self->m_source->document() : nullptr;
            // The generation catches a replaced or released source, the id another document in the
            // same source; 0 stands for no document on both sides.
            if (self->m_disposed || self->m_sourceGeneration != generation
                || (now ? now->id() : 0) != documentId) {
                // This return skips the reset after the loop. If m_rendering stayed true, every
                // later pass would stop at the check near the top and nothing would be rendered
                // again.
                self->m_rendering = false;
                self->m_renderAgain = false;
                if (!self->m_disposed)
                    self->scheduleRender();
                co_return;
            }
            if (image.isNull())
                continue;
            // The rectangle comes from the same page list the tile was planned with, so the two
            // agree even if the viewer's layout changed during the await.
            made.append({tile, pdfMagnifierTileRect(tile, pages.value(tile.pageIndex)),
                std::move(image), documentId});
        }
        // `made` is shorter than `wanted` only when a render returned a null image. If no
        // repetition is due, the old tiles are dropped and the backdrop shows in the gap.
        if (self->m_renderAgain && made.size() < wanted.size()) {
            // The next repetition replaces them; until then the old tiles fill the gaps.
            for (const ShownTile& shown : std::as_const(self->m_tiles)) {
                const bool kept = std::any_of(made.cbegin(), made.cend(),
                    [&](const ShownTile& m) { return m.tile == shown.tile; });
                if (!kept && shown.documentId == documentId)
                    made.append(shown);
            }
        }
        self->replaceTiles(std::move(made));
        self->update();
        emit self->tilesReplaced();
    } while (self && self->m_renderAgain);
    // A slot connected to tilesReplaced may have deleted the widget, so `self` is tested here and
    // in the loop condition.
    if (self)
        self->m_rendering = false;
}

// Painting reads m_tiles; the cache entry only accounts for the same images. It is therefore
// rebuilt with each new list, and an empty list leaves nothing charged.
void PdfMagnifierContent::replaceTiles(QList<ShownTile> tiles)
{
    m_tiles = std::move(tiles);
    // Charged to the viewer's image budget; pinned, as they are on screen.
    PdfImageCache& entry = *m_budgetEntry;
    entry.setPinned({});
    entry.clear();
    // Looked up on each replacement, because the holder may be gone or may have had no controller
    // earlier.
    if (m_holder && m_holder->controller())
        entry.setSharedBudget(m_holder->controller()->params().sharedImageCacheBudget);
    QList<PdfImageKey> keys;
    for (const ShownTile& shown : std::as_const(m_tiles)) {
        const PdfImageKey key {shown.documentId, shown.tile.pageIndex,
            pdfScaleKey(shown.tile.fullWidth),
            QRect(shown.tile.x, shown.tile.y, shown.tile.width, shown.tile.height)};
        keys.append(key);
        entry.insert(key, shown.image);
    }
    entry.setPinned(keys);
}

void PdfMagnifierContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // The lens box's origin: the lens square's corner, taken to a whole device pixel so that
    // tiles land pixel on pixel.
    if (m_parameters.window) {
        // Moves the lens corner from window to widget coordinates before rounding. At ratio 1.5 a
        // corner at 10.5 is 15.75 device pixels, rounds to 16 and becomes about 10.67.
        const QPointF corner = m_parameters.layout.lensRect().topLeft()
            - QPointF(mapTo(m_parameters.window, QPoint(0, 0)));
        painter.translate(
            QPointF(std::round(corner.x() * ratio), std::round(corner.y() * ratio)) / ratio);
    }
    MagnifyingGlassBackdrop::paint(painter, m_parameters, this);
    if (!m_source)
        return;
    const PdfDocumentRef document = m_source->document();
    const quint64 documentId = document ? document->id() : 0;
    const QRectF box(0, 0, 2 * m_parameters.layout.radius, 2 * m_parameters.layout.radius);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ShownTile& shown : std::as_const(m_tiles)) {
        // After a change of document the old tiles stay in the list until a pass replaces them;
        // they must not appear over the new document.
        if (shown.documentId != documentId)
            continue;
        // Worked out on each paint, so existing tiles follow scrolling and zooming before new ones
        // arrive.
        std::optional<QRectF> target = lensRectOf(shown.rect);
        if (!target || !target->intersects(box))
            continue;
        // A tile made for this scale is drawn pixel for pixel, from a whole device pixel.
        const QSizeF pixels = target->size() * ratio;
        // A target 300.4 device pixels wide matches an image of 300 and is copied unsmoothed,
        // which keeps text crisp. A target of 450 is a tile from another scale and is stretched
        // with smoothing below.
        if (std::abs(pixels.width() - shown.image.width()) < 1
            && std::abs(pixels.height() - shown.image.height()) < 1) {
            const QPointF at(std::round(target->left() * ratio) / ratio,
                std::round(target->top() * ratio) / ratio);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRectF(at, QSizeF(shown.image.size()) / ratio), shown.image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            continue;
        }
        painter.drawImage(*target, shown.image);
    }
    const std::optional<QRectF> documentRect = sourceDocumentRect();
    if (!documentRect)
        return;
    const QList<QRectF> pages = m_source->pageRects();
    for (int i = 0; i < pages.size(); ++i) {
        // Pages that do not overlap the source square are skipped, so their overlays are not
        // requested.
        const QRectF overlap = pages[i].intersected(*documentRect);
        if (overlap.width() <= 0 || overlap.height() <= 0)
            continue;
        if (const std::optional<QRectF> page = lensRectOf(pages[i]))
            paintOverlays(
                painter, *page, m_source->overlays(i, m_linkColor.alpha() > 0), m_linkColor);
    }
}

MagnifyingGlassContent* pdfMagnifierContent(PdfViewerControllerHolding* holder, QWidget* parent,
    const MagnifyingGlassContentParameters& parameters)
{
    // The parent owns the content. Its theme gives the first tint, so the links are coloured
    // correctly from construction, and setLinkColor ignores a notice that brings the same colour.
    auto* content = new PdfMagnifierContent(
        holder, pdfLinkColor(appThemeOf(parent).colorScheme), parameters, parent);
    // The links take the new tint the moment the theme changes, as the viewer's do.
    followTheme(content, [content](const AppTheme& theme) {
        content->setLinkColor(pdfLinkColor(theme.colorScheme));
    });
    return content;
}

} // namespace veloran
