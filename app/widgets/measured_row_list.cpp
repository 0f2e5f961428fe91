/*
 * Shows a window onto rows whose positions come from callbacks, making widgets only for the rows
 * in view. The vertical scroll bar's value is the one scroll position: jumping, animating and the
 * user's scrolling all change it, and scrollContentsBy() then places the rows. After the measured
 * rows change, placeRows() must be called to refresh the range and the widgets.
 */
#include "app/widgets/measured_row_list.h"

#include <QEasingCurve>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace veloran {

MeasuredRowList::MeasuredRowList(Rows rows, RowFactory factory, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_rows(std::move(rows))
    , m_factory(std::move(factory))
    , m_animation(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    // No stop of the Tab key: the list has no place of its own to mark (its rows act on a click,
    // and the search field's keys step through them).
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each step moves the scroll bar, so rows are placed during an animation just as they are when
    // scrolling by hand.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { jumpTo(value.toDouble()); });
}

MeasuredRowList::~MeasuredRowList() = default;

double MeasuredRowList::scrollOffset() const
{
    return verticalScrollBar()->value();
}

double MeasuredRowList::maxScrollOffset() const
{
    return verticalScrollBar()->maximum();
}

double MeasuredRowList::viewportHeight() const
{
    return viewport()->height();
}

void MeasuredRowList::jumpTo(double offset)
{
    // Offsets are rounded to whole pixels, and the scroll bar keeps the value within its range.
    verticalScrollBar()->setValue(int(std::lround(offset)));
}

void MeasuredRowList::animateTo(double offset)
{
    // A new target takes over from wherever the running animation has got to. The target is
    // clamped to the range as it is now, not as it may be later.
    m_animation->stop();
    m_animation->setStartValue(scrollOffset());
    m_animation->setEndValue(std::clamp(offset, 0.0, maxScrollOffset()));
    m_animation->start();
}

bool MeasuredRowList::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void MeasuredRowList::dropWidgets(const QMap<int, QWidget*>& widgets)
{
    // Later: the list may be asked to place its rows while Qt walks over its widgets (a style
    // change reaching each widget, for instance).
    for (QWidget* widget : widgets) {
        // Hidden at once, as the deletion waits for the event loop.
        widget->hide();
        widget->deleteLater();
    }
}

void MeasuredRowList::updateRange()
{
    // Rounded up so the last fraction of a pixel can be reached: 100.4 high in a viewport of 40
    // gives a maximum of 101 - 40 = 61.
    const int total = int(std::ceil(m_rows.measuredHeight()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void MeasuredRowList::placeRows(bool contentChanged)
{
    if (contentChanged) {
        dropWidgets(m_widgets);
        // With the map empty, placeVisible() cannot reuse a widget made for the old content.
        m_widgets.clear();
    }
    // The range comes first: a shorter list can pull the scroll position back, and the rows must
    // be placed for the corrected position.
    updateRange();
    placeVisible();
}

void MeasuredRowList::placeVisible()
{
    const QList<double>& offsets = m_rows.offsets();
    const QList<double>& extents = m_rows.extents();
    const double top = scrollOffset();
    const double bottom = top + viewport()->height();
    // Finds the first row that starts below the top edge; the one before it is the row at the
    // edge. With offsets 0, 50, 100 and the top at 70 this is row 2, so placing starts at row 1.
    // The lower bound of 0 covers an empty list.
    const auto first = std::upper_bound(offsets.begin(), offsets.end(), top);
    int row = std::max(0, int(first - offsets.begin()) - 1);
    QMap<int, QWidget*> kept;
    const int width = viewport()->width();
    for (; row < int(extents.size()) && offsets[row] < bottom; ++row) {
        // Taking the widget out leaves in m_widgets only those whose rows are no longer in view,
        // which are dropped after the loop.
        QWidget* widget = m_widgets.take(row);
        if (!widget)
            widget = m_factory(row, viewport());
        // The extent includes the gap below: an extent of 40 gives a widget 38 high, and a tiny
        // one never goes below 0.
        widget->setGeometry(0, int(std::lround(offsets[row] - top)), width,
            std::max(0, int(std::lround(extents[row])) - rowGap));
        widget->show();
        kept.insert(row, widget);
    }
    // Rows out of view are made again when they come back.
    dropWidgets(m_widgets);
    m_widgets = std::move(kept);
}

void MeasuredRowList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Sent before placing, so a directly connected listener can measure the rows for the new width
    // first.
    if (event->oldSize().width() != event->size().width())
        emit widthChanged();
    placeRows();
}

void MeasuredRowList::scrollContentsBy(int, int)
{
    // The distances are not needed, because every position is worked out from the scroll bar's
    // value.
    placeVisible();
}

} // namespace veloran
