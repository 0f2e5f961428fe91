/*
 * Shows a controller's document in a scroll area and turns mouse, wheel, key and gesture input
 * into calls on that controller. Zoom and position live in the controller; its changed signal
 * brings them back to the scroll bars and the viewport. A paint plans the tiles of the visible
 * pages, draws those the renderer has, and lays selection, links and matches over them; arriving
 * images cause the next paint. Text lines, links and match bounds are asked for only once a page
 * is sharp. The widget also runs without a controller and then paints a plain background.
 */
#include "pdfview/widgets/pdf_viewer_widget.h"

#include "engine/async.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_text_searching.h"
#include "pdfview/pdf_text_selection.h"
#include "pdfview/pdf_tile_plan.h"
#include "pdfview/pdf_tile_renderer.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace veloran {

namespace {
constexpr double ctrlWheelStep = 1.2; // zoom factor per wheel notch with Ctrl

// The parameters are taken by value so that they live in the coroutine while it waits. The widget
// may be destroyed in the meantime, which is why it comes as a QPointer and is tested after the
// wait.
QCoro::Task<> loadLinksThenRepaint(
    QPointer<PdfViewerWidget> widget, PdfDocumentRef document, int pageIndex)
{
    try {
        co_await document->loadLinks(pageIndex);
    } catch (const std::exception&) {
        co_return; // a page whose links cannot be read shows none
    }
    if (widget)
        widget->viewport()->update();
}
} // namespace

