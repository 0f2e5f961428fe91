/*
 * Works out from application events whether a widget got its focus from the keyboard, records that
 * as a property on the widget, and shows a ring accordingly. The tracker's event filter remembers
 * which kind of input came last and turns focus, key and press events into changes of that
 * property. For controls that take a laid ring it points one frame widget at the control, and the
 * frame then follows the control's geometry through event filters of its own. Controls that draw
 * their own mark read the same property through showsFocusRing.
 */
#include "app/widgets/focus_ring.h"

#include "app/widgets/app_theme.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <algorithm>

namespace veloran {

namespace {

constexpr const char* keyboardFocusProperty = "veloran.keyboardFocus";
constexpr const char* excludedProperty = "veloran.noFocusRing";
constexpr const char* radiusProperty = "veloran.focusRingRadius";
constexpr qreal penWidth = 2;
// Between the control's edge and the ring, when the ring fits outside it.
constexpr qreal gap = 1;
// How far the ring reaches beyond the control's edge: 1 + 2 = 3.
constexpr int margin = int(gap + penWidth);

// The first match wins: a radius set on the widget, then half the height for a push button (40
// high gives 20), then half the shorter side for an icon button.
qreal outlineRadius(const QWidget* widget, const QRect& area)
{
    const QVariant radius = widget->property(radiusProperty);
    if (radius.isValid())
        return radius.toReal();
    if (qobject_cast<const QPushButton*>(widget))
        return area.height() / 2.0;
    if (widget->property("iconButton").toBool())
        return std::min(area.width(), area.height()) / 2.0;
    return 4;
}

// Controls that show their focus in their own way, or whose focus is not a control's.
bool takesLaidRing(const QWidget* widget)
{
    if (widget->isWindow() || !widget->parentWidget()
        || widget->property(excludedProperty).toBool())
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QMenu*>(widget)
        || qobject_cast<const QMenuBar*>(widget))
        return false;
    // Lists, text areas and documents mark their own place; a plain scrolled page is ringed.
    if (qobject_cast<const QAbstractScrollArea*>(widget)
        && !qobject_cast<const QScrollArea*>(widget))
        return false;
    // The focus may sit on a widget deep inside a web view, so all ancestors are checked.
    // Comparing class names needs no web engine header here.
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
        if (p->inherits("QWebEngineView"))
            return false;
    }
    return true;
}

} // namespace

// The laid ring: a sibling above the control, outside its edge when the parent has room for it,
// else just inside. A focus frame, so that accessibility leaves it out.
class FocusRingFrame : public QFocusFrame
{
public:
    FocusRingFrame()
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // Nothing but the ring, whatever the parent's style sheet gives its widgets.
        setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }

    QWidget* target() const { return m_target; }

    // Null takes the ring down. The event filter and the connections move from the old target to
    // the new one; the same target again is only placed anew. The base class's own tracking, which
    // setWidget would start, stays unused.
    void setTarget(QWidget* target)
    {
        if (target != m_target) {
            if (m_target) {
                m_target->removeEventFilter(this);
                disconnect(m_targetConnection);
                disconnect(m_destroyedConnection);
            }
            m_target = target;
            if (target) {
                target->installEventFilter(this);
                m_destroyedConnection
                    = connect(target, &QObject::destroyed, this, [this] { hide(); });
                // On a tab bar the ring surrounds the current tab, so it has to move when that
                // changes.
                if (auto* bar = qobject_cast<QTabBar*>(target))
                    m_targetConnection
                        = connect(bar, &QTabBar::currentChanged, this, [this] { place(); });
            }
        }
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool between = std::any_of(m_between.cbegin(), m_between.cend(),
            [watched](const QPointer<QWidget>& w) { return w == watched; });
        // When one of these ancestors moves, the control shifts within the host without getting a
        // move event itself.
        if (between && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            place();
        if (watched == m_target) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::ParentChange:
            // A control that is raised could cover the ring; placing raises the ring above it
            // again.
            case QEvent::ZOrderChange:
            case QEvent::LayoutDirectionChange:
                place();
                break;
            case QEvent::Hide:
                hide();
                break;
            default:
                break;
            }
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!m_target)
            return;
        const qreal radius = outlineRadius(m_target, m_area);
        QPainterPath ring;
        if (m_inside) {
            // A stroke is centred on its path, so the path runs half a pen width inside the edge:
            // radius 4 becomes 3, and the stroke stays within the frame.
            const qreal inset = penWidth / 2;
            ring.addRoundedRect(QRectF(m_area).adjusted(inset, inset, -inset, -inset),
                std::max<qreal>(0, radius - inset), std::max<qreal>(0, radius - inset));
        } else {
            // 1 + 2 / 2 = 2: the stroke then covers the band from 1 to 3 px outside the edge,
            // which keeps the gap and just fills the margin.
            const qreal outset = gap + penWidth / 2;
            ring.addRoundedRect(QRectF(m_area).adjusted(-outset, -outset, outset, outset),
                radius + outset, radius + outset);
        }
        QPainter painter(this);
        paintFocusRing(painter, ring, m_target);
    }

