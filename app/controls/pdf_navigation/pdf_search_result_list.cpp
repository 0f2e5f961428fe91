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
    , rows_(rows)
    , factory_(std::move(factory))
    , animation_(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    animation_->setDuration(300);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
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

void PdfSearchResultList::animateTo(double offset)
{
    animation_->stop();
    const double target = std::clamp(offset, 0.0, double(verticalScrollBar()->maximum()));
    animation_->setStartValue(scrollOffset());
    animation_->setEndValue(target);
    animation_->start();
}

void PdfSearchResultList::updateRange()
{
    const int total = int(std::ceil(rows_->measuredHeight()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void PdfSearchResultList::placeRows(bool contentChanged)
{
    if (contentChanged) {
        qDeleteAll(widgets_);
        widgets_.clear();
    }
    updateRange();
    placeVisible();
}

void PdfSearchResultList::placeVisible()
{
    const QList<double>& offsets = rows_->offsets();
    const QList<double>& extents = rows_->extents();
    const double top = scrollOffset();
    const double bottom = top + viewport()->height();
    const auto first = std::upper_bound(offsets.begin(), offsets.end(), top);
    int row = std::max(0, int(first - offsets.begin()) - 1);
    QMap<int, QWidget*> kept;
    const int width = viewport()->width();
    for (; row < int(extents.size()) && offsets[row] < bottom; ++row) {
        QWidget* widget = widgets_.take(row);
        if (!widget)
            widget = factory_(row, viewport());
        widget->setGeometry(0, int(std::lround(offsets[row] - top)), width,
            std::max(0, int(std::lround(extents[row])) - rowGap));
        widget->show();
        kept.insert(row, widget);
    }
    // Rows out of view are made again when they come back.
    qDeleteAll(widgets_);
    widgets_ = std::move(kept);
}

void PdfSearchResultList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        emit layoutPass();
    placeRows();
}

void PdfSearchResultList::scrollContentsBy(int, int)
{
    placeVisible();
}

} // namespace veloran