PdfViewerWidget::PdfViewerWidget(PdfViewerController* controller, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_controller(controller)
    , m_renderer(std::make_unique<PdfTileRenderer>(140 * 1024 * 1024))
    , m_selection(new PdfTextSelection(this))
{
    connect(m_selection, &PdfTextSelection::changed, viewport(), qOverload<>(&QWidget::update));
    // Finishes a copy that was asked for while the selection was still being resolved.
    // copySelection() sets the flag anew from isResolving(), so the copy happens once and later
    // changes do not touch the clipboard.
    connect(m_selection, &PdfTextSelection::changed, this, [this] {
        if (m_copyWhenResolved && !m_selection->isResolving())
            copySelection();
    });
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint, so paintEvent must fill all of it, also on
    // the paths that return early.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(25);
    verticalScrollBar()->setSingleStep(25);
    connect(m_renderer.get(), &PdfTileRenderer::imageArrived, viewport(),
        qOverload<>(&QWidget::update));
    connect(m_renderer.get(), &PdfTileRenderer::pageFailed, this, [this](int pageIndex) {
        emit pageRenderFailed(
            pageIndex + 1, tr("Page %1 could not be displayed.").arg(pageIndex + 1));
    });
    if (!controller)
        return;
    // The value returned here is how this widget names itself to the controller later, when it
    // asks whether it is still the attached view and when it detaches.
    m_view = controller->attachView();
    connect(controller, &PdfViewerController::repaintRequested, viewport(),
        qOverload<>(&QWidget::update));
    // Runs once now and again on every paramsChanged. The signal does not say what changed, so all
    // settings taken over here are applied each time.
    const auto applyParams = [this]() {
        const PdfViewerParams& params = m_controller->params();
        m_renderer->cache().setLimit(params.imageCacheBytes);
        m_renderer->cache().setSharedBudget(params.sharedImageCacheBudget);
        m_renderer->setAnnotations(params.annotationRendering);
        // The scrolling axis always has its bar, so a fit across never makes bars come and go.
        const bool horizontal = m_controller->isHorizontal();
        setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
        if (!params.renderingEnabled)
            m_renderer->cancelAll();
        viewport()->update();
    };
    applyParams();
    connect(controller, &PdfViewerController::paramsChanged, this, applyParams);
    // The set of loading links holds page indexes only, which mean other pages in a new document.
    // An index left in it would keep the new document's page of that number from loading its
    // links.
    connect(controller, &PdfViewerController::documentChanged, this, [this]() {
        m_renderer->setDocument(m_controller->document());
        m_selection->setDocument(m_controller->document());
        m_linksLoading.clear();
    });
    connect(controller, &PdfViewerController::changed, this, [this]() {
        syncScrollBars();
        viewport()->update();
    });
    // The signals connected above tell only of later changes, so the state the controller already
    // has is taken over by hand.
    m_renderer->setDocument(controller->document());
    m_selection->setDocument(controller->document());
    syncScrollBars();
}

PdfViewerWidget::~PdfViewerWidget()
{
    m_renderer->cancelAll();
    if (m_controller)
        m_controller->detachView(m_view);
}

PdfViewerController* PdfViewerWidget::controller() const
{
    return m_controller;
}

int PdfViewerWidget::pendingTileCount() const
{
    return m_renderer->pendingCount();
}

qint64 PdfViewerWidget::imageCacheBytes() const
{
    return m_renderer->cache().usedBytes();
}

void PdfViewerWidget::setTextSearch(PdfTextSearching* search)
{
    if (search == m_search)
        return;
    // The connections to a search are made with the viewport as receiver, so this one call removes
    // them all before another search takes its place.
    if (m_search)
        disconnect(m_search, nullptr, viewport(), nullptr);
    m_search = search;
    if (search) {
        connect(search, &PdfTextSearching::changed, viewport(),
            [this] { repaintIfShownMatchesChanged(); });
        connect(search, &PdfTextSearching::matchBoundsChanged, viewport(),
            qOverload<>(&QWidget::update));
        // Matches drawn from a search that goes away must be painted over.
        connect(search, &QObject::destroyed, viewport(), qOverload<>(&QWidget::update));
    }
    viewport()->update();
}

// A search tells its progress many times a second while it reads a long document: the view
// repaints only when the matches on the pages it shows are no longer what it drew.
void PdfViewerWidget::repaintIfShownMatchesChanged()
{
    // The last paint left an entry for each page it drew with a search set, an empty list
    // included. A first match on a shown page therefore differs from its entry and repaints, while
    // matches on pages out of sight cost only this comparison.
    for (auto it = m_paintedMatches.cbegin(); it != m_paintedMatches.cend(); ++it) {
        if (!m_search || m_search->matchesOnPage(it.key()) != it.value()) {
            viewport()->update();
            return;
        }
    }
}

void PdfViewerWidget::setMatchColors(QColor match, QColor currentMatch)
{
    m_matchColors = {match, currentMatch};
    viewport()->update();
}

// Called on resize and show, the two moments at which this widget may claim the controller. The
// handlers that merely report a move or a hide test isViewAttached() instead and stay silent when
// another view has taken over.
void PdfViewerWidget::syncView()
{
    if (!m_controller)
        return;
    // The view last laid out or shown is the one the controller measures.
    if (!m_controller->isViewAttached(m_view))
        m_view = m_controller->attachView();
    m_controller->setViewGlobalOrigin(viewport()->mapToGlobal(QPointF()));
    m_controller->setViewShown(viewport()->isVisible());
    m_controller->setViewSize(QSizeF(viewport()->size()));
}

// Installs this widget as event filter on itself and on each parent up to the window. When a
// parent moves, the viewport's global position changes although the widget gets no move event of
// its own. The old filters are removed first, since after a change of parent some of those widgets
// are no longer above this one; they are held weakly because they may be gone by then.
void PdfViewerWidget::followAncestors()
{
    for (const QPointer<QWidget>& ancestor : std::as_const(m_ancestors))
        if (ancestor)
            ancestor->removeEventFilter(this);
    m_ancestors.clear();
    for (QWidget* widget = this; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_ancestors.append(widget);
    }
}

bool PdfViewerWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A change of the widget's own parent is left to changeEvent, which rebuilds the list as well.
    if (event->type() == QEvent::ParentChange && watched != this)
        followAncestors();
    if ((event->type() == QEvent::Move || event->type() == QEvent::ParentChange) && m_controller
        && m_controller->isViewAttached(m_view))
        m_controller->setViewGlobalOrigin(viewport()->mapToGlobal(QPointF()));
    return QAbstractScrollArea::eventFilter(watched, event);
}

void PdfViewerWidget::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::ParentChange)
        return;
    followAncestors();
    if (m_controller && m_controller->isViewAttached(m_view))
        m_controller->setViewGlobalOrigin(viewport()->mapToGlobal(QPointF()));
}