private:
    // The widget the ring is drawn in: the control's parent, or the nearest ancestor (a few
    // levels up, never out of a scrolled view) with room for the ring outside the control.
    QWidget* hostFor(const QRect& area, QRect& inHost) const
    {
        QWidget* host = m_target->parentWidget();
        inHost = QRect(m_target->mapTo(host, area.topLeft()), area.size());
        // A control at (0, 0) needs room from (-3, -3), which its parent lacks; if that parent
        // sits at (10, 10), the ring starts at (7, 7) one level up. When no level has room, the
        // host reached last is returned all the same, and place draws the ring inside the edge.
        for (int level = 0; level < 4; ++level) {
            if (host->rect().contains(inHost.adjusted(-margin, -margin, margin, margin)))
                break;
            QWidget* up = host->parentWidget();
            const auto* scrolled = qobject_cast<const QAbstractScrollArea*>(up);
            if (!up || host->isWindow() || (scrolled && scrolled->viewport() == host))
                break;
            inHost.translate(host->pos());
            host = up;
        }
        return host;
    }

    // Works out host, position and side anew from the target's present geometry, so it can follow
    // any change. Without a target, or with a hidden one, it only hides the frame.
    void place()
    {
        QWidget* parent = m_target ? m_target->parentWidget() : nullptr;
        if (!parent || !m_target->isVisible()) {
            hide();
            return;
        }
        QRect area = m_target->rect();
        if (auto* bar = qobject_cast<QTabBar*>(m_target.data()); bar && bar->currentIndex() >= 0)
            area = bar->tabRect(bar->currentIndex());
        QRect inHost;
        QWidget* host = hostFor(area, inHost);
        // The ancestors between the control and the host move it inside the host.
        QList<QPointer<QWidget>> between;
        for (QWidget* w = parent; w && w != host; w = w->parentWidget())
            between.append(w);
        // The filters move only when the chain of ancestors has changed. Ancestors destroyed
        // meanwhile have become null and are skipped.
        if (between != m_between) {
            for (const QPointer<QWidget>& w : std::as_const(m_between)) {
                if (w)
                    w->removeEventFilter(this);
            }
            m_between = between;
            for (const QPointer<QWidget>& w : std::as_const(m_between))
                w->installEventFilter(this);
        }
        // Changing the parent hides a widget and gives it new siblings, so raise and show have to
        // come after this.
        if (parentWidget() != host)
            setParent(host);
        const QRect outer = inHost.adjusted(-margin, -margin, margin, margin);
        m_inside = !host->rect().contains(outer);
        setGeometry(m_inside ? inHost : outer);
        // The control's outline in the frame's own coordinates, for painting: a control of 100 x
        // 30 gets a frame of 106 x 36 with the outline at (3, 3), or at the origin when the ring
        // is inside.
        m_area = m_inside ? QRect(QPoint(0, 0), area.size())
                          : QRect(QPoint(margin, margin), area.size());
        raise();
        show();
        update();
    }

    QPointer<QWidget> m_target;
    QMetaObject::Connection m_targetConnection;
    QMetaObject::Connection m_destroyedConnection;
    // The ancestors above the target and below the host, which carry this event filter; empty when
    // the parent is the host.
    QList<QPointer<QWidget>> m_between;
    bool m_inside = false;
    QRect m_area;
};

bool showsFocusRing(const QWidget* widget)
{
    // The property survives a switch to another window, so the focus itself has to be checked too.
    return widget && widget->hasFocus() && widget->property(keyboardFocusProperty).toBool();
}

void excludeFromFocusRing(QWidget* widget)
{
    widget->setProperty(excludedProperty, true);
}

