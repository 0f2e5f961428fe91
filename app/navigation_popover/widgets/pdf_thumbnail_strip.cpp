/*
 * Lays out, paints and steers a scrolling list of page thumbnails. The geometry functions turn a
 * group index into rectangles in content coordinates, and the strip shifts these by the scroll
 * offset to get viewport coordinates, which painting, hit testing and focus all read through
 * placeOf(). No layout is stored: a change of size, grouping or scroll position shows in the next
 * call. Page numbers start at 1 throughout, with 0 for none, while the document and the image
 * store count from 0. Each paint tells the image store which pages are in view, and an arriving
 * image asks for another paint.
 */
#include "app/navigation_popover/widgets/pdf_thumbnail_strip.h"

#include "app/navigation_popover/widgets/pdf_thumbnail_strip_accessible.h"
#include "app/reader/pdf_navigation_rules.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/focus_ring.h"
#include "pdfview/pdf_thumbnail_images.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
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
// The values below follow from this one: the keyboard's ring is centred 3 + 1 + 1 = 5 out, so its
// 2-wide line covers 4 to 6 outside the frame, and revealMargin becomes 7, which leaves 1 free
// beyond it.
constexpr qreal currentRingWidth = 3;
// The keyboard's ring: 1 apart from the current page's ring, 2 wide, centred this far out from
// the page's frame.
constexpr qreal keyboardRingOutset = currentRingWidth + 1 + 1;
// What is kept in view around a card the keyboard moves to, so its ring shows whole.
constexpr qreal revealMargin = keyboardRingOutset + 2;
} // namespace

// --- geometry ---------------------------------------------------------------------------------

qreal PdfThumbnailStripGeometry::contentLength() const
{
    if (groupCount < 1)
        return 0;
    // The gap stands between items only, so the one after the last group is taken off: 3 groups in
    // a vertical list give 3 * (244 + 8) - 8 = 748.
    return groupCount * (itemExtent() + groupGap) - groupGap;
}

QRectF PdfThumbnailStripGeometry::itemRect(int group) const
{
    // One step is 252 in a vertical list (220 tile, 24 label, 8 gap) and 168 in a horizontal strip
    // (160 and 8). groupsIn() divides by the same step, so the two must change together.
    const qreal start = group * (itemExtent() + groupGap);
    if (horizontal)
        return QRectF(start, 0, horizontalItemWidth, crossExtent);
    return QRectF(0, start, crossExtent, itemExtent());
}

QRectF PdfThumbnailStripGeometry::cardRect(int group) const
{
    // The card is 244 high in both directions. In a strip 300 high it starts (300 - 244) / 2 = 28
    // down; in one lower than 244 it stays at the top and runs past the bottom edge.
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
    // Guards the division below against a group size of 0.
    const int n = std::max(1, groupSize);
    // A pair in a card 208 wide gets (208 - 8) / 2 = 100 for each tile, at offsets 0 and 108. The
    // width stops at 0 when the view is narrower than the gap, and placeOf() then gives no place.
    const qreal width = std::max<qreal>(0, (card.width() - pairGap * (n - 1)) / n);
    return QRectF(card.left() + slot * (width + pairGap), card.top(), width, tileHeight);
}

// Divides by the step instead of walking the groups, so the cost does not grow with the document.
// With a step of 252, the range 300 to 900 gives floor(1.19) = 1 and floor(3.57) + 1 = 4, so
// groups 1, 2 and 3. Each step includes the gap after its item, so a group can be returned when
// only its gap meets the range; callers that need real visibility test the rectangle again.
std::pair<int, int> PdfThumbnailStripGeometry::groupsIn(qreal start, qreal end) const
{
    if (groupCount < 1 || end <= start)
        return {0, 0};
    const qreal step = itemExtent() + groupGap;
    // The clamp keeps both ends usable as indices into the groups when the range starts before the
    // list or ends beyond it.
    const int first = std::clamp(int(std::floor(start / step)), 0, groupCount);
    const int last = std::clamp(int(std::floor(end / step)) + 1, 0, groupCount);
    return {first, last};
}

