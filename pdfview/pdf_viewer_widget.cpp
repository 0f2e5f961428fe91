/*
 * Draws the pages of a controller's document into a scroll area and sends scrolling, zooming and
 * clicks back to the controller, which holds the position and zoom. Input handlers ask the
 * controller to move; when it signals a change, the scroll bars are set from it and the viewport
 * is repainted. Painting drives rendering: each paint draws the images the cache has, requests the
 * missing ones from the worker and cancels requests it no longer needs. An arriving image goes
 * into the cache and triggers another paint, until nothing is missing. Image keys carry the
 * document's id, so a late result for a previous document is not stored.
 */
#include "pdfview/pdf_viewer_widget.h"

#include "engine/async.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_image_cache.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace veloran {

namespace {
constexpr int kTileSize = 512; // device pixels
constexpr qreal kPreviewWidth = 160; // device pixels of a page's low-resolution stand-in
constexpr double kCtrlWheelStep = 1.2; // zoom factor per wheel notch with Ctrl

// Rounds a scale to thousandths so it can be part of an integer cache key: 1.5 becomes 1500, and
// 1.2341 and 1.2344 both become 1234 and share images.
int scaleKeyOf(double scale)
{
    return int(std::lround(scale * 1000));
}

// The parameters are taken by value because the coroutine outlives the paint that starts it;
// references would dangle after the first suspension.
QCoro::Task<> loadLinksThenRepaint(
    QPointer<PdfViewerWidget> widget, PdfDocumentRef document, int pageIndex)
{
    try {
        co_await document->loadLinks(pageIndex);
    } catch (const std::exception&) {
        co_return; // a page whose links cannot be read shows none
    }
    // The widget may have been destroyed during the await, in which case the QPointer is null.
    if (widget)
        widget->viewport()->update();
}
} // namespace

struct PdfViewerWidget::Private
{
    std::unique_ptr<PdfImageCache> cache;
    // Requests sent to the worker and not yet answered, at most one per key. The stored id tells
    // the current request for a key from an earlier one that was cancelled.
    QHash<PdfImageKey, PdfRequestId> pending;
    // Pages whose links have been asked for in this document. Entries stay after the load ends, so
    // a page that failed is not tried again on each repaint; a document change empties the set.
    QSet<int> linksLoading;
    // Id of the document being shown, 0 when there is none. It is part of every image key.
    quint64 documentId = 0;
    // True while syncScrollBars() writes to the bars, so that scrollContentsBy() does not send
    // those values back to the controller as a user's scroll.
    bool syncing = false;
    bool settledPending = false;
    // Pointer state.
    bool pressed = false;
    // Set once the pointer has moved far enough from the press, and kept until the next press, so
    // returning to the starting point does not turn a drag into a click.
    bool dragged = false;
    QPointF pressPos;
    QPointF lastPos;
    std::optional<PdfLink> pressedLink;

    // Drops queued jobs and marks a running one so its result is discarded. A result already on
    // its way back finds no entry in the emptied map and is ignored by the callback in
    // paintEvent().
    void cancelAll()
    {
        for (const PdfRequestId id : std::as_const(pending))
            PdfWorker::instance().cancel(id);
        pending.clear();
    }
};

