/*
 * Scrolls a column of rows whose offsets and heights come from a separate measuring object. The
 * scroll bar's value is the single scroll position: jumps and animation steps set it, and every
 * change of it leads to the visible rows being placed again. Widgets are kept by row number while
 * in view and deleted once they leave it.
 */
#include "app/controls/pdf_navigation/pdf_search_result_list.h"

#include "app/controls/pdf_navigation/pdf_search_result_rows.h"

#include <QEasingCurve>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace veloran {

PdfSearchResultList::PdfSearchResultList(
    const PdfSearchResultRows* rows, RowFactory factory, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_rows(rows)
    , m_factory(std::move(factory))
    , m_animation(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { jumpTo(value.toDouble()); });
}

PdfSearchResultList::~PdfSearchResultList() = default;

double PdfSearchResultList::scrollOffset() const
{
    return verticalScrollBar()->value();
}

double PdfSearchResultList::viewportHeight() const
{
    return viewport()->height();
}

void PdfSearchResultList::jumpTo(double offset)
{
    verticalScrollBar()->setValue(int(std::lround(offset)));
}

// The target is clamped first so the easing ends at a reachable position: with a maximum of 500, a
// request for 900 slows down towards 500 instead of hitting the end at speed.
void PdfSearchResultList::animateTo(double offset)
{
    m_animation->stop();
    const double target = std::clamp(offset, 0.0, double(verticalScrollBar()->maximum()));
    m_animation->setStartValue(scrollOffset());
    m_animation->setEndValue(target);
    m_animation->start();
}

// The height is rounded up so the last fraction of a pixel can be reached: 1000.2 of rows in a
// viewport of 400 gives a range of 0 to 601.
void PdfSearchResultList::updateRange()
{
    const int total = int(std::ceil(m_rows->measuredHeight()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void PdfSearchResultList::placeRows(bool contentChanged)
{
    if (contentChanged) {
        qDeleteAll(m_widgets);
        m_widgets.clear();
    }
    // The range comes first because shrinking it can clamp the scroll value that placeVisible()
    // reads.
    updateRange();
    placeVisible();
}

void PdfSearchResultList::placeVisible()
{
    const QList<double>& offsets = m_rows->offsets();
    const QList<double>& extents = m_rows->extents();
    const double top = scrollOffset();
    const double bottom = top + viewport()->height();
    // Finds the last row starting at or above the top edge: with offsets 0, 50, 100 and top 60,
    // upper_bound gives 2, so row 1 is first.
    const auto first = std::upper_bound(offsets.begin(), offsets.end(), top);
    int row = std::max(0, int(first - offsets.begin()) - 1);
    QMap<int, QWidget*> kept;
    const int width = viewport()->width();
    for (; row < int(extents.size()) && offsets[row] < bottom; ++row) {
        // Taking reused widgets out leaves only those out of view in m_widgets after the loop.
        QWidget* widget = m_widgets.take(row);
        if (!widget)
            widget = m_factory(row, viewport());
        widget->setGeometry(0, int(std::lround(offsets[row] - top)), width,
            std::max(0, int(std::lround(extents[row])) - rowGap));
        widget->show();
        kept.insert(row, widget);
    }
    // Rows out of view are made again when they come back.
    qDeleteAll(m_widgets);
    m_widgets = std::move(kept);
}

void PdfSearchResultList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Emitted before placing, so a directly connected listener can measure for the new width
    // first.
    if (event->oldSize().width() != event->size().width())
        emit layoutPass();
    placeRows();
}

void PdfSearchResultList::scrollContentsBy(int, int)
{
    placeVisible();
}

} // namespace veloran