// Finds the page's group and its slot there, then moves from that position. With groups {1}, {2,
// 3}, {4, 5}, nextGroup leads from 3 to 5 and previousGroup from 3 to 1, as the slot is cut to
// what the target group holds. An empty list gives 0, which names no page.
int pdfThumbnailPageAfter(const QList<QList<int>>& groups, int page, PdfThumbnailMove move)
{
    if (groups.isEmpty() || groups.first().isEmpty())
        return 0;
    int group = -1;
    int slot = 0;
    for (int g = 0; g < groups.size() && group < 0; ++g) {
        // indexOf() gives -1 for a group without the page. The loop ends at the first match, so
        // slot belongs to that group whenever group is set.
        slot = int(groups.at(g).indexOf(page));
        if (slot >= 0)
            group = g;
    }
    // Comes before the switch, so a page in no group leads to the first page whatever the move,
    // even for last.
    if (group < 0)
        return groups.first().first();
    const QList<int>& pages = groups.at(group);
    switch (move) {
    case PdfThumbnailMove::first:
        return groups.first().first();
    case PdfThumbnailMove::last:
        return groups.last().last();
    case PdfThumbnailMove::previousPage:
        if (slot > 0)
            return pages.at(slot - 1);
        // The page before the first of a group is the last of the group before it, so stepping
        // back runs through pairs in reading order.
        return group > 0 ? groups.at(group - 1).last() : page;
    case PdfThumbnailMove::nextPage:
        if (slot + 1 < pages.size())
            return pages.at(slot + 1);
        return group + 1 < groups.size() ? groups.at(group + 1).first() : page;
    case PdfThumbnailMove::previousGroup:
    case PdfThumbnailMove::nextGroup: {
        const int target = group + (move == PdfThumbnailMove::nextGroup ? 1 : -1);
        if (target < 0 || target >= groups.size() || groups.at(target).isEmpty())
            return page;
        const QList<int>& next = groups.at(target);
        // Cuts the slot to the target's last page: from slot 1 of a pair to a group of one page
        // gives min(1, 0) = 0.
        return next.at(std::min(slot, int(next.size()) - 1));
    }
    }
    return page;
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
    installPdfThumbnailStripAccessibleFactory();
    setObjectName(QStringLiteral("pdfThumbnailStrip"));
    setAccessibleName(QStringLiteral("Thumbnails"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The keyboard's page carries the ring, not the whole list.
    excludeFromFocusRing(this);
    // Without tracking, move events come only while a button is held, and the hover tint would not
    // follow a free pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_images->setMaxDpi(maxDpi);
    // The repaint asks for the image again and now finds it, so paintEvent() needs no record of
    // what it was waiting for.
    connect(m_images.get(), &PdfThumbnailImages::imageArrived, viewport(),
        qOverload<>(&QWidget::update));
    updateScrollRange();
}

// Defined here, where PdfThumbnailImages is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
PdfThumbnailStrip::~PdfThumbnailStrip() = default;

// Built from the viewport on each call, so it always fits the present size. A copy kept across a
// resize or a change of distribution would be stale.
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
    // Must be read before the distribution and the groups change, because the places come from the
    // old layout and the old scroll offset.
    const QList<PagePlace> places = placesInView();
    const int firstPage = places.isEmpty() ? 0 : places.first().pageNumber;
    m_distribution = distribution;
    m_groups = thumbnailPageGroups(m_document ? m_document->pageCount() : 0, distribution);
    // The pages under the pointer are about to move. Clearing the pressed page also means that a
    // button held through the change does not end in a tap.
    m_hovered.reset();
    m_pressed.reset();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // Has to come before the scrolling below: a scroll bar cuts its value to its range, and the
    // range still belongs to the old layout.
    updateScrollRange();
    if (firstPage > 0)
        scrollToPage(firstPage);
    if (showsFocusRing(this))
        revealPage(m_keyboardPage);
    viewport()->update();
}

qreal PdfThumbnailStrip::scrollOffset() const
{
    return m_distribution == PdfPageDistribution::horizontalSingle ? horizontalScrollBar()->value()
                                                                   : verticalScrollBar()->value();
}

// Makes the bar along the list cover what does not fit and pins the other to 0. Ten groups in a
// vertical list 600 high are 10 * 252 - 8 = 2512 long, so the bar runs from 0 to 1912. It depends
// on the viewport's size and the groups, so it must run again after either changes.
void PdfThumbnailStrip::updateScrollRange()
{
    const PdfThumbnailStripGeometry g = geometry();
    // Rounded up so that a fraction of a pixel at the end can still be reached.
    const int length = int(std::ceil(g.contentLength()));
    QScrollBar* along = g.horizontal ? horizontalScrollBar() : verticalScrollBar();
    QScrollBar* across = g.horizontal ? verticalScrollBar() : horizontalScrollBar();
    const int page = g.horizontal ? viewport()->width() : viewport()->height();
    across->setRange(0, 0);
    along->setRange(0, std::max(0, length - page));
    along->setPageStep(page);
    // A quarter of an item: 61 in a vertical list, 40 in a horizontal strip. wheelEvent() scales
    // its movement by this value.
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
        // The bar cuts the value to its range, so a group near the end of the list shows further
        // down the view instead of at its start. A page in no group leaves the list where it is.
        along->setValue(int(geo.horizontal ? item.left() : item.top()));
        return;
    }
}

