/*
 * Flows items into centred rows. One routine, arrange(), both measures and places, so the height
 * answered for a width agrees with the rows setGeometry then lays out. The layout owns its items
 * until takeAt() hands one back.
 */
#include "app/widgets/wrap_layout.h"

#include <QWidget>
#include <algorithm>

namespace veloran {

WrapLayout::WrapLayout(int spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{ }

WrapLayout::~WrapLayout()
{
    // takeAt(0) answers null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int WrapLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    // value() answers null for an index out of range, which is how callers walking a QLayout find
    // its end.
    return m_items.value(index);
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations WrapLayout::expandingDirections() const
{
    return {};
}

bool WrapLayout::hasHeightForWidth() const
{
    return true;
}

int WrapLayout::heightForWidth(int width) const
{
    // The zero height does not matter: rows break on width alone.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::minimumSize() const
{
    // As narrow as the widest item: the others go below it.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrapLayout::sizeHint() const
{
    // One row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Widths 50 and 30 with spacing 8 ask for 88; hidden items add neither width nor spacing.
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QList<QLayoutItem*>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is narrowed to it, so it can fill a row but not overflow it.
        const int width = std::min(item->sizeHint().width(), area.width());
        // In an area 120 wide with spacing 10, items of 60 and 50 fit exactly (60 + 10 + 50), and
        // a third of 40 starts a new row. The check for an empty row keeps a full-width first item
        // from leaving a blank row above it.
        if (!rows.last().isEmpty() && rowWidth + m_spacing + width > area.width()) {
            rows.append(QList<QLayoutItem*>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : m_spacing) + width;
        rows.last().append(item);
    }
    int y = area.top();
    for (const QList<QLayoutItem*>& row : rows) {
        if (row.isEmpty())
            continue;
        int width = 0;
        int height = 0;
        for (QLayoutItem* item : row) {
            width += (width > 0 ? m_spacing : 0) + std::min(item->sizeHint().width(), area.width());
            height = std::max(height, item->sizeHint().height());
        }
        // In that example the lone 40 starts (120 - 40) / 2 = 40 pixels in.
        int x = area.left() + std::max(0, (area.width() - width) / 2);
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            const int itemWidth = std::min(hint.width(), area.width());
            if (apply)
                item->setGeometry(
                    QRect(x, y + (height - hint.height()) / 2, itemWidth, hint.height()));
            x += itemWidth + m_spacing;
        }
        y += height + m_spacing;
    }
    // y stands one spacing past the last row. Two rows 30 high with spacing 10 leave it 80 below
    // the top, so 70 are used. Without visible items y has not moved and just the margins count.
    const int used = y > area.top() ? y - m_spacing - area.top() : 0;
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}

} // namespace veloran
