/*
 * Lays out, paints and animates a popover panel inside its parent widget. The anchor's measured
 * rectangle and the body's size wishes go through placeAnchoredPopover() into m_placement, and
 * painting, hit testing, the border and the transition all take their geometry from that and
 * m_frameOrigin. place() has to supply the area before a layout is meaningful; after that, a timer
 * repeats measuring and layout while the anchor moves. During a transition a graphics effect
 * redraws the panel and its children as one picture, scaled and faded.
 */
#include "app/popovers/widgets/anchored_popover_frame.h"

#include "app/popovers/widgets/anchored_popover.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegion>
#include <QScrollArea>
#include <cmath>

namespace veloran {

namespace {

// The fade's ease-out curve (cubic 0, 0, 0.58, 1), on the same value the panel grows with.
qreal easeOut(qreal t)
{
    // Built on the first call and then shared by all frames; Qt implies the segment's start at (0,
    // 0).
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(qBound<qreal>(0, t, 1));
}

// Holds the body, which scrolls where the window leaves the panel less room than the body needs.
// Keys are the body's and the popover's own: none scrolls the panel.
class BodyScrollArea : public QScrollArea
{
public:
    explicit BodyScrollArea(QWidget* parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("anchoredPopoverBodyScroll"));
        setFrameShape(QFrame::NoFrame);
        // The body is stretched to the viewport and scrolls only once the viewport is smaller than
        // the body's minimum.
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea#anchoredPopoverBodyScroll { background: "
                                     "transparent; }"));
    }

protected:
    // An ignored key travels on to the parent, so an Escape the body leaves unhandled still
    // reaches the frame's keyPressEvent().
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

} // namespace

