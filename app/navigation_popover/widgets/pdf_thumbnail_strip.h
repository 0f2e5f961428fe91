#pragma once

#include "app/app_export.h"
#include "app/reader/pdf_page_distribution.h"
#include "pdfview/pdf_document.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

namespace veloran {

class PdfImageCacheBudget;
class PdfThumbnailImages;

// Where the groups of a thumbnail list stand, in content coordinates (logical pixels, origin at
// the list's scrolled start). Items follow one another down the list, or sideways for the
// horizontal distribution, 8 apart.
struct VELORAN_APP_EXPORT PdfThumbnailStripGeometry
{
    static constexpr qreal tileHeight = 220;
    static constexpr qreal pairGap = 8;
    static constexpr qreal groupGap = 8;
    static constexpr qreal horizontalItemWidth = 160;
    static constexpr qreal labelHeight = 24;

    bool horizontal = false;
    // The view's width (vertical list) or height (horizontal strip).
    qreal crossExtent = 0;
    int groupCount = 0;

    qreal itemExtent() const { return horizontal ? horizontalItemWidth : tileHeight + labelHeight; }
    qreal contentLength() const;
    QRectF itemRect(int group) const;
    // The card inside an item: the tiles' row and the label below it.
    QRectF cardRect(int group) const;
    // Tile `slot` of `groupSize` in a card, 220 high, the tiles sharing the width equally.
    QRectF tileRect(int group, int slot, int groupSize) const;
    // The groups that meet [start, end) along the list, as a first and an end index.
    std::pair<int, int> groupsIn(qreal start, qreal end) const;
};

// A step of the keyboard through the thumbnails: to the page before or after, to the group
// before or after (keeping the side of a pair where the group has one), to the first or the
// last page.
enum class PdfThumbnailMove { previousPage, nextPage, previousGroup, nextGroup, first, last };

// The page that `move` leads to from `page` in `groups`: `page` itself at either end, the first
// page when `page` is in no group.
VELORAN_APP_EXPORT int pdfThumbnailPageAfter(
    const QList<QList<int>>& groups, int page, PdfThumbnailMove move);

// The scrolling list of page thumbnails: built and rendered only for what is in view, each page
// inside a white frame with a rounded border, the group's page numbers below; the current page's
// frame and number in the primary colour. A click on a page emits pageTapped() with its number.
// The keyboard reaches the list on the current page: the arrows move between pages (Up and Down
// by group), Home and End go to the ends, and Enter, Return or Space act as a click; the
// keyboard's page is scrolled into view and ringed when the focus came from the keyboard.
// Screen readers see a list with one item per page.
class VELORAN_APP_EXPORT PdfThumbnailStrip : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr qreal maxDpi = 300;
    static constexpr qint64 ownImageBytes = 32 * 1024 * 1024;

    PdfThumbnailStrip(PdfDocumentRef document, PdfPageDistribution distribution,
        std::shared_ptr<PdfImageCacheBudget> sharedBudget, QWidget* parent = nullptr);
    ~PdfThumbnailStrip() override;

    PdfPageDistribution distribution() const { return m_distribution; }
    // Regroups and reorients at once, keeping the first page in view in view.
    void setDistribution(PdfPageDistribution distribution);
    const QList<QList<int>>& groups() const { return m_groups; }
    PdfThumbnailStripGeometry geometry() const;
    PdfThumbnailImages& images() const { return *m_images; }

    // Where page `pageNumber` is drawn in the viewport (its frame), or none when not in view.
    std::optional<QRectF> pageRectInView(int pageNumber) const;
    // Scrolls so that the page's group starts the view.
    void scrollToPage(int pageNumber);

    // The page the reader shows, marked in the list (0: none). The first one set is also
    // where the list opens: its group in the middle of the view, once the list has its size.
    void setCurrentPage(int pageNumber);
    int currentPage() const { return m_currentPage; }

    // The page the keyboard is on (0: none yet). Scrolled into view when moved.
    int keyboardPage() const { return m_keyboardPage; }
    void setKeyboardPage(int pageNumber);
    // Where page `pageNumber` stands in the viewport, whether in view or not (empty when the
    // document has no such page).
    QRectF pageRect(int pageNumber) const;

signals:
    void pageTapped(int pageNumber);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct PagePlace
    {
        int pageNumber = 0;
        QRectF tile; // the 220-high area of the page, in the viewport
        QRectF page; // the page's frame inside it
    };
    QList<PagePlace> placesInView() const;
    std::optional<PagePlace> placeOf(int group, int slot) const;
    // Scrolls the least that shows the page's whole card with room for the ring around it.
    void revealPage(int pageNumber);
    // Tells screen readers which page the keyboard is on.
    void announceKeyboardPage();
    std::optional<int> pageAt(QPointF point) const;
    qreal scrollOffset() const;
    void updateScrollRange();
    void applyPendingScroll();

    PdfDocumentRef m_document;
    PdfPageDistribution m_distribution;
    std::unique_ptr<PdfThumbnailImages> m_images;
    QList<QList<int>> m_groups;
    std::optional<int> m_hovered;
    std::optional<int> m_pressed;
    int m_currentPage = 0;
    int m_keyboardPage = 0;
    // The page to bring into view once the viewport has its size.
    std::optional<int> m_pendingScroll;
};

} // namespace veloran