PdfViewerWidget::PdfViewerWidget(PdfViewerController* controller, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_controller(controller)
    , d(std::make_unique<Private>())
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    // Qt does not erase the viewport before painting, so every path through paintEvent() has to
    // fill the whole of it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(25);
    verticalScrollBar()->setSingleStep(25);
    // A starting limit of 140 MiB; with a controller, applyParams replaces it at once with the one
    // from the parameters.
    d->cache = std::make_unique<PdfImageCache>(140 * 1024 * 1024);
    if (!controller)
        return;
    controller->setViewport(viewport());
    // Run once now and again on each parameter change, so it must stay harmless to repeat.
    const auto applyParams = [this]() {
        const PdfViewerParams& params = m_controller->params();
        d->cache->setLimit(params.imageCacheBytes);
        d->cache->setSharedBudget(params.sharedImageCacheBudget);
        // The scrolling axis always has its bar, so a fit across never makes bars come and go.
        const bool horizontal = m_controller->isHorizontal();
        setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
        if (!params.renderingEnabled)
            d->cancelAll();
        viewport()->update();
    };
    applyParams();
    connect(controller, &PdfViewerController::paramsChanged, this, applyParams);
    // Page indexes mean something else in a new document, so requests, images and the record of
    // started link loads all go before the new id is taken.
    connect(controller, &PdfViewerController::documentChanged, this, [this]() {
        d->cancelAll();
        d->cache->clear();
        d->linksLoading.clear();
        d->documentId = m_controller->document() ? m_controller->document()->id() : 0;
    });
    connect(controller, &PdfViewerController::changed, this, [this]() {
        syncScrollBars();
        viewport()->update();
    });
    // A document set before this widget was connected will not be announced by documentChanged, so
    // its id is read here.
    if (controller->document())
        d->documentId = controller->document()->id();
    syncScrollBars();
}

PdfViewerWidget::~PdfViewerWidget()
{
    d->cancelAll();
    // Another widget may have made its own viewport the controller's since; that one must be left
    // in place.
    if (m_controller && m_controller->viewport() == viewport())
        m_controller->setViewport(nullptr);
}

int PdfViewerWidget::pendingTileCount() const
{
    return int(d->pending.size());
}

qint64 PdfViewerWidget::imageCacheBytes() const
{
    return d->cache->usedBytes();
}

// Makes this widget's viewport the controller's again before reporting its size. With several
// widgets on one controller, the one shown or resized last is the one the controller works with.
void PdfViewerWidget::syncViewSize()
{
    if (m_controller && m_controller->viewport() != viewport())
        m_controller->setViewport(viewport());
    if (m_controller)
        m_controller->setViewSize(QSizeF(viewport()->size()));
}

// Sets the bars from the controller's state, in widget pixels, which are document units times
// zoom. A document 2000 high at zoom 1.5 in a view 800 high gives a maximum of 3000 - 800 = 2200,
// and a visible top of 400 gives the value 600.
void PdfViewerWidget::syncScrollBars()
{
    if (!m_controller)
        return;
    d->syncing = true;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (!m_controller->isReady()) {
        h->setRange(0, 0);
        v->setRange(0, 0);
    } else {
        const double zoom = m_controller->zoom();
        const QSizeF content = m_controller->documentSize() * zoom;
        const QSizeF view = m_controller->viewSize();
        const QRectF visible = m_controller->visibleRect();
        // Rounded up so that a last fraction of a pixel can still be reached. Ranges are set
        // before the values because a scroll bar clamps its value to its current range.
        h->setRange(0, std::max(0, int(std::ceil(content.width() - view.width()))));
        v->setRange(0, std::max(0, int(std::ceil(content.height() - view.height()))));
        h->setPageStep(int(view.width()));
        v->setPageStep(int(view.height()));
        // The visible area can begin before the document's edge, which would give a negative
        // value.
        h->setValue(int(std::lround(std::max(0.0, visible.left() * zoom))));
        v->setValue(int(std::lround(std::max(0.0, visible.top() * zoom))));
    }
    d->syncing = false;
}

// The reverse of syncScrollBars(): reads the absolute bar positions, ignoring the deltas, and
// divides by the zoom, so a value of 600 at zoom 1.5 scrolls to 400.
void PdfViewerWidget::scrollContentsBy(int, int)
{
    if (d->syncing || !m_controller || !m_controller->isReady())
        return;
    const double zoom = m_controller->zoom();
    QPointF topLeft = m_controller->visibleRect().topLeft();
    // A bar without a range stands at 0, which says nothing about the real position on that axis;
    // the controller's own coordinate is kept there.
    if (horizontalScrollBar()->maximum() > 0)
        topLeft.setX(horizontalScrollBar()->value() / zoom);
    if (verticalScrollBar()->maximum() > 0)
        topLeft.setY(verticalScrollBar()->value() / zoom);
    m_controller->scrollTo(topLeft);
}

void PdfViewerWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    syncViewSize();
}

void PdfViewerWidget::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    syncViewSize();
}

namespace {

void drawShadow(QPainter& painter, const QRectF& page, const PdfPageShadow& shadow)
{
    // A soft edge from stacked translucent rectangles, one per pixel of blur.
    const int steps = std::max(1, int(std::ceil(shadow.blurRadius)));
    QColor color = shadow.color;
    // The opacity is shared among the layers, which add up towards the middle. With a blur of 0
    // there is one layer at full opacity and the edge is hard.
    const qreal alpha = shadow.color.alphaF() / steps;
    color.setAlphaF(alpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF base = page.translated(shadow.offset)
                            .adjusted(-shadow.spreadRadius, -shadow.spreadRadius,
                                shadow.spreadRadius, shadow.spreadRadius);
    for (int k = 0; k < steps; ++k) {
        // Runs from half the blur outside the base rectangle to about half inside: a blur of 4
        // gives 2, 1, 0 and -1.
        const qreal grow = shadow.blurRadius / 2 - k;
        painter.drawRect(base.adjusted(-grow, -grow, grow, grow));
    }
}

} // namespace

// Each visible page is drawn in layers: shadow, white paper, low-resolution preview, sharp tiles,
// link tints, then the paint callbacks. Nothing here waits for rendering; a missing image is
// requested and its arrival causes another paint.
void PdfViewerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!m_controller) {
        painter.fillRect(viewport()->rect(), palette().window());
        return;
    }
    PdfViewerController& c = *m_controller;
    const PdfViewerParams& params = c.params();
    painter.fillRect(viewport()->rect(), params.backgroundColor);
    const PdfDocumentRef document = c.document();
    if (!c.isReady() || !params.renderingEnabled || !document) {
        d->cancelAll();
        return;
    }

    const qreal dpr = viewport()->devicePixelRatioF();
    // Device pixels per document unit: zoom 1.5 on a screen with ratio 2 gives 3.
    const double scale = c.zoom() * dpr;
    const QRectF visible = c.visibleRect();
    // How far a shadow may reach beyond its page, in document units, so that a page just outside
    // the view still casts its shadow into it. Blur 6, spread 2 and a largest offset of 4 at zoom
    // 2 give 12 / 2 = 6.
    const qreal shadowReach = params.pageShadow
        ? (params.pageShadow->blurRadius + params.pageShadow->spreadRadius
              + std::max(
                  std::abs(params.pageShadow->offset.x()), std::abs(params.pageShadow->offset.y())))
            / c.zoom()
        : 0;
    // Keys of all images this paint uses, whether found or missing. A pending request whose key is
    // not in here is cancelled at the end.
    QList<PdfImageKey> wanted;
    bool missing = false;

    const auto request = [&](const PdfImageKey& key, QSize fullSize, QRect clip) {
        if (d->pending.contains(key))
            return;
        PdfRenderRequest r;
        r.document = document;
        r.pageIndex = key.pageIndex;
        r.fullSize = fullSize;
        r.clip = clip;
        r.annotations = params.annotationRendering;
        r.priority = PdfWorkPriority::viewer;
        // The result comes back through a queued call on the GUI thread, so the callback cannot
        // run before the id is stored below.
        const PdfRequestId id = PdfWorker::instance().render(
            std::move(r), this, [this, key](PdfRequestId requestId, QImage image) {
                // A key can be cancelled and requested again before the first answer arrives; the
                // entry then holds the newer id and must stay for that answer.
                const auto it = d->pending.find(key);
                if (it == d->pending.end() || *it != requestId)
                    return; // superseded request
                d->pending.erase(it);
                if (!image.isNull() && key.documentId == d->documentId)
                    d->cache->insert(key, std::move(image));
                viewport()->update();
            });
        d->pending.insert(key, id);
    };

    const QList<QRectF>& rects = c.layout().pageRects;
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF page = rects[i];
        // Skips pages that neither show themselves nor reach the view with their shadow.
        if (!page.adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach)
                 .intersects(visible))
            continue;
        // Page origin on a device pixel, so tiles meet without seams.
        const QPointF originDevice(std::round(c.documentToWidget(page.topLeft()).x() * dpr),
            std::round(c.documentToWidget(page.topLeft()).y() * dpr));
        // Rounded up so the image covers a partly used last pixel: a width of 595.3 at scale 1.5
        // is 892.95 and becomes 893.
        const QSize fullSize(
            int(std::ceil(page.width() * scale)), int(std::ceil(page.height() * scale)));
        // The painter works in logical coordinates, so device pixels are divided by the ratio
        // again.
        const QRectF pageOnScreen(originDevice / dpr, QSizeF(fullSize) / dpr);
        if (params.pageShadow)
            drawShadow(painter, pageOnScreen, *params.pageShadow);
        painter.fillRect(pageOnScreen, Qt::white);

        // A page 800 wide gets a preview at scale 0.2. When the page takes up no more than
        // kPreviewWidth on screen, the preview is rendered at the real scale and serves as the
        // final image.
        const double previewScale = std::min(scale, kPreviewWidth / page.width());
        // The empty rectangle stands for the whole page and keeps this key apart from those of
        // tiles.
        const PdfImageKey previewKey {d->documentId, i, scaleKeyOf(previewScale), QRect()};
        const bool previewIsFinal = previewScale >= scale * 0.999;
        wanted.append(previewKey);
        if (const QImage* preview = d->cache->find(previewKey)) {
            // Smoothing is needed just when the preview is stretched; at its final scale the
            // pixels already fit.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, !previewIsFinal);
            painter.drawImage(pageOnScreen, *preview);
        } else {
            missing = true;
            request(previewKey,
                QSize(int(std::ceil(page.width() * previewScale)),
                    int(std::ceil(page.height() * previewScale))),
                QRect());
        }

        if (!previewIsFinal) {
            const QRectF shown = page.intersected(visible);
            // The visible part of the page in device pixels from the page's own corner, the
            // coordinates in which the tile grid is laid out.
            const QRectF inPage((shown.left() - page.left()) * scale,
                (shown.top() - page.top()) * scale, shown.width() * scale, shown.height() * scale);
            const QRect bounds(QPoint(0, 0), fullSize);
            // First column and row are included, the last ones are not. A visible span from 700 to
            // 1500 gives columns 700 / 512 = 1 up to 1500 / 512 rounded up = 3, so columns 1 and 2
            // are used.
            const int col0 = std::max(0, int(std::floor(inPage.left() / kTileSize)));
            const int row0 = std::max(0, int(std::floor(inPage.top() / kTileSize)));
            const int col1 = int(std::ceil(inPage.right() / kTileSize));
            const int row1 = int(std::ceil(inPage.bottom() / kTileSize));
            const int scaleKey = scaleKeyOf(scale);
            for (int row = row0; row < row1; ++row) {
                for (int col = col0; col < col1; ++col) {
                    // Tiles at the right and bottom edges are cut to the page: at a page width of
                    // 1300, the third column begins at 1024 and is 276 wide.
                    const QRect tile = QRect(col * kTileSize, row * kTileSize, kTileSize, kTileSize)
                                           .intersected(bounds);
                    if (tile.isEmpty())
                        continue;
                    const PdfImageKey key {d->documentId, i, scaleKey, tile};
                    wanted.append(key);
                    if (const QImage* image = d->cache->find(key)) {
                        // Both the page origin and the tile offset are whole device pixels, so the
                        // tile is placed without resampling, over the preview.
                        painter.drawImage(QRectF((originDevice + tile.topLeft()) / dpr,
                                              QSizeF(tile.size()) / dpr),
                            *image);
                    } else {
                        missing = true;
                        // Until this tile arrives, the stretched preview drawn above remains
                        // visible in its place.
                        request(key, fullSize, tile);
                    }
                }
            }
        }

        // Links: tinted when a colour is set; loaded once per page for tinting and clicks.
        const QList<PdfLink>* links = document->cachedLinks(i);
        if (!links && !d->linksLoading.contains(i)
            && (params.linkColor.alpha() > 0 || params.onLinkTap)) {
            // Recorded before the load starts, so that repaints in the meantime do not start
            // another.
            d->linksLoading.insert(i);
            detach(loadLinksThenRepaint(this, document, i));
        }
        if (links && params.linkColor.alpha() > 0) {
            for (const PdfLink& link : *links) {
                for (const QRectF& r : link.rects)
                    painter.fillRect(
                        c.documentToWidget(c.pageSpaceToDocument(i, r)), params.linkColor);
            }
        }
        for (const PdfPagePaintCallback& paint : params.pagePaintCallbacks) {
            if (!paint)
                continue;
            // Keeps a callback's pen, transform or clipping from affecting the next callback or
            // page.
            painter.save();
            paint(painter, pageOnScreen, i);
            painter.restore();
        }
    }

    d->cache->setPinned(wanted);
    // Requests for tiles no longer on screen are dropped.
    const QSet<PdfImageKey> wantedSet(wanted.begin(), wanted.end());
    // After a zoom the keys contain another scale, so requests for the old one are cancelled here
    // too. The entry is erased by hand because a cancelled request never calls back.
    for (auto it = d->pending.begin(); it != d->pending.end();) {
        if (!wantedSet.contains(it.key())) {
            PdfWorker::instance().cancel(*it);
            it = d->pending.erase(it);
        } else {
            ++it;
        }
    }
    // Emitted from the event loop, after this paint has returned, so receivers may change the
    // view. It follows every complete paint, not just the first one after loading.
    if (!missing && d->pending.isEmpty())
        QTimer::singleShot(0, this, &PdfViewerWidget::renderingSettled);
}