void PdfThumbnailStrip::setCurrentPage(int pageNumber)
{
    if (pageNumber == m_currentPage)
        return;
    // Only the step from 0 to a page positions the list; later changes just move the mark, so the
    // list does not jump under the user. Setting 0 makes the next page count as first again.
    const bool first = m_currentPage == 0;
    m_currentPage = pageNumber;
    if (first && pageNumber > 0) {
        // Stored before the attempt because the viewport may have no size yet; resizeEvent() then
        // tries again.
        m_pendingScroll = pageNumber;
        applyPendingScroll();
    }
    viewport()->update();
}

void PdfThumbnailStrip::setKeyboardPage(int pageNumber)
{
    // A page that has no place, such as the 0 that pdfThumbnailPageAfter() gives for an empty
    // list, leaves the keyboard where it was.
    if (pageRect(pageNumber).isNull())
        return;
    m_keyboardPage = pageNumber;
    revealPage(pageNumber);
    viewport()->update();
    announceKeyboardPage();
}

// In a vertical list 600 high at offset 0, group 2 has its card from 504 to 748. With the margin
// of 7 it ends at 755, so the list scrolls to 155. Going back to group 0 asks for -7, which the
// bar cuts to 0. A card that already shows with its margin causes no movement.
void PdfThumbnailStrip::revealPage(int pageNumber)
{
    for (int group = 0; group < m_groups.size(); ++group) {
        if (!m_groups.at(group).contains(pageNumber))
            continue;
        const PdfThumbnailStripGeometry g = geometry();
        const QRectF item = g.cardRect(group);
        QScrollBar* along = g.horizontal ? horizontalScrollBar() : verticalScrollBar();
        const qreal viewLength = g.horizontal ? viewport()->width() : viewport()->height();
        const qreal start = (g.horizontal ? item.left() : item.top()) - revealMargin;
        const qreal end = (g.horizontal ? item.right() : item.bottom()) + revealMargin;
        if (viewLength <= 0)
            return;
        // A card longer than the view shows from its start.
        if (start < along->value() || end - start > viewLength)
            along->setValue(int(std::floor(start)));
        else if (end > along->value() + viewLength)
            along->setValue(int(std::ceil(end - viewLength)));
        return;
    }
}

