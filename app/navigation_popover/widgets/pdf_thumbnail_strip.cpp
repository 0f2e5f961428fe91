#include "app/navigation_popover/widgets/pdf_thumbnail_strip.h"

#include "app/reader/pdf_navigation_rules.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "pdfview/pdf_thumbnail_images.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace veloran {

namespace {
constexpr qreal frameRadius = 8;
constexpr qreal currentRingWidth = 3;
} // namespace

// --- geometry ---------------------------------------------------------------------------------

qreal PdfThumbnailStripGeometry::contentLength() const
{
    if (groupCount < 1)
        return 0;
    return groupCount * (itemExtent() + groupGap) - groupGap;
}

QRectF PdfThumbnailStripGeometry::itemRect(int group) const
{
    const qreal start = group * (itemExtent() + groupGap);
    if (horizontal)
        return QRectF(start, 0, horizontalItemWidth, crossExtent);
    return QRectF(0, start, crossExtent, itemExtent());
}

QRectF PdfThumbnailStripGeometry::cardRect(int group) const
{
    const QRectF item = itemRect(group);
    const qreal cardHeight = tileHeight + labelHeight;
    if (horizontal) // centred in its item
        return QRectF(item.left(),
            item.top() + std::max<qreal>(0, (item.height() - cardHeight) / 2), item.width(),
            cardHeight);
    return QRectF(item.left(), item.top(), item.width(), cardHeight); // top centre, full width
}

QRectF PdfThumbnailStripGeometry::tileRect(int group, int slot, int groupSize) const
{
    const QRectF card = cardRect(group);
    const int n = std::max(1, groupSize);
    const qreal width = std::max<qreal>(0, (card.width() - pairGap * (n - 1)) / n);
    return QRectF(card.left() + slot * (width + pairGap), card.top(), width, tileHeight);
}

std::pair<int, int> PdfThumbnailStripGeometry::groupsIn(qreal start, qreal end) const
{
    if (groupCount < 1 || end <= start)
        return {0, 0};
    const qreal step = itemExtent() + groupGap;
    const int first = std::clamp(int(std::floor(start / step)), 0, groupCount);
    const int last = std::clamp(int(std::floor(end / step)) + 1, 0, groupCount);
    return {first, last};
}

// --- the strip --------------------------------------------------------------------------------