void PdfViewerWidget::syncScrollBars()
{
    if (!m_controller)
        return;
    // Setting the bars makes Qt call scrollContentsBy. The flag stops that call from sending the
    // rounded bar values back to the controller, which would shift the exact position it holds.
    m_syncing = true;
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
        // The bars count widget pixels. A document 800 points high at zoom 1.5 is 1200 pixels, so
        // in a view 500 high the bar runs from 0 to 700, and a visible top of 200 points puts it
        // at 300. The ranges are set before the values because setValue clamps to the range in
        // force. A visible rectangle that starts before the document, with a negative left or top,
        // counts as 0.
        h->setRange(0, std::max(0, int(std::ceil(content.width() - view.width()))));
        v->setRange(0, std::max(0, int(std::ceil(content.height() - view.height()))));
        h->setPageStep(int(view.width()));
        v->setPageStep(int(view.height()));
        h->setValue(int(std::lround(std::max(0.0, visible.left() * zoom))));
        v->setValue(int(std::lround(std::max(0.0, visible.top() * zoom))));
    }
    m_syncing = false;
}

// Reached when the user moves a bar. The viewport's pixels are not shifted here; the controller
// gets the new position and its changed signal repaints. A bar at 300 with zoom 1.5 means 200
// points.
void PdfViewerWidget::scrollContentsBy(int, int)
{
    if (m_syncing || !m_controller || !m_controller->isReady())
        return;
    const double zoom = m_controller->zoom();
    QPointF topLeft = m_controller->visibleRect().topLeft();
    // An axis without scroll range keeps the controller's own position, which a bar fixed at 0
    // cannot express.
    if (horizontalScrollBar()->maximum() > 0)
        topLeft.setX(horizontalScrollBar()->value() / zoom);
    if (verticalScrollBar()->maximum() > 0)
        topLeft.setY(verticalScrollBar()->value() / zoom);
    m_controller->scrollTo(topLeft);
}

void PdfViewerWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    syncView();
}

void PdfViewerWidget::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    followAncestors();
    syncView();
}

void PdfViewerWidget::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    // Once another view is attached, this report would mark that one as hidden.
    if (m_controller && m_controller->isViewAttached(m_view))
        m_controller->setViewShown(false);
}

namespace {

void drawShadow(QPainter& painter, const QRectF& page, const PdfPageShadow& shadow)
{
    // A soft edge from stacked translucent rectangles, one per pixel of blur. The page is drawn
    // opaque over it, so only the band around the page is blended: the pixels the page covers
    // whole would cost a blend per rectangle for nothing (a full screen each). The band's pieces
    // meet on whole pixels, so every pixel outside the page gets exactly the blends it had.
    const int steps = std::max(1, int(std::ceil(shadow.blurRadius)));
    QColor color = shadow.color;
    // The colour's opacity is shared out among the steps: 0.4 with a blur of 8 gives 0.05 a
    // rectangle, and where all eight overlap they add up to about 0.34. Without blur there is one
    // step with the full opacity.
    const qreal alpha = shadow.color.alphaF() / steps;
    color.setAlphaF(alpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF base = page.translated(shadow.offset)
                            .adjusted(-shadow.spreadRadius, -shadow.spreadRadius,
                                shadow.spreadRadius, shadow.spreadRadius);
    // Rounded inwards, so that only pixels wholly under the page are left out: a page from 10.3 to
    // 200.7 covers 11 to 200. The partly covered edge pixels still get their shadow.
    const QRectF covered(QPointF(std::ceil(page.left()), std::ceil(page.top())),
        QPointF(std::floor(page.right()), std::floor(page.bottom())));
    for (int k = 0; k < steps; ++k) {
        // With a blur of 8 the rectangles run from 4 pixels outside the base to 3 inside it, one
        // pixel apart, so the shadow fades across its edge.
        const qreal grow = shadow.blurRadius / 2 - k;
        const QRectF step = base.adjusted(-grow, -grow, grow, grow);
        const QRectF hole = step.intersected(covered);
        // This rectangle and the page share no whole pixels, so there is nothing to spare and it
        // is drawn whole.
        if (hole.isEmpty()) {
            painter.drawRect(step);
            continue;
        }
        // Above, below, then left and right of the hole.
        const QRectF band[]
            = {QRectF(step.left(), step.top(), step.width(), hole.top() - step.top()),
                QRectF(step.left(), hole.bottom(), step.width(), step.bottom() - hole.bottom()),
                QRectF(step.left(), hole.top(), hole.left() - step.left(), hole.height()),
                QRectF(hole.right(), hole.top(), step.right() - hole.right(), hole.height())};
        for (const QRectF& piece : band) {
            if (!piece.isEmpty())
                painter.drawRect(piece);
        }
    }
}

// A page-space rectangle (points, top-left origin) where the page stands on screen.
QRectF onPage(const QRectF& box, const QRectF& pageRect, QSizeF points)
{
    // Divides by the page's size, so callers must leave out pages whose size is empty.
    const qreal sx = pageRect.width() / points.width();
    const qreal sy = pageRect.height() / points.height();
    return QRectF(pageRect.left() + box.left() * sx, pageRect.top() + box.top() * sy,
        box.width() * sx, box.height() * sy);
}

} // namespace

void PdfViewerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // Cleared before the early returns too, so that a paint without pages leaves nothing for
    // repaintIfShownMatchesChanged() to compare.
    m_paintedMatches.clear();
    if (!m_controller) {
        painter.fillRect(viewport()->rect(), palette().window());
        return;
    }
    PdfViewerController& c = *m_controller;
    const PdfViewerParams& params = c.params();
    painter.fillRect(viewport()->rect(), params.backgroundColor);
    if (!c.isReady() || !params.renderingEnabled || !c.document()) {
        m_renderer->cancelAll();
        return;
    }