// Strokes the outline above the body, so an opaque body never hides the border.
class AnchoredPopoverFrame::Border : public QWidget
{
public:
    explicit Border(AnchoredPopoverFrame* frame)
        : QWidget(frame)
        , m_frame(frame)
    {
        // This widget covers the whole frame and lies above the body, so without this attribute it
        // would take the body's clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor color = m_frame->m_style.border;
        if (!color.isValid() || color.alpha() == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(m_frame->m_frameOrigin);
        QPen pen(color, anchoredPopoverBorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(anchoredPopoverOutline(m_frame->m_placement), pen);
    }

private:
    AnchoredPopoverFrame* m_frame;
};

// Draws the whole panel scaled about the arrow's tip and faded, inside the full-size outline.
class AnchoredPopoverFrame::GrowEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(qreal scale, qreal opacity, QPointF origin, QPainterPath clip)
    {
        m_scale = scale;
        m_opacity = opacity;
        m_origin = origin;
        m_clip = std::move(clip);
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(m_opacity);
        // Set before the scaling below, so the clip stays at full size while the picture grows
        // inside it.
        painter->setClipPath(m_clip);
        // Maps a point p to origin + scale * (p - origin), which keeps the tip fixed. With the tip
        // at (50, 0) and scale 0.5, the point (150, 40) is drawn at (100, 20).
        painter->translate(m_origin);
        painter->scale(m_scale, m_scale);
        painter->translate(-m_origin);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_scale = 1;
    qreal m_opacity = 1;
    QPointF m_origin;
    QPainterPath m_clip;
};

AnchoredPopoverFrame::AnchoredPopoverFrame(QWidget* anchor, Style style, QWidget* parent)
    : QWidget(parent)
    , m_anchor(anchor)
    , m_style(std::move(style))
    , m_scroll(new BodyScrollArea(this))
    , m_border(new Border(this))
{
    setObjectName(QStringLiteral("anchoredPopover"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_followTimer.setSingleShot(true);
    m_followTimer.setInterval(followFrameMs);
    connect(&m_followTimer, &QTimer::timeout, this, &AnchoredPopoverFrame::followFrame);
}

AnchoredPopoverFrame::~AnchoredPopoverFrame() = default;

void AnchoredPopoverFrame::setBody(QWidget* body)
{
    m_body = body;
    if (body) {
        // The scroll area takes ownership and deletes a different body set earlier.
        m_scroll->setWidget(body);
        // A widget added to a scroll area that is already visible stays hidden until it is shown
        // explicitly.
        body->show();
    }
    m_border->raise();
    layoutPanel();
}

// Lays out even when the anchor has not moved, because the area alone may have changed.
void AnchoredPopoverFrame::place(const QRect& area)
{
    m_area = area;
    measureAnchor();
    layoutPanel();
}

// A count above 0 means the timer is already armed. Then only the count is renewed, since
// restarting the timer would postpone the pending frame.
void AnchoredPopoverFrame::startFollowing()
{
    const int old = m_followFramesLeft;
    m_followFramesLeft = 2;
    if (old < 1)
        m_followTimer.start();
}

// A move sets the count back to 2 and a still frame takes one off. After the last move it runs 2,
// 1, 0, and at 0 the timer is not armed again.
void AnchoredPopoverFrame::followFrame()
{
    if (!parentWidget()) {
        m_followFramesLeft = 0;
        return;
    }
    const bool moved = measureAnchor();
    if (moved)
        layoutPanel();
    m_followFramesLeft = moved ? 2 : m_followFramesLeft - 1;
    if (m_followFramesLeft > 0)
        m_followTimer.start();
}

// Returns true only when the rectangle changed. Mapping through global coordinates works wherever
// the anchor sits relative to the panel's parent.
bool AnchoredPopoverFrame::measureAnchor()
{
    QWidget* parent = parentWidget();
    // A gone or hidden anchor leaves the last rectangle in force.
    if (!m_anchor || !parent || !m_anchor->isVisible())
        return false;
    const QPointF topLeft = parent->mapFromGlobal(m_anchor->mapToGlobal(QPointF(0, 0)));
    const QRectF rect(topLeft, QSizeF(m_anchor->size()));
    if (rect == m_anchorRect)
        return false;
    m_anchorRect = rect;
    return true;
}

void AnchoredPopoverFrame::layoutPanel()
{
    QSize wanted;
    if (m_body) {
        wanted = m_body->sizeHint().expandedTo(m_body->minimumSizeHint());
        if (m_body->minimumSize().width() > 0 || m_body->minimumSize().height() > 0)
            wanted = wanted.expandedTo(m_body->minimumSize());
        // The maximum is applied last and wins. A hint of 200 by 100 with a minimum hint of 240 by
        // 80 gives 240 by 100; a maximum width of 220 then makes it 220 by 100.
        wanted = wanted.boundedTo(m_body->maximumSize());
    }
    m_placement
        = placeAnchoredPopover(m_anchorRect, QSizeF(wanted), m_style.side, QSizeF(m_area.size()));
    const QRectF frame = m_placement.frame.translated(m_area.topLeft());
    // Widgets sit on whole pixels. A frame starting at 100.25 puts the widget at 100 and leaves
    // 0.25 in m_frameOrigin, which the painting adds back.
    const QPoint topLeft(qRound(frame.left()), qRound(frame.top()));
    const QSize size(int(std::ceil(frame.width())), int(std::ceil(frame.height())));
    // Frame coordinates of the outline, whose origin is the unrounded frame corner.
    m_frameOrigin = frame.topLeft() - QPointF(topLeft);
    setGeometry(QRect(topLeft, size));
    m_border->setGeometry(rect());
    const QRect body = bodyInFrame().toRect();
    m_scroll->setGeometry(body);
    // Starts at (0, 0) because a mask is in the scroll area's own coordinates.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(body.size())), anchoredPopoverCornerRadius,
        anchoredPopoverCornerRadius);
    // Keeps an opaque body inside the rounded corners; the border covers the stair-steps.
    m_scroll->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    update();
    m_border->update();
}

// For a body at 110.25 in a frame at 100.25, with 0.25 in m_frameOrigin, the result is 10.25 in
// widget coordinates.
QRectF AnchoredPopoverFrame::bodyInFrame() const
{
    return m_placement.body.translated(-m_placement.frame.topLeft() + m_frameOrigin);
}

void AnchoredPopoverFrame::setTransitionValue(qreal value)
{
    if (value >= 1) {
        // No effect at rest: an effect repaints everything through a pixmap.
        if (m_effect) {
            setGraphicsEffect(nullptr);
            // setGraphicsEffect(nullptr) has deleted the effect, so the pointer must be cleared;
            // the closing transition then creates a new one.
            m_effect = nullptr;
        }
        return;
    }
    if (!m_effect) {
        m_effect = new GrowEffect(this);
        setGraphicsEffect(m_effect);
    }
    QPainterPath outline = anchoredPopoverOutline(m_placement).translated(m_frameOrigin);
    QPainterPathStroker stroker;
    stroker.setWidth(anchoredPopoverBorderWidth);
    stroker.setJoinStyle(Qt::MiterJoin);
    // Half of the border's width lies outside the outline. Clipping to the outline alone would cut
    // that half off during the transition.
    const QPainterPath clip = outline.united(stroker.createStroke(outline));
    const QPointF tip = m_placement.tip - m_placement.frame.topLeft() + m_frameOrigin;
    // Size follows the value directly while opacity runs ahead: at 0.5 the panel has half its size
    // but about 0.68 of its opacity.
    m_effect->set(qMax<qreal>(0, value), easeOut(value), tip, clip);
}

void AnchoredPopoverFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(m_frameOrigin);
    painter.fillPath(anchoredPopoverOutline(m_placement), m_style.background);
}

// Presses that the body ignores also propagate up to here, hence the test against its rectangle.
// Accepting the event keeps it from going on to the parent.
void AnchoredPopoverFrame::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!bodyInFrame().contains(event->position()))
        emit outsidePressed();
}

// Only a bare Escape closes, and it counts as handled even when the route refuses to pop.
void AnchoredPopoverFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        DismissPdfNavigationPopoverAction(this).invoke();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace veloran