PdfThumbnailStrip::PdfThumbnailStrip(PdfDocumentRef document, PdfPageDistribution distribution,
    std::shared_ptr<PdfImageCacheBudget> sharedBudget, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_document(std::move(document))
    , m_distribution(distribution)
    , m_images(
          std::make_unique<PdfThumbnailImages>(m_document, ownImageBytes, std::move(sharedBudget)))
    , m_groups(thumbnailPageGroups(m_document ? m_document->pageCount() : 0, distribution))
{
    setObjectName(QStringLiteral("pdfThumbnailStrip"));
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_images->setMaxDpi(maxDpi);
    connect(m_images.get(), &PdfThumbnailImages::imageArrived, viewport(),
        qOverload<>(&QWidget::update));
    updateScrollRange();
}

PdfThumbnailStrip::~PdfThumbnailStrip() = default;

PdfThumbnailStripGeometry PdfThumbnailStrip::geometry() const
{
    PdfThumbnailStripGeometry g;
    g.horizontal = m_distribution == PdfPageDistribution::horizontalSingle;
    g.crossExtent = g.horizontal ? viewport()->height() : viewport()->width();
    g.groupCount = int(m_groups.size());
    return g;
}

void PdfThumbnailStrip::setDistribution(PdfPageDistribution distribution)
{
    if (distribution == m_distribution)
        return;
    const QList<PagePlace> places = placesInView();
    const int firstPage = places.isEmpty() ? 0 : places.first().pageNumber;
    m_distribution = distribution;
    m_groups = thumbnailPageGroups(m_document ? m_document->pageCount() : 0, distribution);
    m_hovered.reset();
    m_pressed.reset();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollRange();
    if (firstPage > 0)
        scrollToPage(firstPage);
    viewport()->update();
}

qreal PdfThumbnailStrip::scrollOffset() const
{
    return m_distribution == PdfPageDistribution::horizontalSingle ? horizontalScrollBar()->value()
                                                                   : verticalScrollBar()->value();
}

void PdfThumbnailStrip::updateScrollRange()
{
    const PdfThumbnailStripGeometry g = geometry();
    const int length = int(std::ceil(g.contentLength()));
    QScrollBar* along = g.horizontal ? horizontalScrollBar() : verticalScrollBar();
    QScrollBar* across = g.horizontal ? verticalScrollBar() : horizontalScrollBar();
    const int page = g.horizontal ? viewport()->width() : viewport()->height();
    across->setRange(0, 0);
    along->setRange(0, std::max(0, length - page));
    along->setPageStep(page);
    along->setSingleStep(int(g.itemExtent() / 4));
    setHorizontalScrollBarPolicy(g.horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(g.horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void PdfThumbnailStrip::scrollToPage(int pageNumber)
{
    for (int g = 0; g < m_groups.size(); ++g) {
        if (!m_groups.at(g).contains(pageNumber))
            continue;
        const PdfThumbnailStripGeometry geo = geometry();
        const QRectF item = geo.itemRect(g);
        QScrollBar* along = geo.horizontal ? horizontalScrollBar() : verticalScrollBar();
        along->setValue(int(geo.horizontal ? item.left() : item.top()));
        return;
    }
}

void PdfThumbnailStrip::setCurrentPage(int pageNumber)
{
    if (pageNumber == m_currentPage)
        return;
    const bool first = m_currentPage == 0;
    m_currentPage = pageNumber;
    if (first && pageNumber > 0) {
        m_pendingScroll = pageNumber;
        applyPendingScroll();
    }
    viewport()->update();
}

void PdfThumbnailStrip::applyPendingScroll()
{
    if (!m_pendingScroll)
        return;
    const PdfThumbnailStripGeometry g = geometry();
    if (g.crossExtent <= 0 || (g.horizontal ? viewport()->width() : viewport()->height()) <= 0)
        return;
    // Kept until the list is first painted: the popover may size it more than once before.
    const int page = *m_pendingScroll;
    updateScrollRange();
    // The page's group in the middle of the view, its neighbours around it.
    for (int group = 0; group < m_groups.size(); ++group) {
        if (!m_groups.at(group).contains(page))
            continue;
        const QRectF item = g.itemRect(group);
        QScrollBar* along = g.horizontal ? horizontalScrollBar() : verticalScrollBar();
        const qreal viewLength = g.horizontal ? viewport()->width() : viewport()->height();
        const qreal centre = g.horizontal ? item.center().x() : item.center().y();
        along->setValue(int(std::round(centre - viewLength / 2)));
        return;
    }
}

QList<PdfThumbnailStrip::PagePlace> PdfThumbnailStrip::placesInView() const
{
    QList<PagePlace> places;
    if (!m_document)
        return places;
    const PdfThumbnailStripGeometry g = geometry();
    const qreal offset = scrollOffset();
    const qreal length = g.horizontal ? viewport()->width() : viewport()->height();
    const auto [first, end] = g.groupsIn(offset, offset + length);
    const QPointF shift = g.horizontal ? QPointF(-offset, 0) : QPointF(0, -offset);
    for (int group = first; group < end; ++group) {
        const QList<int>& pages = m_groups.at(group);
        for (int slot = 0; slot < pages.size(); ++slot) {
            const int pageNumber = pages.at(slot);
            const QRectF tile = g.tileRect(group, slot, int(pages.size())).translated(shift);
            const QSizeF points = m_document->pageSize(pageNumber - 1);
            if (points.isEmpty() || tile.isEmpty())
                continue;
            const QSizeF fitted = points.scaled(tile.size(), Qt::KeepAspectRatio);
            const Qt::Alignment align
                = thumbnailAlignmentForPage(m_distribution, pageNumber, int(pages.size()));
            qreal x = tile.left() + (tile.width() - fitted.width()) / 2;
            if (align & Qt::AlignLeft)
                x = tile.left();
            else if (align & Qt::AlignRight)
                x = tile.right() - fitted.width();
            const qreal y = tile.top() + (tile.height() - fitted.height()) / 2;
            places.append({pageNumber, tile, QRectF(QPointF(x, y), fitted)});
        }
    }
    return places;
}

std::optional<QRectF> PdfThumbnailStrip::pageRectInView(int pageNumber) const
{
    for (const PagePlace& place : placesInView()) {
        if (place.pageNumber == pageNumber && place.page.intersects(QRectF(viewport()->rect())))
            return place.page;
    }
    return std::nullopt;
}

std::optional<int> PdfThumbnailStrip::pageAt(QPointF point) const
{
    for (const PagePlace& place : placesInView()) {
        if (place.tile.contains(point))
            return place.pageNumber;
    }
    return std::nullopt;
}

void PdfThumbnailStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    const PdfThumbnailStripGeometry g = geometry();
    const qreal dpr = viewport()->devicePixelRatioF();
    const QRectF view(viewport()->rect());
    QSet<int> shown;
    for (const PagePlace& place : placesInView()) {
        if (!place.tile.intersects(view))
            continue;
        shown.insert(place.pageNumber - 1);
        QPainterPath frame;
        frame.addRoundedRect(place.page, frameRadius, frameRadius);
        // A light shadow below the frame.
        painter.fillPath(frame.translated(0, 2), QColor(0, 0, 0, 28));
        painter.fillPath(frame, Qt::white);
        const QSize pixels = m_images->imageSize(place.pageNumber - 1, place.page.size() * dpr);
        if (const QImage* image = m_images->image(place.pageNumber - 1, pixels)) {
            painter.save();
            painter.setClipPath(frame);
            painter.drawImage(place.page, *image);
            painter.restore();
        }
        painter.setBrush(Qt::NoBrush);
        if (place.pageNumber == m_currentPage) {
            // The current page: a ring in the primary colour just outside its frame.
            painter.setPen(QPen(colors.primary, currentRingWidth));
            const qreal out = currentRingWidth / 2;
            painter.drawRoundedRect(
                place.page.adjusted(-out, -out, out, out), frameRadius + out, frameRadius + out);
        } else {
            painter.setPen(QPen(colors.outlineVariant, 1));
            painter.drawRoundedRect(
                place.page.adjusted(0.5, 0.5, -0.5, -0.5), frameRadius, frameRadius);
        }
        if (m_hovered == place.pageNumber || m_pressed == place.pageNumber) {
            QPainterPath ink;
            ink.addRoundedRect(place.tile, frameRadius, frameRadius);
            painter.fillPath(
                ink, withOpacity(colors.onSurface, m_pressed == place.pageNumber ? 0.12 : 0.08));
        }
    }
    // The labels under the cards.
    const qreal offset = scrollOffset();
    const qreal length = g.horizontal ? view.width() : view.height();
    const auto [first, end] = g.groupsIn(offset, offset + length);
    const QPointF shift = g.horizontal ? QPointF(-offset, 0) : QPointF(0, -offset);
    const QFont labelFont = typeScaleFont(TypeScale::labelMedium, font());
    QFont currentFont = labelFont;
    currentFont.setBold(true);
    for (int group = first; group < end; ++group) {
        const QRectF card = g.cardRect(group).translated(shift);
        const QRectF label(card.left(), card.top() + PdfThumbnailStripGeometry::tileHeight,
            card.width(), PdfThumbnailStripGeometry::labelHeight);
        const bool current = m_groups.at(group).contains(m_currentPage);
        painter.setPen(current ? colors.primary : colors.onSurfaceVariant);
        painter.setFont(current ? currentFont : labelFont);
        painter.drawText(label, Qt::AlignCenter, thumbnailGroupLabel(m_groups.at(group)));
    }
    m_images->setVisiblePages(shown);
    m_pendingScroll.reset();
}

void PdfThumbnailStrip::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    applyPendingScroll();
}

void PdfThumbnailStrip::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    // Nothing hidden is rendered.
    m_images->setVisiblePages({});
}

void PdfThumbnailStrip::scrollContentsBy(int, int)
{
    m_hovered.reset();
    viewport()->update();
}

void PdfThumbnailStrip::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> page = pageAt(event->position());
    if (page != m_hovered) {
        m_hovered = page;
        viewport()->setCursor(page ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PdfThumbnailStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = pageAt(event->position());
        viewport()->update();
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void PdfThumbnailStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    viewport()->update();
    if (pressed && pageAt(event->position()) == pressed)
        emit pageTapped(*pressed);
    event->accept();
}

void PdfThumbnailStrip::leaveEvent(QEvent* event)
{
    m_hovered.reset();
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void PdfThumbnailStrip::wheelEvent(QWheelEvent* event)
{
    // A plain wheel scrolls a sideways strip sideways.
    if (m_distribution == PdfPageDistribution::horizontalSingle) {
        const QPoint delta = event->angleDelta();
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - steps * bar->singleStep() / 40);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace veloran
