/*
 * Runs a loupe over a parent widget: input moves its tip, changes its diameter or steps its
 * magnification, and what is shown is then derived again from that state. Mouse, touch and native
 * gestures feed startGesture(), updateGesture() and endGesture(), which share m_dragKind to know
 * what is being dragged. refresh() places the layout first and then hands it to the cursor
 * reporter, the lens content, the frame and the pill. The layout is in the parent's coordinates,
 * so event positions pass through toWindow() before use.
 */
#include "app/magnifier/widgets/magnifying_glass.h"

#include "app/magnifier/magnifying_glass_cursor.h"
#include "app/magnifier/magnifying_glass_session.h"
#include "app/magnifier/widgets/magnifying_glass_frame.h"
#include "app/magnifier/widgets/magnifying_glass_pill.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/widgets/theme_follower.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QRegion>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace veloran {

namespace mg = magnifying_glass;

namespace {

Qt::CursorShape cursorShape(MagnifyingGlassResizeCursor cursor)
{
    switch (cursor) {
    case MagnifyingGlassResizeCursor::leftRight:
        return Qt::SizeHorCursor;
    case MagnifyingGlassResizeCursor::upLeftDownRight:
        return Qt::SizeFDiagCursor;
    case MagnifyingGlassResizeCursor::upDown:
        return Qt::SizeVerCursor;
    case MagnifyingGlassResizeCursor::upRightDownLeft:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

// Half the side of the square that takes the pointer: the lens, its frame and a grab margin.
double hitRadius(double radius)
{
    return radius + mg::frameWidth + mg::grabMargin;
}

} // namespace

MagnifyingGlass::MagnifyingGlass(std::optional<int> tipKey, const QRectF& areaRect, QWidget* area,
    MagnifyingGlassContentBuilder contentBuilder, std::shared_ptr<MagnifyingGlassCursor> cursor,
    QWidget* parent)
    : QWidget(parent)
    , m_tipKey(tipKey)
    , m_areaRect(areaRect)
    , m_cursor(std::move(cursor))
    , m_area(area)
    , m_contentBuilder(std::move(contentBuilder))
{
    setObjectName(QStringLiteral("magnifyingGlass"));
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);

    // The value runs from 0 to 1 and forcedAngle() passes it to settlingAngle() as the progress;
    // each step lays the glass out again.
    m_settle = new QVariantAnimation(this);
    m_settle->setStartValue(0.0);
    m_settle->setEndValue(1.0);
    m_settle->setDuration(mg::settleDurationMs);
    connect(m_settle, &QVariantAnimation::valueChanged, this, [this] { refresh(); });
    // Once the animation has stopped, a held angle still set would be taken by forcedAngle() as it
    // is and turn the lens back, so it is dropped before the last refresh.
    connect(m_settle, &QVariantAnimation::finished, this, [this] {
        m_heldAngle.reset();
        refresh();
    });

    // Frame above the lens, pill above the frame; both share the glass's parent.
    m_frame = new MagnifyingGlassFrame(parent);
    m_pill = new MagnifyingGlassPill(parent);
    connect(
        m_pill, &MagnifyingGlassPill::lessRequested, this, [this] { stepMagnification(false); });
    connect(m_pill, &MagnifyingGlassPill::moreRequested, this, [this] { stepMagnification(true); });

    m_navigator = Navigator::maybeOf(this);
    if (m_navigator)
        m_navigator->addObserver(this);

    // refresh() dereferences the frame and the pill and places the lens from m_tip, so all three
    // must be set before setContentBuilder() runs the first refresh.
    m_tip = initialTip();
    setContentBuilder(m_contentBuilder);
    raise();
    m_frame->raise();
    m_pill->raise();
    m_frame->show();
    m_pill->show();
    // The frame's colours follow the theme.
    new ThemeFollower(this, [this](const AppTheme&) { refresh(); });
}

MagnifyingGlass::~MagnifyingGlass()
{
    if (m_navigator)
        m_navigator->removeObserver(this);
    if (m_cursor)
        m_cursor->clear();
    // Both are children of the glass's parent, so they do not go with the glass. If the parent has
    // already deleted them, the QPointers are null and delete does nothing.
    delete m_pill;
    delete m_frame;
}

MagnifyingGlassFrame* MagnifyingGlass::frame() const
{
    return m_frame;
}

MagnifyingGlassPill* MagnifyingGlass::pill() const
{
    return m_pill;
}

double MagnifyingGlass::magnification() const
{
    return MagnifyingGlassSession::magnification();
}

bool MagnifyingGlass::isSettling() const
{
    return m_settle->state() == QAbstractAnimation::Running;
}

void MagnifyingGlass::setArea(const QRectF& areaRect, QWidget* area)
{
    m_area = area;
    if (areaRect == m_areaRect) {
        refresh();
        return;
    }
    m_areaRect = areaRect;
    // Assigned directly, because setTip() would write the clamped position to the session over the
    // remembered one.
    m_tip = clampIntoArea(m_tip, m_areaRect);
    refresh();
}

void MagnifyingGlass::setContentBuilder(MagnifyingGlassContentBuilder builder)
{
    m_contentBuilder = std::move(builder);
    // refresh() builds content only while there is none, so the old one has to go first. With an
    // empty builder the lens stays without content.
    delete m_content;
    m_content = nullptr;
    refresh();
}

// The session keeps the tip as an offset from the area's top-left corner, so it follows an area
// that has moved: an area at (100, 50) with a stored offset of (30, 40) gives (130, 90), which is
// then clamped. Without a key or a stored offset the glass starts at the area's centre.
QPointF MagnifyingGlass::initialTip() const
{
    std::optional<QPointF> offset;
    if (m_tipKey)
        offset = MagnifyingGlassSession::tip(*m_tipKey);
    const QPointF tip = offset ? m_areaRect.topLeft() + *offset : m_areaRect.center();
    return clampIntoArea(tip, m_areaRect);
}

void MagnifyingGlass::setTip(QPointF tip)
{
    m_tip = clampIntoArea(tip, m_areaRect);
    if (m_tipKey)
        MagnifyingGlassSession::setTip(*m_tipKey, m_tip - m_areaRect.topLeft());
    refresh();
}

void MagnifyingGlass::setMagnification(double magnification)
{
    if (magnification == MagnifyingGlassSession::magnification())
        return;
    MagnifyingGlassSession::setMagnification(magnification);
    refresh();
}

void MagnifyingGlass::stepMagnification(bool up)
{
    if (const std::optional<double> next = steppedMagnification(up, magnification()))
        setMagnification(*next);
}

// An empty result forces no angle on place(). A held angle with no animation running is used
// unchanged, as during a resize. While the lens settles it is combined with the free angle, which
// is worked out anew on each call because the tip and the window can change meanwhile.
std::optional<double> MagnifyingGlass::forcedAngle() const
{
    if (!m_heldAngle)
        return std::nullopt;
    if (!isSettling())
        return m_heldAngle;
    const double free = MagnifyingGlassLayout::freeAngle(
        m_tip, QSizeF(parentWidget()->size()), 0, MagnifyingGlassSession::diameter());
    return settlingAngle(*m_heldAngle, free, m_settle->currentValue().toDouble());
}

// The glass moves under the pointer during a drag, so a local position alone would shift with it.
// With the glass at (200, 100), a local (10, 20) becomes (210, 120).
QPointF MagnifyingGlass::toWindow(QPointF local) const
{
    return local + QPointF(pos());
}

bool MagnifyingGlass::isRouteCurrent() const
{
    return !m_navigator || m_navigator->currentRoute() == m_navigator->firstRoute();
}

void MagnifyingGlass::refresh()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const double m = magnification();
    m_layout = MagnifyingGlassLayout::place(
        m_tip, QSizeF(window->size()), 0, MagnifyingGlassSession::diameter(), forcedAngle());