void PdfThumbnailStrip::announceKeyboardPage()
{
    // Page moves without the focus stay silent; focusInEvent() announces the page when the focus
    // arrives.
    if (!hasFocus() || m_keyboardPage < 1 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    // Children count from 0, one for each page, so page 1 is child 0.
    event.setChild(m_keyboardPage - 1);
    QAccessible::updateAccessibility(&event);
}

// Safe to call repeatedly: it does nothing without a pending page or a usable size, and leaves the
// request standing for the next resize. paintEvent() is what ends it.
void PdfThumbnailStrip::applyPendingScroll()
{
    if (!m_pendingScroll)
        return;
    const PdfThumbnailStripGeometry g = geometry();
    if (g.crossExtent <= 0 || (g.horizontal ? viewport()->width() : viewport()->height()) <= 0)
        return;
    // Kept until the list is first painted: the popover may size it more than once before.
    const int page = *m_pendingScroll;
    // The range must fit the present size first, or the value set below would be cut to an
    // outdated one.
    updateScrollRange();
    // The page's group in the middle of the view, its neighbours around it.
    for (int group = 0; group < m_groups.size(); ++group) {
        if (!m_groups.at(group).contains(page))
            continue;
        const QRectF item = g.itemRect(group);
        QScrollBar* along = g.horizontal ? horizontalScrollBar() : verticalScrollBar();
        const qreal viewLength = g.horizontal ? viewport()->width() : viewport()->height();
        const qreal centre = g.horizontal ? item.center().x() : item.center().y();
        // Group 5 of a vertical list spans 1260 to 1504 with its centre at 1382, so a view 600
        // high starts at 1082. Near either end of the list the bar cuts the value, and the group
        // stands off centre.
        along->setValue(int(std::round(centre - viewLength / 2)));
        return;
    }
}

// Gives the viewport position of one page, in view or not. There is none for an index out of
// range, a page without a size or a tile without an area, so callers must be ready for a page that
// has no place.
std::optional<PdfThumbnailStrip::PagePlace> PdfThumbnailStrip::placeOf(int group, int slot) const
{
    if (!m_document || group < 0 || group >= m_groups.size())
        return std::nullopt;
    const QList<int>& pages = m_groups.at(group);
    if (slot < 0 || slot >= pages.size())
        return std::nullopt;
    const PdfThumbnailStripGeometry g = geometry();
    const qreal offset = scrollOffset();
    const QPointF shift = g.horizontal ? QPointF(-offset, 0) : QPointF(0, -offset);
    const int pageNumber = pages.at(slot);
    const QRectF tile = g.tileRect(group, slot, int(pages.size())).translated(shift);
    const QSizeF points = m_document->pageSize(pageNumber - 1);
    if (points.isEmpty() || tile.isEmpty())
        return std::nullopt;
    // The largest size of the page's shape that fits the tile: 612 by 792 in a tile 208 by 220
    // becomes 170 by 220, and centring it leaves 19 on each side.
    const QSizeF fitted = points.scaled(tile.size(), Qt::KeepAspectRatio);
    const Qt::Alignment align
        = thumbnailAlignmentForPage(m_distribution, pageNumber, int(pages.size()));
    qreal x = tile.left() + (tile.width() - fitted.width()) / 2;
    if (align & Qt::AlignLeft)
        x = tile.left();
    else if (align & Qt::AlignRight)
        x = tile.right() - fitted.width();
    const qreal y = tile.top() + (tile.height() - fitted.height()) / 2;
    return PagePlace {pageNumber, tile, QRectF(QPointF(x, y), fitted)};
}

// Lists places in group order and then slot order, which setDistribution() relies on when it takes
// the first one as the page to keep. A group at the edge may lie just outside the view, as
// groupsIn() counts its gap.
QList<PdfThumbnailStrip::PagePlace> PdfThumbnailStrip::placesInView() const
{
    QList<PagePlace> places;
    const PdfThumbnailStripGeometry g = geometry();
    const qreal offset = scrollOffset();
    const qreal length = g.horizontal ? viewport()->width() : viewport()->height();
    const auto [first, end] = g.groupsIn(offset, offset + length);
    for (int group = first; group < end; ++group) {
        for (int slot = 0; slot < m_groups.at(group).size(); ++slot) {
            if (const std::optional<PagePlace> place = placeOf(group, slot))
                places.append(*place);
        }
    }
    return places;
}

QRectF PdfThumbnailStrip::pageRect(int pageNumber) const
{
    for (int group = 0; group < m_groups.size(); ++group) {
        const qsizetype slot = m_groups.at(group).indexOf(pageNumber);
        if (slot < 0)
            continue;
        // placeOf() does not look at the view, so a page scrolled off has a rectangle with
        // coordinates outside the viewport.
        const std::optional<PagePlace> place = placeOf(group, int(slot));
        return place ? place->page : QRectF();
    }
    return {};
}

std::optional<QRectF> PdfThumbnailStrip::pageRectInView(int pageNumber) const
{
    for (const PagePlace& place : placesInView()) {
        // placesInView() can hold a page that is just past the edge, hence the test against the
        // viewport.
        if (place.pageNumber == pageNumber && place.page.intersects(QRectF(viewport()->rect())))
            return place.page;
    }
    return std::nullopt;
}

std::optional<int> PdfThumbnailStrip::pageAt(QPointF point) const
{
    for (const PagePlace& place : placesInView()) {
        // Tests the whole tile and not just the frame, so the empty space beside a narrow page
        // responds too. Labels and gaps belong to no page.
        if (place.tile.contains(point))
            return place.pageNumber;
    }
    return std::nullopt;
}

// Draws each page in layers: shadow, white frame, image, border or current ring, keyboard ring,
// then the hover or press tint. Labels follow in a second pass, one for each group. The set of
// visible pages is gathered on the way and handed over at the end.
void PdfThumbnailStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    const PdfThumbnailStripGeometry g = geometry();
    const qreal dpr = viewport()->devicePixelRatioF();
    const QRectF view(viewport()->rect());
    const bool keyboardRing = showsFocusRing(this);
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
        // Asks in device pixels so that the image stays sharp on a dense screen: a frame of 170 by
        // 220 at a ratio of 2 asks for 340 by 440.
        const QSize pixels = m_images->imageSize(place.pageNumber - 1, place.page.size() * dpr);
        // Without an image yet, the white frame stands in for the page until imageArrived brings a
        // repaint.
        if (const QImage* image = m_images->image(place.pageNumber - 1, pixels)) {
            painter.save();
            // Rounds the image's corners to the frame. The save and restore around it keep the
            // clip from cutting the rings drawn next, which lie outside the frame.
            painter.setClipPath(frame);
            painter.drawImage(place.page, *image);
            painter.restore();
        }
        painter.setBrush(Qt::NoBrush);
        if (place.pageNumber == m_currentPage) {
            // The current page: a ring in the primary colour just outside its frame.
            painter.setPen(QPen(colors.primary, currentRingWidth));
            // A pen is centred on its path, so moving the path out by 1.5 puts the 3-wide ring
            // from 0 to 3 outside the frame and covers none of the page.
            const qreal out = currentRingWidth / 2;
            painter.drawRoundedRect(
                place.page.adjusted(-out, -out, out, out), frameRadius + out, frameRadius + out);
        } else {
            // Moved in by 0.5 so that the 1-wide line lies wholly inside the frame.
            painter.setPen(QPen(colors.outlineVariant, 1));
            painter.drawRoundedRect(
                place.page.adjusted(0.5, 0.5, -0.5, -0.5), frameRadius, frameRadius);
        }
        if (keyboardRing && place.pageNumber == m_keyboardPage) {
            // Kept whole inside the view, closer to the page where the view's edge is near.
            const QRectF ring = place.page
                                    .adjusted(-keyboardRingOutset, -keyboardRingOutset,
                                        keyboardRingOutset, keyboardRingOutset)
                                    .intersected(view.adjusted(1, 1, -1, -1));
            QPainterPath path;
            path.addRoundedRect(
                ring, frameRadius + keyboardRingOutset, frameRadius + keyboardRingOutset);
            paintFocusRing(painter, path, this);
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
        // The label belongs to the group, so either page of a pair being current highlights the
        // whole label.
        const bool current = m_groups.at(group).contains(m_currentPage);
        painter.setPen(current ? colors.primary : colors.onSurfaceVariant);
        painter.setFont(current ? currentFont : labelFont);
        painter.drawText(label, Qt::AlignCenter, thumbnailGroupLabel(m_groups.at(group)));
    }
    // Replaces the earlier set, so pages that have scrolled away are no longer counted as visible.
    m_images->setVisiblePages(shown);
    // The list has now been seen, so later resizes must not pull it back to the page it opened on.
    m_pendingScroll.reset();
}

