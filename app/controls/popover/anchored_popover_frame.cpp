/*
 * Lays out and paints a popover panel that points at an anchor widget, follows the anchor when it
 * moves, and grows out of the arrow's tip. place() stores the area and measures the anchor.
 * layoutPanel() then turns anchorRect_, area_ and the body's wanted size into placement_, which
 * painting, hit testing and the transition all read. frameOrigin_ holds the sub-pixel remainder
 * between that exact placement and the whole-pixel widget geometry, so whatever draws or tests in
 * widget coordinates has to add it.
 */
#include "app/controls/popover/anchored_popover_frame.h"

#include "app/controls/popover/anchored_popover.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegion>
#include <cmath>

namespace veloran {

namespace {

// The fade's ease-out curve (cubic 0, 0, 0.58, 1), on the same value the panel grows with.
qreal easeOut(qreal t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(qBound<qreal>(0, t, 1));
}

} // namespace

// Strokes the outline above the body, so an opaque body never hides the border.
class AnchoredPopoverFrame::Border : public QWidget
{
public:
    explicit Border(AnchoredPopoverFrame* frame)
        : QWidget(frame)
        , frame_(frame)
    {
        // This widget covers the whole frame, so without the attribute it would take the presses
        // meant for the body and the frame.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor color = frame_->style_.border;
        if (!color.isValid() || color.alpha() == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The same shift as in the frame's paintEvent, so the stroke runs exactly along the edge
        // of the fill.
        painter.translate(frame_->frameOrigin_);
        QPen pen(color, anchoredPopoverBorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(anchoredPopoverOutline(frame_->placement_), pen);
    }

private:
    AnchoredPopoverFrame* frame_;
};

// Draws the whole panel scaled about the arrow's tip and faded, inside the full-size outline.
class AnchoredPopoverFrame::GrowEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    // Takes the clip and origin in the frame's widget coordinates; update() schedules the redraw.
    void set(qreal scale, qreal opacity, QPointF origin, QPainterPath clip)
    {
        scale_ = scale;
        opacity_ = opacity;
        origin_ = origin;
        clip_ = std::move(clip);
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
        painter->setOpacity(opacity_);
        // The clip is set before the transform, so it stays at full size while the pixmap inside
        // it is scaled.
        painter->setClipPath(clip_);
        // Moving the origin to the tip and back keeps the tip fixed while the rest scales: with
        // the tip at (100, 0) and scale 0.5, the point (60, 40) lands on (80, 20).
        painter->translate(origin_);
        painter->scale(scale_, scale_);
        painter->translate(-origin_);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal scale_ = 1;
    qreal opacity_ = 1;
    QPointF origin_;
    QPainterPath clip_;
};

AnchoredPopoverFrame::AnchoredPopoverFrame(QWidget* anchor, Style style, QWidget* parent)
    : QWidget(parent)
    , anchor_(anchor)
    , style_(std::move(style))
    , border_(new Border(this))
{
    setObjectName(QStringLiteral("anchoredPopover"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Each shot measures once, and followFrame() starts the next one while frames are left.
    followTimer_.setSingleShot(true);
    followTimer_.setInterval(followFrameMs);
    connect(&followTimer_, &QTimer::timeout, this, &AnchoredPopoverFrame::followFrame);
}

AnchoredPopoverFrame::~AnchoredPopoverFrame() = default;

void AnchoredPopoverFrame::setBody(QWidget* body)
{
    body_ = body;
    if (body) {
        body->setParent(this);
        body->show();
    }
    // A newly parented body lands on top of its siblings, so the border is lifted above it again.
    border_->raise();
    layoutPanel();
}

void AnchoredPopoverFrame::setOutsidePressHandler(std::function<void()> handler)
{
    outsidePress_ = std::move(handler);
}

// Lays out even when the anchor has not moved, because the area itself may have changed.
void AnchoredPopoverFrame::place(const QRect& area)
{
    area_ = area;
    measureAnchor();
    layoutPanel();
}

// Refills the count of still frames to wait for. The timer is started only from rest; with a count
// above zero a shot is already pending, and restarting it would push that shot back.
void AnchoredPopoverFrame::startFollowing()
{
    const int old = followFramesLeft_;
    followFramesLeft_ = 2;
    if (old < 1)
        followTimer_.start();
}

void AnchoredPopoverFrame::followFrame()
{
    if (!parentWidget()) {
        // Zero marks the loop as stopped, so a later startFollowing() starts the timer again.
        followFramesLeft_ = 0;
        return;
    }
    const bool moved = measureAnchor();
    if (moved)
        layoutPanel();
    // A move refills the count, so following ends after two still frames in a row: 2, 1, 0.
    followFramesLeft_ = moved ? 2 : followFramesLeft_ - 1;
    if (followFramesLeft_ > 0)
        followTimer_.start();
}

// Reads the anchor's rectangle in the parent's coordinates and returns true only if it differs
// from the stored one.
bool AnchoredPopoverFrame::measureAnchor()
{
    QWidget* parent = parentWidget();
    // A gone or hidden anchor leaves the last rectangle in force.
    if (!anchor_ || !parent || !anchor_->isVisible())
        return false;
    const QPointF topLeft = parent->mapFromGlobal(anchor_->mapToGlobal(QPointF(0, 0)));
    const QRectF rect(topLeft, QSizeF(anchor_->size()));
    if (rect == anchorRect_)
        return false;
    anchorRect_ = rect;
    return true;
}

void AnchoredPopoverFrame::layoutPanel()
{
    QSize wanted;
    if (body_) {
        // The order sets the priority: the larger of the two hints, raised to an explicit minimum,
        // then cut to the maximum, which wins over all of them.
        wanted = body_->sizeHint().expandedTo(body_->minimumSizeHint());
        if (body_->minimumSize().width() > 0 || body_->minimumSize().height() > 0)
            wanted = wanted.expandedTo(body_->minimumSize());
        wanted = wanted.boundedTo(body_->maximumSize());
    }
    // Only the size of the area goes in; its position is added to the resulting frame afterwards.
    placement_
        = placeAnchoredPopover(anchorRect_, QSizeF(wanted), style_.side, QSizeF(area_.size()));
    const QRectF frame = placement_.frame.translated(area_.topLeft());
    // A frame at 10.4 puts the widget at 10 and leaves 0.4 in frameOrigin_; at 10.6 it goes to 11
    // and leaves -0.4. The size is rounded up.
    const QPoint topLeft(qRound(frame.left()), qRound(frame.top()));
    const QSize size(int(std::ceil(frame.width())), int(std::ceil(frame.height())));
    // Frame coordinates of the outline, whose origin is the unrounded frame corner.
    frameOrigin_ = frame.topLeft() - QPointF(topLeft);
    setGeometry(QRect(topLeft, size));
    border_->setGeometry(rect());
    if (body_) {
        const QRect body = bodyInFrame().toRect();
        body_->setGeometry(body);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(body.size())),
            anchoredPopoverCornerRadius, anchoredPopoverCornerRadius);
        // Keeps an opaque body inside the rounded corners; the border covers the stair-steps.
        body_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    }
    update();
    border_->update();
}

// Makes the body rectangle relative to the frame's corner and adds the sub-pixel remainder, giving
// widget coordinates for both layout and hit testing.
QRectF AnchoredPopoverFrame::bodyInFrame() const
{
    return placement_.body.translated(-placement_.frame.topLeft() + frameOrigin_);
}

// Takes the progress of the transition, 0 for closed and 1 for fully open. It reads placement_, so
// the panel must be laid out first.
void AnchoredPopoverFrame::setTransitionValue(qreal value)
{
    if (value >= 1) {
        // No effect at rest: an effect repaints everything through a pixmap.
        if (effect_) {
            setGraphicsEffect(nullptr);
            // setGraphicsEffect(nullptr) deletes the installed effect, so the pointer must be
            // cleared along with it.
            effect_ = nullptr;
        }
        return;
    }
    if (!effect_) {
        effect_ = new GrowEffect(this);
        setGraphicsEffect(effect_);
    }
    QPainterPath outline = anchoredPopoverOutline(placement_).translated(frameOrigin_);
    QPainterPathStroker stroker;
    stroker.setWidth(anchoredPopoverBorderWidth);
    stroker.setJoinStyle(Qt::MiterJoin);
    // The border is stroked centred on the outline, so half of it lies outside; adding the
    // stroke's own shape keeps that half from being cut off.
    const QPainterPath clip = outline.united(stroker.createStroke(outline));
    const QPointF tip = placement_.tip - placement_.frame.topLeft() + frameOrigin_;
    // A value below 0 gives scale 0 instead of a mirrored panel. Values from 1 up returned
    // earlier, so the scale stays under 1.
    effect_->set(qMax<qreal>(0, value), easeOut(value), tip, clip);
}

void AnchoredPopoverFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frameOrigin_);
    painter.fillPath(anchoredPopoverOutline(placement_), style_.background);
}

// Accepts the press so that it does not travel on to the parent. A press on the arrow or on the
// margin around the body counts as outside the body too.
void AnchoredPopoverFrame::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!bodyInFrame().contains(event->position()) && outsidePress_)
        outsidePress_();
}

void AnchoredPopoverFrame::keyPressEvent(QKeyEvent* event)
{
    // Escape with a modifier held goes to the base class like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        DismissPdfNavigationPopoverAction(this).invoke();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace veloran