    if (m_cursor) {
        if (isRouteCurrent())
            m_cursor->report(m_layout);
        else
            m_cursor->clear();
    }

    // The hit disc, on whole pixels around the lens centre.
    const double b = hitRadius(m_layout.radius);
    const QRect square
        = QRectF(m_layout.lensCenter - QPointF(b, b), QSizeF(2 * b, 2 * b)).toAlignedRect();
    // The mask is built from rect(), so the geometry has to be set before it. It leaves the
    // square's corners to the widgets beneath.
    setGeometry(square);
    setMask(QRegion(rect(), QRegion::Ellipse));

    MagnifyingGlassContentParameters parameters;
    parameters.areaRect = m_areaRect;
    parameters.layout = m_layout;
    parameters.sourceRect = m_layout.sourceRect(m);
    parameters.magnification = m;
    parameters.area = m_area;
    parameters.window = window;
    // The content is a child of the glass, so the lens square is moved from window to glass
    // coordinates: a lens at (170, 170) in a square at (150, 150) lands at (20, 20).
    const QRect lens = m_layout.lensRect().toAlignedRect().translated(-square.topLeft());
    // Built here because the builder needs finished parameters. A builder that returns null is
    // asked again on the next refresh.
    if (!m_content && m_contentBuilder) {
        m_content = m_contentBuilder(this, parameters);
        if (m_content) {
            m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_content->show();
        }
    }
    if (m_content) {
        m_content->setGeometry(lens);
        // One pixel more than the lens: the frame's body covers the edge smoothly.
        m_content->setMask(QRegion(m_content->rect().adjusted(-1, -1, 1, 1), QRegion::Ellipse));
        m_content->setParameters(parameters);
    }