void PdfViewerWidget::wheelEvent(QWheelEvent* event)
{
    if (!m_controller || !m_controller->isReady()) {
        event->ignore();
        return;
    }
    const PdfViewerParams& params = m_controller->params();
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units. Two notches up give 1.2² = 1.44 times the zoom, and two
        // down undo it exactly; finer devices send fractions of a notch.
        const double notches = event->angleDelta().y() / 120.0;
        if (notches != 0)
            detach(m_controller->zoomAt(
                event->position(), m_controller->zoom() * std::pow(kCtrlWheelStep, notches)));
        event->accept();
        return;
    }
    // Touchpads that report exact pixels are followed as they are; other devices provide just the
    // angle.
    QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta())
                                                 : QPointF(event->pixelDelta());
    // Shift turns a vertical wheel sideways, unless the event already has a horizontal part. The
    // axis swap comes afterwards, so with both in effect the wheel scrolls vertically again.
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    if (params.swapWheelAxes)
        delta = QPointF(delta.y(), delta.x());
    // Negated because a positive delta, the wheel turned away from the user, moves the view
    // towards the start.
    m_controller->scrollBy(-delta * params.scrollByMouseWheel);
    event->accept();
}

void PdfViewerWidget::keyPressEvent(QKeyEvent* event)
{
    if (!m_controller || !m_controller->isReady()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const PdfViewerParams& params = m_controller->params();
    // The handler sees the key before any built-in action, and returning true replaces that
    // action.
    if (params.onKey && params.onKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    const qreal step = params.scrollByArrowKey;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const QSizeF view = m_controller->viewSize();
    switch (event->key()) {
    case Qt::Key_Up:
        m_controller->scrollBy(QPointF(0, -step));
        break;
    case Qt::Key_Down:
        m_controller->scrollBy(QPointF(0, step));
        break;
    case Qt::Key_Left:
        m_controller->scrollBy(QPointF(-step, 0));
        break;
    case Qt::Key_Right:
        m_controller->scrollBy(QPointF(step, 0));
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const qreal sign = event->key() == Qt::Key_PageUp ? -1 : 1;
        // A tenth of the old view stays visible for orientation: a view 800 high moves by 720.
        m_controller->scrollBy(m_controller->isHorizontal()
                ? QPointF(sign * view.width() * 0.9, 0)
                : QPointF(0, sign * view.height() * 0.9));
        break;
    }
    case Qt::Key_Home:
        // Page numbers passed to goToPage() count from 1, unlike the page indexes used in
        // painting.
        detach(m_controller->goToPage(1));
        break;
    case Qt::Key_End:
        detach(m_controller->goToPage(m_controller->pageCount()));
        break;
    // Plus shares its key with the equals sign on many keyboards, so Ctrl with either zooms in.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        if (!ctrl) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        detach(m_controller->zoomUp());
        break;
    case Qt::Key_Minus:
        if (!ctrl) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        detach(m_controller->zoomDown());
        break;
    default:
        // Returns without accepting the event here, leaving it to the base class whether a parent
        // gets the key.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

namespace {
// Finds the link under a point, going from widget to document to page coordinates. It looks at
// links already loaded and starts no load itself, so a page answers with no link until the load
// begun in paintEvent() is done. Where links overlap, the first in the list wins.
std::optional<PdfLink> linkAt(const PdfViewerController& c, QPointF widgetPoint)
{
    if (!c.isReady() || !c.document())
        return std::nullopt;
    const QPointF doc = c.widgetToDocument(widgetPoint);
    const std::optional<int> page = c.pageIndexAt(doc);
    if (!page)
        return std::nullopt;
    const QList<PdfLink>* links = c.document()->cachedLinks(*page);
    if (!links)
        return std::nullopt;
    // The conversion takes rectangles, so the point is passed as one of zero size.
    const QPointF inPage = c.documentToPageSpace(*page, QRectF(doc, QSizeF(0, 0))).topLeft();
    for (const PdfLink& link : *links) {
        for (const QRectF& r : link.rects) {
            if (r.contains(inPage))
                return link;
        }
    }
    return std::nullopt;
}
} // namespace

void PdfViewerWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_controller) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    d->pressed = true;
    d->dragged = false;
    d->pressPos = d->lastPos = event->position();
    // Remembered for the release, which opens a link just if it began and ended on the same one.
    d->pressedLink = m_controller->params().onLinkTap ? linkAt(*m_controller, event->position())
                                                      : std::nullopt;
    event->accept();
}

void PdfViewerWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_controller)
        return;
    // Reached without a button held because the viewport tracks the mouse; it just keeps the
    // cursor shape up to date.
    if (!d->pressed) {
        const bool overLink = m_controller->params().onLinkTap
            && linkAt(*m_controller, event->position()).has_value();
        viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    const QPointF delta = event->position() - d->lastPos;
    // Updated before the drag threshold is reached as well, so panning starts with the latest
    // small step and not with a jump over the whole distance since the press.
    d->lastPos = event->position();
    if (!d->dragged
        && (event->position() - d->pressPos).manhattanLength() >= QApplication::startDragDistance())
        d->dragged = true;
    if (d->dragged && m_controller->params().panEnabled) {
        viewport()->setCursor(Qt::ClosedHandCursor);
        // The view moves against the pointer, so the page appears to follow the hand.
        m_controller->scrollBy(-delta);
    }
    event->accept();
}

void PdfViewerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !d->pressed || !m_controller) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    d->pressed = false;
    viewport()->setCursor(Qt::ArrowCursor);
    // Copied and cleared before the handler is called, so a handler that runs its own event loop
    // finds no press in progress.
    const std::optional<PdfLink> link = d->pressedLink;
    d->pressedLink.reset();
    if (!d->dragged && link && linkAt(*m_controller, event->position()) == link) {
        if (const auto& onTap = m_controller->params().onLinkTap)
            onTap(*link);
    }
    event->accept();
}

// Native gestures are delivered to the viewport and have no handler of their own in the scroll
// area, so the pinch is picked out here.
bool PdfViewerWidget::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture && m_controller && m_controller->isReady()) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports the change in scale since its last event: 0.05 multiplies the
            // zoom by 1.05.
            detach(m_controller->zoomAt(
                gesture->position(), m_controller->zoom() * (1 + gesture->value())));
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace veloran