    // How far a shadow can reach beyond its page, in document points. Blur 8, spread 2 and a
    // largest offset of 4 make 14 pixels, which at zoom 2 are 7 points.
    const qreal shadowReach = params.pageShadow
        ? (params.pageShadow->blurRadius + params.pageShadow->spreadRadius
              + std::max(
                  std::abs(params.pageShadow->offset.x()), std::abs(params.pageShadow->offset.y())))
            / c.zoom()
        : 0;
    const PdfTilePlan plan = planPdfTiles(
        c.layout(), c.visibleRect(), c.zoom(), viewport()->devicePixelRatioF(), shadowReach);
    // The tile and preview calls of one paint stand between beginPass and endPass, whose result
    // tells below whether rendering has settled.
    m_renderer->beginPass();
    QList<int> sharpPages;
    for (const PdfPagePlan& page : plan.pages) {
        if (params.pageShadow)
            drawShadow(painter, page.pageRect, *params.pageShadow);
        painter.fillRect(page.pageRect, Qt::white);
        // The preview stands in only while a tile is missing, and is not asked for otherwise.
        QList<const QImage*> tiles;
        // Stays true only when each planned tile is at hand. For a page whose preview is final the
        // preview must be there as well, so a page without tiles does not count as sharp before it
        // has an image.
        bool sharp = true;
        for (const QRect& tile : page.tiles) {
            tiles.append(m_renderer->tile(page, plan.scale, tile));
            sharp = sharp && tiles.last();
        }
        if (page.previewIsFinal || !sharp) {
            const QImage* preview = m_renderer->preview(page);
            if (preview) {
                // A preview that only stands in for tiles is stretched and gets smoothing; a final
                // one is drawn without it.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, !page.previewIsFinal);
                painter.drawImage(page.pageRect, *preview);
            }
            sharp = sharp && (!page.previewIsFinal || preview);
        }
        if (sharp)
            sharpPages.append(page.pageIndex);
        // The tiles go over the preview, which stays visible just where one is missing.
        for (int i = 0; i < page.tiles.size(); ++i) {
            if (tiles[i])
                painter.drawImage(page.tileRect(page.tiles[i]), *tiles[i]);
        }
        paintPageOverlays(painter, page.pageRect, page.pageIndex);
    }
    const bool settled = m_renderer->endPass();
    // Text and links of a page are asked for once its images are in (the pass that draws it
    // sharp), so they never hold up a screen: the engine and the processor go to the images
    // first.
    for (const int pageIndex : std::as_const(sharpPages))
        requestPageData(pageIndex);
    // Emitted from the event loop rather than from here, so that listeners run after the paint
    // event has ended and the painter is gone.
    if (settled)
        QTimer::singleShot(0, this, &PdfViewerWidget::renderingSettled);
}

