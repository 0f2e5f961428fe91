/*
 * Shows a long column of measured rows while keeping widgets only for those in view. The extents
 * give each row's offset and height, the scroll bar holds the position, and the factory makes a
 * row's widget when it comes into view. Scrolling, whether by the user or by the animation, ends
 * in placeVisible, which reuses, creates and drops widgets. New content or a new size goes through
 * placeRows, which updates the scroll range first.
 */
#include "app/controls/web_navigation/web_search_result_list.h"

#include "app/models/web_search_result_extents.h"

#include <QEasingCurve>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace veloran {

WebSearchResultList::WebSearchResultList(
    const WebSearchResultExtents* extents, RowFactory factory, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_extents(extents)
    , m_factory(std::move(factory))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("webSearchResultList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only moves the scroll bar; the rows follow through scrollContentsBy, as with a
    // scroll by hand.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        verticalScrollBar()->setValue(int(std::lround(value.toDouble())));
    });
}

WebSearchResultList::~WebSearchResultList() = default;

double WebSearchResultList::scrollOffset() const
{
    return verticalScrollBar()->value();
}

double WebSearchResultList::maxScrollOffset() const
{
    return verticalScrollBar()->maximum();
}

double WebSearchResultList::viewportHeight() const
{
    return viewport()->height();
}

void WebSearchResultList::animateTo(double offset)
{
    // A running animation is cut short and the new one starts from the offset reached so far, so a
    // change of target causes no jump.
    m_animation->stop();
    m_animation->setStartValue(scrollOffset());
    m_animation->setEndValue(std::clamp(offset, 0.0, maxScrollOffset()));
    m_animation->start();
}

bool WebSearchResultList::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void WebSearchResultList::dropWidgets(const QMap<int, QWidget*>& widgets)
{
    // Later: the list may be asked to place its rows while Qt walks over its widgets (a style
    // change reaching each widget, for instance).
    for (QWidget* widget : widgets) {
        // Hidden at once, since the deletion waits for the event loop.
        widget->hide();
        widget->deleteLater();
    }
}

void WebSearchResultList::updateRange()
{
    // Rounded up so that the last fraction of a row can be reached. A height of 999.2 in a
    // viewport of 400 gives 1000 and a range of 0 to 600; content shorter than the viewport gives
    // 0 to 0.
    const int total = int(std::ceil(m_extents->measuredHeight()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void WebSearchResultList::placeRows(bool contentChanged)
{
    // Widgets are keyed by row index alone, so after a content change an old one would be reused
    // for a different row.
    if (contentChanged) {
        dropWidgets(m_widgets);
        m_widgets.clear();
    }
    updateRange();
    placeVisible();
}

void WebSearchResultList::placeVisible()
{
    const QList<double>& offsets = m_extents->offsets();
    const QList<double>& extents = m_extents->extents();
    const double top = scrollOffset();
    const double bottom = top + viewport()->height();
    // Finds the row that holds the top edge; the offsets must ascend. With offsets 0, 50, 120 and
    // top 60, the first greater offset is at index 2, so placing starts at row 1. The lower bound
    // of 0 covers an empty list.
    const auto first = std::upper_bound(offsets.begin(), offsets.end(), top);
    int index = std::max(0, int(first - offsets.begin()) - 1);
    QMap<int, QWidget*> kept;
    const int width = viewport()->width();
    for (; index < int(extents.size()) && offsets[index] < bottom; ++index) {
        // Taking reused widgets out leaves only the rows no longer in view in m_widgets, which are
        // dropped after the loop.
        QWidget* widget = m_widgets.take(index);
        if (!widget)
            widget = m_factory(index, viewport());
        widget->setGeometry(0, int(std::lround(offsets[index] - top)), width,
            std::max(0, int(std::lround(extents[index])) - rowGap));
        widget->show();
        kept.insert(index, widget);
    }
    // Rows out of view are made again when they come back.
    dropWidgets(m_widgets);
    m_widgets = std::move(kept);
}

void WebSearchResultList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Emitted before placing, so that a directly connected slot can measure the rows for the new
    // width first.
    if (event->oldSize().width() != event->size().width())
        emit widthChanged();
    placeRows();
}

void WebSearchResultList::scrollContentsBy(int, int)
{
    // The deltas are not needed: rows are placed from the absolute scroll offset.
    placeVisible();
}

} // namespace veloran