    const AppTheme& theme = appThemeOf(this);
    const bool dark = theme.brightness() == Brightness::dark;
    MagnifyingGlassFrame::Look look;
    look.layout = m_layout;
    look.frameColor = dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 230);
    look.haloColor = popoverBackgroundColor(theme);
    if (m_dragKind == DragKind::move)
        look.moveColor = theme.colorScheme.inversePrimary;
    m_frame->setGeometry(window->rect());
    m_frame->setLook(look);

    m_pill->setMagnification(m);
    const QSize pillSize = m_pill->sizeHint();
    m_pill->setGeometry(
        QRect(magnifyingGlassPillTopLeft(m_layout, QSizeF(pillSize)).toPoint(), pillSize));
    applyCursor();
}

// --- gestures ---------------------------------------------------------------------------------

void MagnifyingGlass::startGesture(QPointF position, bool pinch, bool touch)
{
    m_pinchStartMagnification = magnification();
    m_pinchScale = 1;
    if (pinch) {
        m_dragKind = DragKind::pinch;
    } else if (m_layout.isOnEdge(position, touch)) {
        m_dragKind = DragKind::resize;
        // Signed distance of the press from the rim: 84 from the centre with a radius of 80 gives
        // 4, and a press just inside the rim gives a negative value. resizedLensRadius() gets it
        // with each move of the drag.
        m_resizeGrabOffset = std::hypot(position.x() - m_layout.lensCenter.x(),
                                 position.y() - m_layout.lensCenter.y())
            - m_layout.radius;
        // Stopping before the end emits no finished signal, so the handler that drops the held
        // angle does not run. The angle now on screen is held, even one caught halfway through
        // settling.
        m_settle->stop();
        m_heldAngle = m_layout.angle();
    } else {
        m_dragKind = DragKind::move;
        m_dragStartFocalPoint = position;
        m_dragStartTip = m_tip;
    }
    refresh();
}

void MagnifyingGlass::endGesture()
{
    // Read before the reset, which would otherwise hide that a resize is ending, and the settling
    // would not start.
    const bool resized = m_dragKind == DragKind::resize;
    m_dragKind.reset();
    if (resized)
        m_settle->start();
    refresh();
}

void MagnifyingGlass::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    startGesture(toWindow(event->position()), false);
    event->accept();
}

void MagnifyingGlass::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF position = toWindow(event->position());
    if (!m_dragKind) {
        updateHoverCursor(position);
        return;
    }
    updateGesture(position);
    event->accept();
}

void MagnifyingGlass::updateGesture(QPointF position)
{
    if (!m_dragKind)
        return;
    switch (*m_dragKind) {
    case DragKind::move:
        // Worked out from the start of the drag, not step by step, so clamping on the way adds up
        // no error. A start tip of (100, 100), pressed at (300, 200) and now at (310, 195), gives
        // (110, 95).
        setTip(m_dragStartTip + (position - m_dragStartFocalPoint));
        break;
    case DragKind::resize: {
        const double r = resizedLensRadius(position, m_tip, m_heldAngle, m_resizeGrabOffset);
        MagnifyingGlassSession::setDiameter(std::clamp(2 * r, mg::minDiameter, mg::maxDiameter));
        refresh();
        break;
    }
    case DragKind::pinch:
        break;
    }
}