// Relies on paintEvent having checked the controller and its document, and on this pass having
// filled m_paintedMatches for the page. It runs again on each sharp pass, so its requests must be
// cheap to repeat.
void PdfViewerWidget::requestPageData(int pageIndex)
{
    const PdfViewerParams& params = m_controller->params();
    const PdfDocumentRef& document = m_controller->document();
    // The search measures nothing twice, so asking again on every pass costs nothing; the
    // matches are those this pass drew.
    if (m_search && !document->pageSize(pageIndex).isEmpty()
        && !m_paintedMatches.value(pageIndex).isEmpty())
        m_search->requestMatchBounds(pageIndex + 1);
    // Text lines are read once per shown page, so that a press can tell text from margin.
    m_selection->lineBoxes(pageIndex);
    // Links: loaded once per page for tinting and clicks.
    if (!document->cachedLinks(pageIndex) && !m_linksLoading.contains(pageIndex)
        && (params.linkColor.alpha() > 0 || params.onLinkTap)) {
        // The index stays in the set after the load has ended, even when it failed. A page whose
        // links cannot be read is thus not tried again on every paint; only a new document empties
        // the set.
        m_linksLoading.insert(pageIndex);
        detach(loadLinksThenRepaint(this, document, pageIndex));
    }
}

// Draws from the bottom up: selection, link tint, search matches, then the callbacks from the
// parameters, which can therefore paint over everything else on the page.
void PdfViewerWidget::paintPageOverlays(QPainter& painter, const QRectF& pageRect, int pageIndex)
{
    PdfViewerController& c = *m_controller;
    const PdfViewerParams& params = c.params();
    const PdfDocumentRef& document = c.document();
    const QSizeF points = document->pageSize(pageIndex);
    for (const PdfSelectedText& selected : m_selection->pages()) {
        if (selected.pageIndex != pageIndex || points.isEmpty())
            continue;
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selectionColor);
        // Each selected shape is filled as its upright bounding box, so slanted text gets a
        // highlight larger than its outline.
        for (const QPolygonF& box : selected.bounds)
            painter.drawRect(onPage(box.boundingRect(), pageRect, points));
        painter.restore();
    }
    // Links: tinted when a colour is set (loaded by requestPageData).
    const QList<PdfLink>* links = document->cachedLinks(pageIndex);
    if (links && params.linkColor.alpha() > 0) {
        for (const PdfLink& link : *links) {
            for (const QRectF& r : link.rects)
                painter.fillRect(
                    c.documentToWidget(c.pageSpaceToDocument(pageIndex, r)), params.linkColor);
        }
    }
    // Matches above the link tint, so a match inside a link keeps its colour.
    if (m_search) {
        const QList<PdfPageMatch> matches = m_search->matchesOnPage(pageIndex);
        paintPdfPageMatches(painter, pageRect, points, matches, m_matchColors);
        // The list is recorded even when it is empty, since a page without an entry would not be
        // compared when its first match turns up.
        m_paintedMatches.insert(pageIndex, matches);
    }
    for (const PdfPagePaintCallback& paint : params.pagePaintCallbacks) {
        if (!paint)
            continue;
        // Each callback gets its own saved state, so a pen, clip or transform it sets does not
        // reach the next callback or the next page.
        painter.save();
        paint(painter, pageRect, pageIndex);
        painter.restore();
    }
}

void PdfViewerWidget::wheelEvent(QWheelEvent* event)
{
    if (!m_controller || !m_controller->isReady()) {
        event->ignore();
        return;
    }
    const PdfViewerParams& params = m_controller->params();
    if (event->modifiers() & Qt::ControlModifier) {
        // A notch is 120 units and the zoom grows by powers: one notch up turns 1.0 into 1.2, two
        // notches down into about 0.69, and a half notch of 60 gives about 1.1. Equal travel up
        // and down thus returns to the same zoom. A purely sideways turn with Ctrl changes nothing
        // but is still accepted, so it does not scroll.
        const double notches = event->angleDelta().y() / 120.0;
        if (notches != 0)
            detach(m_controller->zoomAt(
                event->position(), m_controller->zoom() * std::pow(ctrlWheelStep, notches)));
        event->accept();
        return;
    }
    // A touchpad reports the finger's travel in pixels, which the page follows one to one. A
    // wheel reports notches (angle deltas, 120 per notch), each worth the desktop's lines per
    // notch: the factor scales each line's 120, so a notch of three lines moves as far as in
    // other readers and the web pages, and follows the desktop's setting.
    const bool pixels = !event->pixelDelta().isNull();
    // With a factor of 0.2 and three lines, a notch of -120 becomes -72 pixels. At least one line
    // is counted, so a desktop setting of zero does not stop the wheel.
    QPointF delta = pixels ? QPointF(event->pixelDelta())
                           : QPointF(event->angleDelta()) * params.scrollByMouseWheel
            * std::max(1, QApplication::wheelScrollLines());
    // Shift turns a vertical wheel sideways, but only when there is no sideways travel yet, as
    // some platforms have already swapped the axes themselves. With swapWheelAxes set as well, the
    // next step turns the result back to vertical.
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    if (params.swapWheelAxes)
        delta = QPointF(delta.y(), delta.x());
    // The delta tells how the content moves and scrollBy how the view moves, hence the sign: a
    // notch towards the user is negative and takes the view down.
    m_controller->scrollBy(-delta);
    event->accept();
}