void setFocusRingRadius(QWidget* widget, qreal radius)
{
    widget->setProperty(radiusProperty, radius);
}

void paintFocusRing(QPainter& painter, const QPainterPath& shape, const QWidget* widget)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(appThemeOf(widget).colorScheme.secondary, penWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

FocusRingTracker::FocusRingTracker(QObject* parent)
    : QObject(parent)
{ }

FocusRingTracker::~FocusRingTracker()
{
    // Once placed, the frame is a child of its host, not of the tracker. If the host has already
    // deleted it, the pointer is null and this does nothing.
    delete m_frame;
}

QWidget* FocusRingTracker::ringTarget() const
{
    return m_frame && m_frame->isVisible() ? m_frame->target() : nullptr;
}

QWidget* FocusRingTracker::ringWidget() const
{
    return m_frame && m_frame->isVisible() ? m_frame.data() : nullptr;
}

bool FocusRingTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        m_keyboardLast = true;
        // Objects that are not widgets, such as a QWindow, receive input events too. They update
        // the flag but are not passed to the handlers.
        if (watched->isWidgetType())
            movingKeyPressed(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        m_keyboardLast = false;
        if (watched->isWidgetType())
            pointerPressed(static_cast<QWidget*>(watched));
        break;
    case QEvent::FocusIn:
        if (watched->isWidgetType())
            focusIn(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::FocusOut:
        if (watched->isWidgetType())
            focusOut(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
        break;
    default:
        break;
    }
    // The base returns false, so the tracker only observes and events go on to their receivers.
    return QObject::eventFilter(watched, event);
}

void FocusRingTracker::focusIn(QWidget* widget, Qt::FocusReason reason)
{
    // The last input used decides for reasons not listed below, such as a plain setFocus() from
    // code; Tab, shortcuts and the mouse speak for themselves.
    bool keyboard = m_keyboardLast;
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        keyboard = true;
        break;
    case Qt::MouseFocusReason:
        keyboard = false;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // The focus comes back to where it was, as it was.
        keyboard = widget->property(keyboardFocusProperty).toBool();
        break;
    default:
        break;
    }
    // Set also for widgets that get no laid ring, as showsFocusRing reads it when they paint.
    widget->setProperty(keyboardFocusProperty, keyboard);
    if (keyboard && takesLaidRing(widget)) {
        // The frame dies with the host it was placed in, which clears the pointer; the next
        // keyboard focus then makes a new one.
        if (!m_frame)
            m_frame = new FocusRingFrame;
        m_frame->setTarget(widget);
    } else if (m_frame) {
        m_frame->setTarget(nullptr);
    }
}

void FocusRingTracker::movingKeyPressed(QWidget* widget, const QKeyEvent& event)
{
    // An ignored key travels on to the parent widgets, so receivers other than the focused one are
    // passed over. A widget already marked needs no change.
    if (widget != QApplication::focusWidget() || widget->property(keyboardFocusProperty).toBool())
        return;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return;
    }
    // The filter has set m_keyboardLast before this call, so a neutral reason makes focusIn choose
    // the keyboard.
    focusIn(widget, Qt::OtherFocusReason);
    widget->update();
    // A scroll area paints its contents in the viewport, which its own update does not repaint.
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(widget))
        scrolled->viewport()->update();
}

void FocusRingTracker::pointerPressed(QWidget* widget)
{
    QWidget* focused = QApplication::focusWidget();
    // Only a press on the focused widget or on something inside it counts here. A press elsewhere
    // leaves the mark to focusOut, should the focus move.
    if (!focused || (focused != widget && !focused->isAncestorOf(widget))
        || !focused->property(keyboardFocusProperty).toBool())
        return;
    focused->setProperty(keyboardFocusProperty, false);
    if (m_frame && m_frame->target() == focused)
        m_frame->setTarget(nullptr);
    // A control that draws its own mark draws it no more.
    focused->update();
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(focused))
        scrolled->viewport()->update();
}

void FocusRingTracker::focusOut(QWidget* widget, Qt::FocusReason reason)
{
    // When another window or a popup takes the focus the property stays, and focusIn reads it when
    // the focus returns for the same reason. The ring itself is taken down in either case.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        widget->setProperty(keyboardFocusProperty, false);
    if (m_frame && m_frame->target() == widget)
        m_frame->setTarget(nullptr);
}

} // namespace veloran
