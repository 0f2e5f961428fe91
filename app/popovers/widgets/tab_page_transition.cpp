/*
 * Paints the pictures of two pages edge to edge and moves them together across the pages' area.
 * The constructor places the widget, shows it and starts the animation; each animated value passes
 * through setProgress, which stores it and asks for a repaint, and the animation's end schedules
 * the deletion.
 */
#include "app/popovers/widgets/tab_page_transition.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace veloran {

namespace {

// The standard ease: a quick start that settles gently.
QEasingCurve easeCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

TabPageTransition::TabPageTransition(
    QPixmap from, QPixmap to, bool forward, QWidget* pages, QWidget* parent)
    : QWidget(parent)
    , m_from(std::move(from))
    , m_to(std::move(to))
    , m_forward(forward)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("tabPageTransition"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The geometry is in the coordinates of the pages' own parent, so `parent` has to be that same
    // widget.
    setGeometry(pages->geometry());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(easeCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setProgress(value.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    raise();
    show();
    m_animation->start();
}

void TabPageTransition::setProgress(qreal progress)
{
    m_progress = qBound(0.0, progress, 1.0);
    update();
}

void TabPageTransition::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // At a width of 600 and a progress of 0.25, forward draws the old page at -150 and the new one
    // at 450; backward draws them at 150 and -450.
    const qreal shift = m_progress * width();
    const qreal direction = m_forward ? -1.0 : 1.0;
    painter.drawPixmap(QPointF(direction * shift, 0), m_from);
    painter.drawPixmap(QPointF(direction * shift - direction * width(), 0), m_to);
}

} // namespace veloran