void PdfViewerWidget::keyPressEvent(QKeyEvent* event)
{
    if (!m_controller || !m_controller->isReady()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const PdfViewerParams& params = m_controller->params();
    // The caller's handler comes before the built-in keys, so returning true replaces any of them,
    // the copy and select shortcuts included.
    if (params.onKey && params.onKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && event->key() == Qt::Key_A) {
        m_selection->selectAll();
        event->accept();
        return;
    }
    if (ctrl && event->key() == Qt::Key_C) {
        copySelection();
        event->accept();
        return;
    }
    const qreal step = params.scrollByArrowKey;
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
        // A page key moves nine tenths of the view along the scrolling axis: 900 pixels in a view
        // of 1000, which keeps the last 100 in sight.
        m_controller->scrollBy(m_controller->isHorizontal()
                ? QPointF(sign * view.width() * 0.9, 0)
                : QPointF(0, sign * view.height() * 0.9));
        break;
    }
    case Qt::Key_Home:
        detach(m_controller->goToPage(1));
        break;
    case Qt::Key_End:
        detach(m_controller->goToPage(m_controller->pageCount()));
        break;
    // Plus sits on the key of the equals sign on many keyboards, so both zoom in and Shift is not
    // needed. Without Ctrl the key goes to the base class.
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
    // Returns before the accept below, so that a key not used here can still be handled elsewhere.
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

namespace {
// Looks only at links already loaded and never waits: a page whose links are still being read has
// none yet. Where links overlap, the first in the page's list wins.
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
    // The conversion takes rectangles, so the point travels as one of zero size and comes back as
    // its top left corner.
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

// The press decides what the whole gesture will be: a possible tap on a link, a text selection, or
// a drag of the page. A link counts only when there is a handler for taps, and it wins over the
// text beneath it. Any earlier selection is dropped in each case.
void PdfViewerWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_controller) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragged = false;
    m_pressPos = m_lastPos = event->position();
    m_pressedLink = m_controller->params().onLinkTap ? linkAt(*m_controller, event->position())
                                                     : std::nullopt;
    const std::optional<PdfTextPoint> at = textPointAt(event->position());
    m_selecting = !m_pressedLink && at && m_selection->isOverText(*at);
    m_selection->clear();
    event->accept();
}

// Gives a point in page space even for positions outside all pages, by taking the nearest page and
// its nearest edge. A caller that needs the pointer to be really on a page must ask pageIndexAt()
// itself.
std::optional<PdfTextPoint> PdfViewerWidget::textPointAt(QPointF widgetPoint) const
{
    if (!m_controller || !m_controller->isReady())
        return std::nullopt;
    const PdfViewerController& c = *m_controller;
    const QPointF doc = c.widgetToDocument(widgetPoint);
    std::optional<int> page = c.pageIndexAt(doc);
    if (!page) {
        // Between pages: the nearest one, so that a drag past a page's edge keeps selecting.
        qreal best = 0;
        for (int i = 0; i < c.layout().pageRects.size(); ++i) {
            const QRectF r = c.layout().pageRects[i];
            // The distance along an axis is 0 within the page's extent: for a page from 0 to 100,
            // x = 130 gives 30 and x = 50 gives 0. Squared distances are enough to compare, so no
            // root is taken.
            const qreal dx = std::max({r.left() - doc.x(), qreal(0), doc.x() - r.right()});
            const qreal dy = std::max({r.top() - doc.y(), qreal(0), doc.y() - r.bottom()});
            if (!page || dx * dx + dy * dy < best) {
                page = i;
                best = dx * dx + dy * dy;
            }
        }
    }
    if (!page)
        return std::nullopt;
    const QRectF r = c.pageRect(*page);
    // A position past the page's edge is moved onto it, so a drag into the margin selects up to
    // that edge.
    const QPointF clamped(
        std::clamp(doc.x(), r.left(), r.right()), std::clamp(doc.y(), r.top(), r.bottom()));
    return PdfTextPoint {*page, c.documentToPageSpace(*page, QRectF(clamped, QSizeF())).topLeft()};
}

void PdfViewerWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_controller)
        return;
    // Without a press the move only picks the cursor. The page test is needed because
    // textPointAt() snaps to the nearest page and would show the text cursor in the gaps between
    // pages.
    if (!m_pressed) {
        const bool overLink = m_controller->params().onLinkTap
            && linkAt(*m_controller, event->position()).has_value();
        const std::optional<PdfTextPoint> at = textPointAt(event->position());
        const bool overText = !overLink && at
            && m_controller->pageIndexAt(m_controller->widgetToDocument(event->position()))
            && m_selection->isOverText(*at);
        viewport()->setCursor(overLink ? Qt::PointingHandCursor
                : overText             ? Qt::IBeamCursor
                                       : Qt::ArrowCursor);
        return;
    }
    if (m_selecting) {
        const std::optional<PdfTextPoint> anchor = textPointAt(m_pressPos);
        const std::optional<PdfTextPoint> focus = textPointAt(event->position());
        if (anchor && focus)
            m_selection->select(*anchor, *focus);
        m_dragged = true;
        event->accept();
        return;
    }
    const QPointF delta = event->position() - m_lastPos;
    // Updated on every move, also before the drag threshold is reached. The first pan step is then
    // just the latest move, and the page does not jump by the whole distance since the press.
    m_lastPos = event->position();
    // Once set, the flag holds until the next press, so returning to the starting point does not
    // turn a drag into a tap. It is set with panning switched off too, so such a drag opens no
    // link either.
    if (!m_dragged
        && (event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragged = true;
    if (m_dragged && m_controller->params().panEnabled) {
        viewport()->setCursor(Qt::ClosedHandCursor);
        // The view moves against the pointer, which makes the page follow it: 10 pixels to the
        // right scroll the view 10 to the left.
        m_controller->scrollBy(-delta);
    }
    event->accept();
}

void PdfViewerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed || !m_controller) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    m_selecting = false;
    viewport()->setCursor(Qt::ArrowCursor);
    // The pressed link is copied and the press state cleared before the tap handler runs, so the
    // handler finds the gesture already over.
    const std::optional<PdfLink> link = m_pressedLink;
    m_pressedLink.reset();
    // A tap needs the release to be over a link equal to the pressed one, without a drag between
    // them.
    if (!m_dragged && link && linkAt(*m_controller, event->position()) == link) {
        if (const auto& onTap = m_controller->params().onLinkTap)
            onTap(*link);
    }
    event->accept();
}

// Called by the shortcut, by the menu, and again by the selection's changed signal when a copy is
// waiting. An empty selection leaves the clipboard as it is.
void PdfViewerWidget::copySelection()
{
    // Select All right before takes a moment on the worker: the copy waits for it.
    m_copyWhenResolved = m_selection->isResolving();
    if (!m_copyWhenResolved && !m_selection->isEmpty())
        QGuiApplication::clipboard()->setText(m_selection->text());
}

void PdfViewerWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_controller || !m_controller->isReady()) {
        QAbstractScrollArea::contextMenuEvent(event);
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pdfViewerContextMenu"));
    // popup() returns at once while the menu stays open, so the menu lives on the heap and deletes
    // itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Copy"), this, [this] { copySelection(); });
    // Copy is also offered while the selection is being resolved, since copySelection() then waits
    // for the text.
    copy->setEnabled(!m_selection->isEmpty() || m_selection->isResolving());
    menu->addAction(QStringLiteral("Select All"), this, [this] { m_selection->selectAll(); });
    menu->popup(event->globalPos());
    event->accept();
}

// A pinch on a touchpad arrives as a native gesture at the viewport. Its value is the change since
// the last event, so 0.05 multiplies the zoom by 1.05 around the gesture's position. Other
// gestures, and pinches before the controller is ready, go to the base class.
bool PdfViewerWidget::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture && m_controller && m_controller->isReady()) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            detach(m_controller->zoomAt(
                gesture->position(), m_controller->zoom() * (1 + gesture->value())));
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace veloran
