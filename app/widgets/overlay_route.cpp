/*
 * Builds an overlay route's widgets and drives its transition. install() creates the container,
 * has the subclass build the content, then lays it out and shows it. From then on animateTo()
 * feeds setAnimationValue(), which stores the value, passes it to applyAnimationValue() for the
 * content, repaints the container's barrier and signals observers.
 */
#include "app/widgets/overlay_route.h"

#include "app/widgets/navigator.h"
#include "app/widgets/route_container.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace veloran {

OverlayRoute::OverlayRoute(QColor barrierColor, bool barrierDismissible, int transitionDurationMs)
    : m_barrierColor(barrierColor)
    , m_barrierDismissible(barrierDismissible)
    , m_transitionDurationMs(qMax(0, transitionDurationMs))
{ }

OverlayRoute::~OverlayRoute() = default;

QWidget* OverlayRoute::install(QWidget* overlayLayer)
{
    m_container = new RouteContainer(this, overlayLayer);
    m_container->setGeometry(overlayLayer->rect());
    m_content = buildContent(m_container);
    if (m_content)
        m_content->setParent(m_container);
    m_container->relayout();
    // Applied before show(), so content that is about to fade in from 0 does not appear opaque
    // first.
    applyAnimationValue(m_animationValue);
    m_container->show();
    return m_container;
}

void OverlayRoute::layoutContent(QWidget* content, const QRect& area)
{
    // An 800 x 600 area leaves 720 x 552. Content hinting 900 x 300 becomes 720 wide, and its
    // height is asked for at that capped width, so wrapped text gets the lines it needs. In an
    // area narrower than 80 the bounds turn negative, and the last expandedTo() keeps the size at
    // zero or more.
    const QRect bounds = area.adjusted(40, 24, -40, -24);
    QSize size = content->sizeHint().expandedTo(content->minimumSizeHint());
    if (content->hasHeightForWidth())
        size.setHeight(content->heightForWidth(qMin(size.width(), bounds.width())));
    size = size.boundedTo(bounds.size()).expandedTo(QSize(0, 0));
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(area.center());
    content->setGeometry(rect);
}

void OverlayRoute::applyAnimationValue(qreal value)
{
    if (!m_content)
        return;
    if (value >= 1.0) {
        // No effect at rest: effects repaint the whole content through a pixmap.
        m_content->setGraphicsEffect(nullptr);
        return;
    }
    // The content owns its effect, and clearing it at 1 deletes it, so a later fade has to create
    // a new one.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_content);
        m_content->setGraphicsEffect(effect);
    }
    effect->setOpacity(value);
}

void OverlayRoute::setAnimationValue(qreal value)
{
    m_animationValue = value;
    applyAnimationValue(value);
    if (m_container)
        m_container->update();
    emit animationValueChanged(value);
}

void OverlayRoute::animateTo(qreal target, std::function<void()> finished)
{
    if (m_animation) {
        // Stopping midway does not emit finished(), so the callback of a superseded transition is
        // dropped.
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    // Only the remaining distance is timed: with 200 ms, going from 0.25 to 1 takes 150 ms.
    const int duration = int(m_transitionDurationMs * qAbs(target - m_animationValue));
    if (duration <= 0) {
        setAnimationValue(target);
        // Still after the current event, so observers hear of the exit after the pop.
        QMetaObject::invokeMethod(
            this,
            [finished] {
                if (finished)
                    finished();
            },
            Qt::QueuedConnection);
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_animationValue);
    m_animation->setEndValue(target);
    m_animation->setDuration(duration);
    m_animation->setEasingCurve(transitionCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setAnimationValue(value.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this, target, finished] {
        setAnimationValue(target);
        if (finished)
            finished();
    });
    m_animation->start();
}

} // namespace veloran