bool MagnifyingGlass::handleTouch(QTouchEvent* event)
{
    const QList<QEventPoint>& points = event->points();
    if (points.isEmpty())
        return false;
    const QPointF first = toWindow(points[0].position());
    if (points.size() >= 2) {
        const QPointF second = toWindow(points[1].position());
        const double distance = std::hypot(first.x() - second.x(), first.y() - second.y());
        // A second finger turns whatever began into a pinch from the magnification of now.
        if (m_dragKind != DragKind::pinch) {
            startGesture((first + second) / 2, true, true);
            m_pinchStartDistance = distance;
        } else if (m_pinchStartDistance > 0) {
            // Measured against the start of the pinch: fingers 100 apart then and 150 now give
            // 1.5, so a starting magnification of 2 asks for the one nearest to 3. The distance
            // test above keeps out a division by zero.
            const double scale = distance / m_pinchStartDistance;
            if (std::abs(scale - 1) > mg::pinchThreshold)
                setMagnification(nearestMagnification(m_pinchStartMagnification * scale));
        }
    } else if (event->type() == QEvent::TouchBegin) {
        startGesture(first, false, true);
    } else if (m_dragKind != DragKind::pinch) {
        // After a pinch the kind stays pinch until the touch ends, so one finger left on the lens
        // does not drag it.
        updateGesture(first);
    }
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        if (m_dragKind)
            endGesture();
    }
    event->accept();
    return true;
}

void MagnifyingGlass::mouseReleaseEvent(QMouseEvent* event)
{
    // A pinch is ended by its own touch or native gesture events, not by a button release.
    if (event->button() == Qt::LeftButton && m_dragKind && m_dragKind != DragKind::pinch)
        endGesture();
    updateHoverCursor(toWindow(event->position()));
    event->accept();
}

void MagnifyingGlass::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::AltModifier)) {
        event->ignore();
        return;
    }
    // Claimed, so nothing underneath scrolls. Some platforms turn an Alt + wheel sideways.
    event->accept();
    const QPoint delta = event->angleDelta();
    // A sideways (120, 0) counts as 120. Only the sign is used below, so one event is one step
    // however large its delta.
    const int vertical = delta.y() != 0 ? delta.y() : delta.x();
    if (vertical == 0)
        return;
    // A wheel turned away from the user (scrolling up) gives a positive delta here: more.
    stepMagnification(vertical > 0);
}

bool MagnifyingGlass::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return handleTouch(static_cast<QTouchEvent*>(event));
    default:
        break;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            startGesture(toWindow(gesture->position()), true);
            return true;
        case Qt::ZoomNativeGesture:
            // A zoom that arrives without a begin event starts its own pinch, so the start values
            // are fresh.
            if (!m_dragKind || m_dragKind != DragKind::pinch)
                startGesture(toWindow(gesture->position()), true);
            // Each event carries a change relative to the last, so the factors multiply: 0.1 twice
            // gives 1.21.
            m_pinchScale *= 1 + gesture->value();
            if (std::abs(m_pinchScale - 1) > mg::pinchThreshold)
                setMagnification(nearestMagnification(m_pinchStartMagnification * m_pinchScale));
            return true;
        case Qt::EndNativeGesture:
            if (m_dragKind == DragKind::pinch)
                endGesture();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void MagnifyingGlass::leaveEvent(QEvent* event)
{
    if (m_hoverCursor) {
        m_hoverCursor.reset();
        applyCursor();
    }
    QWidget::leaveEvent(event);
}

void MagnifyingGlass::updateHoverCursor(QPointF position)
{
    std::optional<Qt::CursorShape> hover;
    if (m_layout.isOnEdge(position, false))
        hover = cursorShape(m_layout.resizeCursorAt(position));
    if (hover == m_hoverCursor)
        return;
    m_hoverCursor = hover;
    applyCursor();
}

// A rim shape wins over the hands. mouseMoveEvent() skips the hover update during a drag, so a
// mouse resize keeps the shape it began with. Where cursorFor() gives nothing, unsetCursor() lets
// the parent's cursor show.
void MagnifyingGlass::applyCursor()
{
    Qt::CursorShape shape = Qt::OpenHandCursor;
    if (m_hoverCursor)
        shape = *m_hoverCursor;
    else if (m_dragKind == DragKind::move)
        shape = Qt::ClosedHandCursor;
    // The diagonal resize cursors come from the host, which sets them on the window.
    if (const std::optional<Qt::CursorShape> own = MagnifyingGlassCursor::cursorFor(shape))
        setCursor(*own);
    else
        unsetCursor();
}

} // namespace veloran