void PdfThumbnailStrip::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    applyPendingScroll();
}

// The next paintEvent() reports the visible pages again, so showing the strip needs no
// counterpart.
void PdfThumbnailStrip::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    // Nothing hidden is rendered.
    m_images->setVisiblePages({});
}

// Repaints everything instead of shifting the old pixels, as each place is worked out from the
// scroll offset. The page under the pointer has changed, so the hover waits for the next mouse
// move.
void PdfThumbnailStrip::scrollContentsBy(int, int)
{
    m_hovered.reset();
    viewport()->update();
}

void PdfThumbnailStrip::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> page = pageAt(event->position());
    // Acts only when the pointer crosses to another page or off the pages, which avoids a repaint
    // for each pixel moved.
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
        // Empty when the press hits no page, and the release then emits nothing.
        m_pressed = pageAt(event->position());
        // The keyboard goes on from the page pressed.
        if (m_pressed)
            m_keyboardPage = *m_pressed;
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
    // Cleared before the signal goes out, so code connected to it finds the strip with no press in
    // progress.
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    viewport()->update();
    // A press on page 3 released over page 4 emits nothing, which lets the user drag off a page to
    // cancel.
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

void PdfThumbnailStrip::keyPressEvent(QKeyEvent* event)
{
    // Combinations with Ctrl, Shift or Alt go to the base class. The keypad flag is masked out
    // because it merely tells where a key sits, and keypad arrows and Enter should work too.
    if (m_groups.isEmpty() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    PdfThumbnailMove move;
    switch (event->key()) {
    case Qt::Key_Left:
        move = PdfThumbnailMove::previousPage;
        break;
    case Qt::Key_Right:
        move = PdfThumbnailMove::nextPage;
        break;
    case Qt::Key_Up:
        move = PdfThumbnailMove::previousGroup;
        break;
    case Qt::Key_Down:
        move = PdfThumbnailMove::nextGroup;
        break;
    case Qt::Key_Home:
        move = PdfThumbnailMove::first;
        break;
    case Qt::Key_End:
        move = PdfThumbnailMove::last;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a click on the keyboard's page.
        if (!event->isAutoRepeat() && m_keyboardPage > 0)
            emit pageTapped(m_keyboardPage);
        event->accept();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // A keyboard page of 0 is in no group, so the first move lands on the first page. At either
    // end the same page comes back and is revealed again.
    setKeyboardPage(pdfThumbnailPageAfter(m_groups, m_keyboardPage, move));
    event->accept();
}

// With the reader on page 5 and the keyboard on 9, tabbing in moves the keyboard to 5, while
// switching back to the window leaves it on 9. If neither page has a place, the first page is
// used, or 0 for an empty list.
void PdfThumbnailStrip::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    const bool returning
        = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    // The keyboard lands on the reader's page; coming back to the window, where it was.
    if (!returning || pageRect(m_keyboardPage).isNull()) {
        if (!pageRect(m_currentPage).isNull())
            m_keyboardPage = m_currentPage;
        else if (pageRect(m_keyboardPage).isNull())
            m_keyboardPage = m_groups.isEmpty() ? 0 : m_groups.first().first();
    }
    // Scrolls only when the ring shows, so focus that arrives without a ring leaves the list in
    // place.
    if (showsFocusRing(this))
        revealPage(m_keyboardPage);
    viewport()->update();
    announceKeyboardPage();
}

// Repaints to take the ring away. The keyboard's page is kept, as focusInEvent() may return to it.
void PdfThumbnailStrip::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void PdfThumbnailStrip::wheelEvent(QWheelEvent* event)
{
    // A plain wheel scrolls a sideways strip sideways.
    if (m_distribution == PdfPageDistribution::horizontalSingle) {
        const QPoint delta = event->angleDelta();
        // A sideways delta takes precedence, so touchpads and tilting wheels work as well as a
        // plain vertical wheel.
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = horizontalScrollBar();
        // A common wheel notch is 120, which with a single step of 40 moves 120 * 40 / 40 = 120
        // pixels, or three steps. A positive delta moves towards the start. Multiplying before
        // dividing keeps small touchpad deltas from being rounded to 0.
        bar->setValue(bar->value() - steps * bar->singleStep() / 40);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace veloran
